// tactline-host: the compositing host on the command line. It opens a project, loads the general
// plug-ins of a folder, runs host scripts against them and checks their expectations; docs/host.md
// describes the options (app/command_line.h reads them) and the script language.
//
//   tactline-host [OPTION]... [-e COMMAND | SCRIPT]...
//   tactline-host --pipl FILE
//   tactline-host --list-failure-names
//
// Exit status: 0 when every expectation held, 1 when one failed, 2 for a usage, file or script error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/script.h"
#include "app/script_context.h"
#include "app/standard_output.h"
#include "app/dialog_commands.h"
#include "app/dialog_toolkit.h"
#include "app/live/live_session.h"
#include "host/aegp/host.h"
#include "host/loader/pipl.h"
#include "host/loader/plugin_loader.h"
#include "host/project/atomic_file.h"
#include "host/project/project.h"
#include "host/project/project_file.h"
#include "host/project/regular_file.h"
#include "host/platform/platform.h"

#ifndef TACTLINE_PLUGIN_DIR
// Used when the build names no folder. Being relative, it is looked up from the directory the
// program is started in.
#define TACTLINE_PLUGIN_DIR "plugins"
#endif

namespace {

// The same value as RunStatus::Error, so usage and file errors give the same exit status as a
// script error.
constexpr int kExitUsage = 2;

void Complain(const std::string& message) { std::fprintf(stderr, "tactline-host: %s\n", message.c_str()); }

// Standard output carries the transcript (without --transcript) and what --pipl and
// --list-failure-names print. A failed write there (a full disk, /dev/full, a file-size limit) loses
// what the caller asked for, so it is remembered and fails the run at its end.
int gOutputError = 0;  // errno of the first failed write to standard output

void PrintLine(const std::string& line)
{
    if ((std::printf("%s\n", line.c_str()) < 0 || std::fflush(stdout) != 0) && gOutputError == 0) {
        gOutputError = errno != 0 ? errno : EIO;
    }
}

// `status`, or the usage and file error status when something written to standard output was lost.
int CheckOutput(int status)
{
    if (std::fflush(stdout) != 0 && gOutputError == 0) gOutputError = errno != 0 ? errno : EIO;
    if (gOutputError == 0 && std::ferror(stdout)) gOutputError = EIO;
    if (gOutputError == 0) return status;
    Complain(std::string("cannot write to standard output: ") + std::strerror(gOutputError));
    return kExitUsage;
}

int ShowPipl(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!host::loader::ReadPiplResource(path, bytes, error)) {
        Complain(error);
        return kExitUsage;
    }
    PrintLine(host::loader::HexBytes(bytes));
    host::loader::Pipl pipl;
    if (!host::loader::DecodePipl(bytes, pipl, error)) {
        Complain(path + ": property list: " + error);
        return kExitUsage;
    }
    for (const std::string& line : host::loader::DescribePipl(pipl)) PrintLine(line);
    return CheckOutput(0);
}

// The largest script the host reads: 16 MiB, far more than any session needs.
constexpr uint64_t kMaxScriptBytes = uint64_t{16} << 20;

// A script file is read as a project is: a regular file only, opened without blocking, bounded.
bool ReadText(const std::string& path, std::string& text, std::string& error)
{
    if (!host::ReadRegularFile(path, kMaxScriptBytes, "script", text, error)) {
        error = "cannot read the script: " + error;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // A write past a file-size limit fails as an error instead of ending the process.
    host::IgnoreFileSizeSignal();
    host::platform::WriteStandardStreamsUnchanged();
    tactline::CommandLine options;
    options.plugins = TACTLINE_PLUGIN_DIR;
    std::string error;
    if (!tactline::ParseCommandLine(argc, argv, options, error)) {
        Complain(error);
        std::fputs(tactline::UsageText().c_str(), stderr);
        return kExitUsage;
    }
    if (options.version) {
        std::fputs(tactline::VersionText().c_str(), stdout);
        return CheckOutput(0);
    }
    if (options.help) {
        tactline::CommandTable all;
        tactline::AddHostCommands(all);
        tactline::AddDialogCommands(all);
        tactline::live::AddLiveCommands(all);
        std::fputs(tactline::HelpText(all).c_str(), stdout);
        return CheckOutput(0);
    }
    if (options.pipl) return ShowPipl(*options.pipl);

    host::platform::SetWaveBackend(options.audio);
    if (!host::platform::CheckWindowSystem(error)) {
        Complain(error);
        return kExitUsage;
    }

    host::Project project;
    // A live session shows a project that does not load in its window, with nothing to save.
    tactline::live::LiveSetup liveSetup{options.project, {}};
    host::ProjectLimits projectLimits;
    projectLimits.maxMemory = options.memoryLimit ? *options.memoryLimit : host::aegp::DefaultMemoryLimit();
    if (options.project && !host::LoadProject(*options.project, project, error, projectLimits)) {
        Complain(error);
        if (!options.live) return kExitUsage;
        project = host::Project{};
        liveSetup.projectError = error;
    }

    host::aegp::HostOptions hostOptions;
    hostOptions.memoryLimit = projectLimits.maxMemory;
    host::aegp::Host host(project, hostOptions);
    tactline::ServeDialogToolkit(host);
    if (options.listFailureNames) {
        for (const std::string& name : host.FailureNames()) PrintLine(name);
        tactline::CloseDialogToolkit();
        return CheckOutput(0);
    }
    for (const std::string& text : options.failures) {
        host::aegp::FailureRule rule;
        if (!host::aegp::ParseFailureRule(text, rule, error)) {
            Complain("--fail: " + error);
            return kExitUsage;
        }
        if (!host.IsKnownFailureName(rule.name)) {
            Complain("--fail: the host has no operation or suite named \"" + rule.name + "\"");
            return kExitUsage;
        }
        host.Failures().Add(std::move(rule));
    }

    tactline::CommandTable table;
    tactline::AddHostCommands(table);
    tactline::AddDialogCommands(table);
    if (options.live) tactline::live::AddLiveCommands(table);

    // Every script is parsed before anything runs, so a syntax error costs nothing.
    std::vector<tactline::ScriptCommand> commands;
    int inlineCount = 0;
    for (const tactline::ScriptSource& source : options.sources) {
        std::string text = source.text;
        std::string name = source.text;
        if (source.inline_) {
            name = "-e " + std::to_string(++inlineCount);
        } else if (!ReadText(source.text, text, error)) {
            Complain(error);
            return kExitUsage;
        }
        std::vector<tactline::ScriptCommand> parsed;
        if (!tactline::ParseScript(text, name, table, parsed, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitUsage;
        }
        commands.insert(commands.end(), parsed.begin(), parsed.end());
    }

    host::platform::ClearTranscript();
    if (!options.transcript) {
        // Standard output carries a script's "-" output alone; the transcript then goes to stderr.
        if (tactline::WritesStandardOutput(commands)) {
            host::platform::SetTranscriptListener([](const std::string& line) {
                std::fprintf(stderr, "%s\n", line.c_str());
                std::fflush(stderr);
            });
        } else {
            host::platform::SetTranscriptListener(PrintLine);
        }
    }

    std::optional<tactline::live::LiveSession> live;
    if (options.live) {
        live.emplace(liveSetup);
        if (!live->Open(error)) {
            Complain(error);
            return kExitUsage;
        }
    }

    int status = 0;
    {
        host::loader::PluginSet plugins(host);
        plugins.SetBeforeUnload(tactline::CloseDialogToolkit);
        if (options.pluginsGiven && !std::filesystem::is_directory(options.plugins)) {
            Complain("the plug-in folder '" + options.plugins + "' does not exist");
            status = kExitUsage;
        } else if (std::filesystem::is_directory(options.plugins)) {
            plugins.LoadFolder(options.plugins);
        }

        tactline::ScriptContext context{host, plugins, [](const std::string& line) { Complain(line); }};
        if (status == 0) {
            const auto report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
            status = static_cast<int>(live ? live->Run(table, context, commands, report)
                                           : tactline::RunCommands(table, context, commands, report));
            if (status == 0 && !liveSetup.projectError.empty()) status = kExitUsage;
        }
        // The session always ends as quitting does, also after an error.
        tactline::Quit(context);
    }
    live.reset();
    host::platform::SetTranscriptListener({});

    if (options.transcript) {
        std::string text;
        for (const std::string& line : host::platform::Transcript()) text += line + "\n";
        if (!host::WriteFileAtomically(*options.transcript, text, error)) {
            Complain(error);
            return kExitUsage;
        }
    }
    return CheckOutput(status);
}
