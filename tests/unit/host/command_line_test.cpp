/*
 * Feeds argument lists to the command-line parser and checks the options, the order of the script
 * sources or the error text that come back. Parse turns a list of strings into the argc and argv
 * form that ParseCommandLine takes, starting from fresh options on each call, and Sources flattens
 * the parsed sources so that one comparison covers kind, text and order. The help and version
 * texts are checked as strings, the help against a small command table built on the spot.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "app/script.h"

namespace {

using tactline::CommandLine;

// Runs the parser on `args` (after the program's name); false with the error otherwise.
bool Parse(std::vector<std::string> args, CommandLine& options, std::string& error)
{
    // The name takes argv[0]. It goes in before any pointer is taken, because inserting can move
    // the strings and leave earlier data() pointers stale.
    args.insert(args.begin(), "tactline-host");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // As with main's argv, a null pointer ends the array; the count passed below comes from args
    // and leaves it out.
    argv.push_back(nullptr);
    options = CommandLine{};
    // A recognisable preset shows whether --plugins replaced the value or left it alone.
    options.plugins = "default-plugins";
    return tactline::ParseCommandLine(static_cast<int>(args.size()), argv.data(), options, error);
}

// Sources as "-e TEXT" and "FILE", in the order they run.
std::vector<std::string> Sources(const CommandLine& options)
{
    std::vector<std::string> sources;
    for (const auto& source : options.sources) sources.push_back((source.inline_ ? "-e " : "") + source.text);
    return sources;
}

// A value may follow its option, be joined with '=' or, for -e, be attached directly: "-ewait 2"
// gives "wait 2". After "--" even "--project" is a script file and needs no value.
TEST(CommandLine, ValuesJoinedOrSeparateAndScriptsInTheirOrder)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> project;
        std::string plugins;
        std::vector<std::string> sources;
    };
    const Case cases[] = {
        {{"--project", "p.json"}, "p.json", "default-plugins", {}},
        {{"--project=p.json", "--plugins=dir"}, "p.json", "dir", {}},
        {{"--project=a=b.json"}, "a=b.json", "default-plugins", {}},  // only the first '=' splits
        {{"a.script", "-e", "menu \"X\"", "b.script", "--execute=wait 1", "-ewait 2"},
         std::nullopt, "default-plugins", {"a.script", "-e menu \"X\"", "b.script", "-e wait 1", "-e wait 2"}},
        {{"-e", "quit", "--", "-odd.script", "--project"}, std::nullopt, "default-plugins",
         {"-e quit", "-odd.script", "--project"}},
    };
    for (const Case& c : cases) {
        CommandLine options;
        std::string error;
        ASSERT_TRUE(Parse(c.args, options, error)) << c.args[0] << ": " << error;
        EXPECT_EQ(options.project, c.project) << c.args[0];
        EXPECT_EQ(options.plugins, c.plugins) << c.args[0];
        EXPECT_EQ(Sources(options), c.sources) << c.args[0];
    }

    CommandLine options;
    std::string error;
    // --fail adds up over its two spellings, and -h does not end the parsing: the --version after
    // it is still seen.
    ASSERT_TRUE(Parse({"--audio=none", "--fail", "A@2", "--fail=B", "--memory-limit=3M", "--transcript=t.txt",
                       "--live", "--pipl=x.aex", "--list-failure-names", "-h", "--version"},
                      options, error))
        << error;
    EXPECT_EQ(options.audio, host::platform::WaveBackend::None);
    EXPECT_EQ(options.failures, (std::vector<std::string>{"A@2", "B"}));
    // M counts in units of 2^20, so 3M is 3145728 bytes.
    EXPECT_EQ(options.memoryLimit, uint64_t{3} << 20);
    EXPECT_EQ(options.transcript, "t.txt");
    EXPECT_TRUE(options.live && options.listFailureNames && options.help && options.version);
    EXPECT_EQ(options.pipl, "x.aex");
}

TEST(CommandLine, BadCommandLinesSayWhatIsWrong)
{
    // The last case has digits that fit in 64 bits, but G multiplies them by 2^30 to about
    // 1.07e26, beyond the 1.8e19 that uint64_t holds.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"--live=yes"}, "--live takes no value"},
        {{"--project"}, "--project needs a value"},
        {{"a.script", "-e"}, "-e needs a value"},
        {{"--audio=loud"}, "--audio must be virtual, sdl or none, not \"loud\""},
        {{"--memory-limit", "12Q"}, "--memory-limit must be a byte count (with K, M or G), not \"12Q\""},
        {{"--memory-limit=99999999999999999G"},
         "--memory-limit must be a byte count (with K, M or G), not \"99999999999999999G\""},
    };
    for (const auto& c : cases) {
        CommandLine options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, options, error)) << c.args[0];
        EXPECT_EQ(error, c.error);
    }
}

// --help gives every option and every script command one line each.
TEST(CommandLine, HelpListsEveryOptionAndCommand)
{
    // The commands go in as say, then menu, while the help must list menu first: its order does
    // not follow the order of adding.
    tactline::CommandTable table;
    table.Add({"say", "say TEXT", 1, 1, {}});
    table.Add({"menu", "menu \"TEXT\"", 1, 1, {}});
    const std::string help = tactline::HelpText(table);
    for (const char* option : {"--project FILE", "--plugins DIR", "--audio virtual|sdl|none", "--fail RULE",
                               "--memory-limit BYTES", "--transcript FILE", "--live", "-e, --execute COMMAND",
                               "--pipl FILE", "--list-failure-names", "-h, --help", "-V, --version", "--  "}) {
        // The line break and two spaces tie the match to the start of a line, so a mention inside
        // another option's description does not count.
        EXPECT_NE(help.find("\n  " + std::string(option)), std::string::npos) << option;
    }
    EXPECT_NE(help.find("\n  menu \"TEXT\"\n  say TEXT\n"), std::string::npos) << help;
    EXPECT_EQ(tactline::VersionText(), "tactline-host (Velmora Tactline) 0.1.0\n");
}

}  // namespace
