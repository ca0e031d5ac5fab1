// The host's script language: a text of commands, one a line, that drive the host and its plug-ins
// as a person would and check what they show. docs/host.md describes the language and every
// command.
//
// A line holds a command name and its arguments, separated by spaces or tabs. An argument is a word
// (any characters but spaces, tabs and double quotes) or a double-quoted string, in which \" stands
// for a quote, \n for a line break and \\ for a backslash. A `#` that begins a word starts a
// comment reaching to the end of the line; blank lines are skipped.
//
// Commands live in a table of name -> handler; more parts of the host add theirs with Add. A whole
// script is parsed and checked against the table (names and argument counts) before anything runs.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tactline {

struct ScriptContext;

struct ScriptArg {
    std::string text;
    bool quoted = false;
};

struct ScriptCommand {
    std::string file;  // the script's name in messages ("-e 2" for the second -e command)
    int line = 0;
    int column = 1;  // where the command's name begins, counted from 1
    std::string name;
    std::vector<ScriptArg> args;

    // FILE:LINE:COLUMN, as compilers and editors read a place.
    std::string Where() const { return file + ":" + std::to_string(line) + ":" + std::to_string(column); }
};

// A script error: bad arguments, a missing file, a command that cannot be done. Handlers throw it;
// the runner reports it as FILE:LINE:COLUMN: message and stops.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Argument access for handlers; every accessor throws ScriptError naming the argument on bad input.
class Args {
public:
    explicit Args(const ScriptCommand& command) : command_(command) {}

    size_t size() const { return command_.args.size(); }
    const ScriptCommand& command() const { return command_; }
    const std::string& Text(size_t i) const;
    // A decimal integer within [minimum, maximum].
    int64_t Integer(size_t i, std::string_view what, int64_t minimum, int64_t maximum) const;
    // A finite decimal number.
    double Number(size_t i, std::string_view what) const;
    // The index of the argument among `words`.
    size_t Choice(size_t i, std::string_view what, std::initializer_list<std::string_view> words) const;

private:
    const ScriptCommand& command_;
};

// What a command did: an expectation that did not hold gives Failed with a message.
struct Outcome {
    bool failed = false;
    std::string message;

    static Outcome Ok() { return {}; }
    static Outcome Failed(std::string message) { return {true, std::move(message)}; }
};

using CommandHandler = std::function<Outcome(ScriptContext&, const Args&)>;

struct CommandDefinition {
    std::string name;
    std::string usage;  // shown with argument count errors: `menu "TEXT"`
    size_t minArgs = 0;
    size_t maxArgs = 0;
    CommandHandler run;
};

class CommandTable {
public:
    // Adds a command; a later one of the same name replaces the earlier.
    void Add(CommandDefinition command);
    const CommandDefinition* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, CommandDefinition, std::less<>> commands_;
};

// Splits one line into a command; false with `error` on bad syntax (the command's column is then
// the problem's), true with an empty name for a blank or comment line.
bool ParseScriptLine(std::string_view line, ScriptCommand& command, std::string& error);

// Parses a whole script and checks each command against the table. On failure returns false with
// `error` as "FILE:LINE:COLUMN: message".
bool ParseScript(std::string_view text, const std::string& file, const CommandTable& table,
                 std::vector<ScriptCommand>& commands, std::string& error);

enum class RunStatus {
    Passed = 0,             // every expectation held
    ExpectationFailed = 1,  // at least one did not; the commands after it still ran
    Error = 2,              // a command could not be done; nothing after it ran
};

// Runs the commands in order, writing each failure to `report` as "FILE:LINE:COLUMN: message".
RunStatus RunCommands(const CommandTable& table, ScriptContext& context,
                      std::span<const ScriptCommand> commands,
                      const std::function<void(const std::string&)>& report);

// wait-until MS COMMAND ARGUMENT...: runs the command of `table` (an expectation, typically) until
// it holds, calling `between` after each try that did not, and fails with the command's last
// message once MS milliseconds have passed. `between` is given the milliseconds it may take.
Outcome WaitUntil(const CommandTable& table, ScriptContext& context, const Args& args,
                  const std::function<void(int)>& between);

}  // namespace tactline
