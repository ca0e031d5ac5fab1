// tactline-host's command line, read with getopt_long: long options as `--name VALUE` or
// `--name=VALUE`, `-e COMMAND` (also `--execute`), `-h`/`--help`, `-V`/`--version`, and `--`, after
// which every argument is a script file. Scripts and -e commands keep the order they are given in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/platform.h"

namespace tactline {

class CommandTable;

struct ScriptSource {
    bool inline_ = false;  // a -e command rather than a script file
    std::string text;      // the command, or the script's path
};

struct CommandLine {
    std::optional<std::string> project;
    std::string plugins;
    bool pluginsGiven = false;
    host::platform::WaveBackend audio = host::platform::WaveBackend::Virtual;
    std::vector<std::string> failures;
    std::optional<uint64_t> memoryLimit;
    std::optional<std::string> transcript;
    std::vector<ScriptSource> sources;
    std::optional<std::string> pipl;
    bool live = false;  // a desktop session (app/live)
    bool listFailureNames = false;
    bool help = false;
    bool version = false;
};

// Reads argv into `options` (whose `plugins` holds the default folder beforehand). False with
// `error` ("--audio must be virtual, sdl or none, not \"loud\"", "unknown option --x",
// "--project needs a value") on a bad command line.
bool ParseCommandLine(int argc, char** argv, CommandLine& options, std::string& error);

// A byte count, optionally with the suffix K, M or G (powers of 1024); false when it is no count
// or does not fit 64 bits.
bool ParseByteCount(std::string text, uint64_t& bytes);

// The short usage that follows a command-line error.
std::string UsageText();

// What --help prints: the usage, every option with one line each, and every script command of
// `table` with its arguments.
std::string HelpText(const CommandTable& table);

// What --version prints: "tactline-host (Velmora Tactline) VERSION".
std::string VersionText();

}  // namespace tactline
