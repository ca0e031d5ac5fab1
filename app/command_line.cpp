/*
 * Turns argv into a CommandLine with getopt_long, and builds the texts for help, usage and
 * version. ParseCommandLine walks the arguments in the order given, so script files and -e
 * commands share one list, and whatever follows "--" is appended once the scan has ended. It stops
 * at the first bad argument with a message in error, and the options read before it stay stored.
 * HelpText joins a fixed option table with the commands of the CommandTable it is given, so they
 * must be registered first. The scan runs on getopt's global variables, so two scans must not
 * overlap.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>

#include "app/script.h"

#ifndef TACTLINE_VERSION
// A build that sets this must supply something VersionText can append to a std::string, such as a
// quoted literal.
#define TACTLINE_VERSION "unknown"
#endif

namespace tactline {
namespace {

// Codes of the long options without a short form, above every character.
enum LongOption : int {
    kProject = 256,
    kPlugins,
    kAudio,
    kFail,
    kMemoryLimit,
    kTranscript,
    kLive,
    kPipl,
    kListFailureNames,
};

// The help text is kept apart from getopt's own table: a new option needs a line here, an entry in
// kLongOptions and a case in the switch of ParseCommandLine.
struct OptionHelp {
    const char* spelling;
    const char* meaning;
};

// One line for each option, in the order --help lists them.
const OptionHelp kOptionHelp[] = {
    {"--project FILE", "the project to open (default: an empty project)"},
    {"--plugins DIR", "the folder of the *.aex plug-ins to load (default: the build's)"},
    {"--audio virtual|sdl|none", "the sound output: a clock (default), SDL2's device, or none"},
    {"--fail RULE", "make host calls fail (NAME, NAME@N, NAME=CODE, NAME@N=CODE); repeatable"},
    {"--memory-limit BYTES", "the most memory blocks and sound data may hold (K, M, G; default: half the RAM)"},
    {"--transcript FILE", "write the transcript to FILE at the end, not to standard output"},
    {"--live", "a live session: the host's and the plug-ins' windows on the desktop"},
    {"-e, --execute COMMAND", "run one script line (named \"-e N\" in messages); repeatable"},
    {"--pipl FILE", "print a plug-in file's property list and stop"},
    {"--list-failure-names", "print every name --fail accepts and stop"},
    {"-h, --help", "print this help and stop"},
    {"-V, --version", "print the version and stop"},
    {"--", "end of the options: every argument after it is a script file"},
};

}  // namespace

// Takes the text by value because it cuts the suffix off its own copy. "512M" becomes the digits
// "512" and the factor 1048576, so bytes is 536870912. On failure bytes keeps its old value.
bool ParseByteCount(std::string text, uint64_t& bytes)
{
    uint64_t factor = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K': case 'k': factor = uint64_t{1} << 10; break;
        case 'M': case 'm': factor = uint64_t{1} << 20; break;
        case 'G': case 'g': factor = uint64_t{1} << 30; break;
        default: break;
        }
        if (factor != 1) text.pop_back();
    }
    // This runs after the suffix is cut, so a bare "K" is empty here and refused, as are signs,
    // spaces and fractions. The limit of 15 digits keeps the number far below 64 bits, so
    // std::stoull cannot throw.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 15) {
        return false;
    }
    const uint64_t count = std::stoull(text);
    // Dividing the limit tests the product without computing it. With G the largest count is
    // 17179869183; one more would need the 65th bit.
    if (count > UINT64_MAX / factor) {
        return false;  // it would wrap
    }
    bytes = count * factor;
    return true;
}

bool ParseCommandLine(int argc, char** argv, CommandLine& options, std::string& error)
{
    // The last column is the code the switch below tests. --execute, --help and --version reuse
    // the letters of their short forms, so both spellings reach the same case. The row of zeros
    // ends the table for getopt.
    static const option kLongOptions[] = {
        {"project", required_argument, nullptr, kProject},
        {"plugins", required_argument, nullptr, kPlugins},
        {"audio", required_argument, nullptr, kAudio},
        {"fail", required_argument, nullptr, kFail},
        {"memory-limit", required_argument, nullptr, kMemoryLimit},
        {"transcript", required_argument, nullptr, kTranscript},
        {"live", no_argument, nullptr, kLive},
        {"execute", required_argument, nullptr, 'e'},
        {"pipl", required_argument, nullptr, kPipl},
        {"list-failure-names", no_argument, nullptr, kListFailureNames},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // "-" first: a script file comes back as the argument of option 1, in its place among the -e
    // commands. ":" next: a missing value comes back as ':' rather than a message of getopt's own.
    static const char kShortOptions[] = "-:e:hV";
    // Stops getopt from printing its own messages; the caller gets the text in error instead.
    opterr = 0;
    optind = 0;  // a fresh scan, also when called again (tests)
    for (;;) {
        // Remembered before the call, because getopt moves optind past the argument and its value.
        // While optind is still 0 the scan has not begun, and the first argument to be read is
        // argv[1].
        const int previous = optind == 0 ? 1 : optind;
        const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (code == -1) break;
        // The argument getopt stopped at, as the user spelt it (without "=VALUE").
        std::string spelt = previous < argc ? argv[previous] : "";
        const bool isLong = spelt.rfind("--", 0) == 0;
        // "--audio=loud" is cut to "--audio" for messages. Short options are left whole, since
        // their messages are built from optopt.
        if (const size_t equals = spelt.find('='); isLong && equals != std::string::npos) {
            spelt.resize(equals);
        }
        // optarg is null for an option without a value, and a std::string must not be built from a
        // null pointer.
        const std::string value = optarg ? optarg : "";
        switch (code) {
        case 1: options.sources.push_back(ScriptSource{false, value}); break;
        case 'e': options.sources.push_back(ScriptSource{true, value}); break;
        case kProject: options.project = value; break;
        case kPlugins:
            options.plugins = value;
            options.pluginsGiven = true;
            break;
        case kAudio:
            if (!host::platform::ParseWaveBackend(value, options.audio)) {
                error = "--audio must be virtual, sdl or none, not \"" + value + "\"";
                return false;
            }
            break;
        case kFail: options.failures.push_back(value); break;
        case kMemoryLimit: {
            uint64_t bytes = 0;
            if (!ParseByteCount(value, bytes)) {
                error = "--memory-limit must be a byte count (with K, M or G), not \"" + value + "\"";
                return false;
            }
            options.memoryLimit = bytes;
            break;
        }
        case kTranscript: options.transcript = value; break;
        case kLive: options.live = true; break;
        case kPipl: options.pipl = value; break;
        case kListFailureNames: options.listFailureNames = true; break;
        case 'h': options.help = true; break;
        case 'V': options.version = true; break;
        // For a long option the spelling the user typed is reported; for a short one optopt holds
        // the letter, so a final "-e" gives "-e needs a value".
        case ':':
            error = (isLong ? spelt : std::string("-") + static_cast<char>(optopt)) + " needs a value";
            return false;
        default:
            // A long option getopt knows comes back with its code only when given a value it
            // does not take.
            if (isLong) {
                // "--live=yes" leaves kLive in optopt and reads "--live takes no value"; a name
                // getopt does not know leaves 0 there.
                error = optopt != 0 ? spelt + " takes no value" : "unknown option " + spelt;
            } else {
                error = std::string("unknown option -") + static_cast<char>(optopt);
            }
            return false;
        }
    }
    // Everything after "--" is a script file, however it begins.
    for (int i = optind; i < argc; ++i) options.sources.push_back(ScriptSource{false, argv[i]});
    return true;
}

std::string UsageText()
{
    return "usage: tactline-host [OPTION]... [-e COMMAND | SCRIPT]...\n"
           "       tactline-host --pipl FILE\n"
           "       tactline-host --list-failure-names\n"
           "Try 'tactline-host --help' for every option and script command.\n";
}

std::string HelpText(const CommandTable& table)
{
    std::string text =
        "usage: tactline-host [OPTION]... [-e COMMAND | SCRIPT]...\n"
        "Opens a project, loads the general plug-ins of a folder and runs host scripts against them:\n"
        "the -e commands and SCRIPT files in the order given. Exit status: 0 when every expectation\n"
        "held, 1 when one failed, 2 for a usage, file or script error.\n"
        "\n"
        "Options (a value may also be given as --option=VALUE):\n";
    for (const OptionHelp& option : kOptionHelp) {
        std::string line = "  " + std::string(option.spelling);
        // Pads the spelling to column 30, where the meanings line up. The longest one now,
        // --audio, takes 26 characters with its indent; one of 29 or more would push its meaning
        // right but keep two spaces before it.
        line.resize(std::max<size_t>(line.size() + 2, 30), ' ');
        text += line + option.meaning + "\n";
    }
    text += "\nScript commands (one a line; docs/host.md describes each):\n";
    // The names come from the table itself, so the entry Find returns is used without a null
    // check.
    for (const std::string& name : table.Names()) {
        text += "  " + table.Find(name)->usage + "\n";
    }
    return text;
}

std::string VersionText() { return std::string("tactline-host (Velmora Tactline) ") + TACTLINE_VERSION + "\n"; }

}  // namespace tactline
