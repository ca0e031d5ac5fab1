/*
 * Turns script text into commands and runs them against a table of command definitions. Parsing
 * splits each line into words, looks the first one up in the table and checks the argument count,
 * so an unknown command or a wrong count is reported before anything has run. Running looks each
 * command up again and passes it its arguments through Args, whose accessors convert text on
 * demand and throw ScriptError when it does not fit. A failed expectation lets the run go on,
 * while an exception ends it. WaitUntil builds a second command out of its own arguments and
 * repeats that until it succeeds or the time is up.
 */
#include "app/script.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace tactline {

// ---- Arguments -----------------------------------------------------------------------------------

const std::string& Args::Text(size_t i) const
{
    // Indexes count from 0 but the message counts from 1, so a missing Text(0) is reported as
    // argument 1.
    if (i >= command_.args.size()) {
        throw ScriptError(command_.name + ": argument " + std::to_string(i + 1) + " is missing");
    }
    return command_.args[i].text;
}

int64_t Args::Integer(size_t i, std::string_view what, int64_t minimum, int64_t maximum) const
{
    const std::string& text = Text(i);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end must be checked too: "12x"
    // would otherwise pass as 12. A value too large for 64 bits also ends here, through ec, and
    // not in the range message below.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw ScriptError(command_.name + ": " + std::string(what) + " must be an integer, not \"" +
                          text + "\"");
    }
    if (value < minimum || value > maximum) {
        throw ScriptError(command_.name + ": " + std::string(what) + " " + text + " is outside " +
                          std::to_string(minimum) + " to " + std::to_string(maximum));
    }
    return value;
}

double Args::Number(size_t i, std::string_view what) const
{
    const std::string& text = Text(i);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf" and "nan" as numbers, so isfinite is what keeps them from the
    // caller.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value)) {
        throw ScriptError(command_.name + ": " + std::string(what) + " must be a number, not \"" +
                          text + "\"");
    }
    return value;
}

// Returns the position of the matching word, so the order of `words` is part of the caller's
// contract: with {"on", "off"}, "off" gives 1. The match is exact, case included. The list built
// along the way serves only the error message, as "on|off".
size_t Args::Choice(size_t i, std::string_view what, std::initializer_list<std::string_view> words) const
{
    const std::string& text = Text(i);
    size_t index = 0;
    std::string list;
    for (std::string_view word : words) {
        if (text == word) return index;
        list += (index == 0 ? "" : "|") + std::string(word);
        ++index;
    }
    throw ScriptError(command_.name + ": " + std::string(what) + " must be " + list + ", not \"" +
                      text + "\"");
}

// ---- The command table ---------------------------------------------------------------------------

void CommandTable::Add(CommandDefinition command)
{
    // The key is copied first because the command, name included, is moved into the table. A
    // second command of the same name replaces the first.
    std::string name = command.name;
    commands_.insert_or_assign(std::move(name), std::move(command));
}

// The pointer leads into the table itself and is null for an unknown name.
const CommandDefinition* CommandTable::Find(std::string_view name) const
{
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : commands_) names.push_back(entry.first);
    return names;
}

// ---- Parsing -------------------------------------------------------------------------------------

bool ParseScriptLine(std::string_view line, ScriptCommand& command, std::string& error)
{
    // Lines are split at \n only, so a file with Windows line ends leaves a \r that would
    // otherwise become part of the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<ScriptArg> words;
    size_t i = 0;
    // A problem's column goes to the command, which names it in FILE:LINE:COLUMN.
    auto fail = [&](size_t at, std::string message) {
        command.column = static_cast<int>(at + 1);
        error = std::move(message);
        return false;
    };
    size_t nameAt = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // Only a # where a word would start is a comment: a#b is one word, and a # inside quotes
        // is kept.
        if (c == '#') break;  // a comment to the end of the line
        if (words.empty()) nameAt = i;
        ScriptArg word;
        if (c == '"') {
            const size_t open = i++;
            // Remembered so that a quoted first word can be refused as a command name. An empty
            // pair of quotes still counts as an argument.
            word.quoted = true;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    word.text += d;
                    continue;
                }
                // A backslash at the very end of the line leaves `closed` false, so it is reported
                // as an unclosed string.
                if (i >= line.size()) break;
                const char e = line[i++];
                switch (e) {
                case '"': word.text += '"'; break;
                case '\\': word.text += '\\'; break;
                case 'n': word.text += '\n'; break;
                default:
                    // By now i is past both the backslash and the letter, so i - 2 is the
                    // backslash: in say "a\t" it stands at index 6 and is reported as column 7.
                    return fail(i - 2, "unknown escape \\" + std::string(1, e) + " (\\\", \\n and \\\\ are known)");
                }
            }
            if (!closed) {
                return fail(open, "the string is not closed");
            }
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                return fail(i, "a space is expected after the closing quote");
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                if (line[i] == '"') {
                    return fail(i, "a quote inside a word; put the whole argument in quotes");
                }
                word.text += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    command.name.clear();
    command.args.clear();
    // A blank or comment line is a success with an empty name, which ParseScript skips.
    if (words.empty()) return true;
    command.column = static_cast<int>(nameAt + 1);
    if (words[0].quoted) return fail(nameAt, "a command name is expected, not a quoted string");
    command.name = std::move(words[0].text);
    command.args.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
    return true;
}

// All or nothing: `commands` is replaced only when every line has parsed, and the first problem
// ends the parse.
bool ParseScript(std::string_view text, const std::string& file, const CommandTable& table,
                 std::vector<ScriptCommand>& commands, std::string& error)
{
    std::vector<ScriptCommand> parsed;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // Without a final newline, end is the text's size and start goes one past it, which ends
        // the loop. A final newline adds no empty line.
        start = end + 1;
        ++lineNumber;

        ScriptCommand command;
        // The place is filled in before parsing so that Where() can name it when the line fails.
        command.file = file;
        command.line = lineNumber;
        std::string problem;
        if (!ParseScriptLine(line, command, problem)) {
            error = command.Where() + ": " + problem;
            return false;
        }
        if (command.name.empty()) continue;
        const CommandDefinition* entry = table.Find(command.name);
        if (!entry) {
            error = command.Where() + ": unknown command \"" + command.name + "\"";
            return false;
        }
        if (command.args.size() < entry->minArgs || command.args.size() > entry->maxArgs) {
            error = command.Where() + ": " + command.name + " takes " +
                    (entry->minArgs == entry->maxArgs
                         ? std::to_string(entry->minArgs)
                         : std::to_string(entry->minArgs) + " to " + std::to_string(entry->maxArgs)) +
                    " argument" + (entry->minArgs == 1 && entry->maxArgs == 1 ? "" : "s") + ", not " +
                    std::to_string(command.args.size()) + ": " + entry->usage;
            return false;
        }
        parsed.push_back(std::move(command));
    }
    commands = std::move(parsed);
    return true;
}

// ---- Running -------------------------------------------------------------------------------------

RunStatus RunCommands(const CommandTable& table, ScriptContext& context,
                      std::span<const ScriptCommand> commands,
                      const std::function<void(const std::string&)>& report)
{
    // A failed expectation is remembered while later commands still run; an error returns at once
    // and outranks it.
    RunStatus status = RunStatus::Passed;
    for (const ScriptCommand& command : commands) {
        const CommandDefinition* entry = table.Find(command.name);
        if (!entry) {
            report(command.Where() + ": unknown command \"" + command.name + "\"");
            return RunStatus::Error;
        }
        try {
            Outcome outcome = entry->run(context, Args(command));
            if (outcome.failed) {
                report(command.Where() + ": " + outcome.message);
                status = RunStatus::ExpectationFailed;
            }
        } catch (const ScriptError& e) {
            // Args already puts the command's name in its messages, so only other exceptions get
            // it added.
            report(command.Where() + ": " + e.what());
            return RunStatus::Error;
        } catch (const std::exception& e) {
            report(command.Where() + ": " + command.name + ": " + e.what());
            return RunStatus::Error;
        }
    }
    return status;
}

Outcome WaitUntil(const CommandTable& table, ScriptContext& context, const Args& args,
                  const std::function<void(int)>& between)
{
    const int64_t ms = args.Integer(0, "the time", 0, 3600000);
    ScriptCommand inner;
    // The inner command takes over the place of the wait-until line, the only one it has in the
    // script.
    inner.file = args.command().file;
    inner.line = args.command().line;
    inner.column = args.command().column;
    // Must come before the line below: Text(1) throws when there is no second argument, which
    // keeps begin() + 2 within the list.
    inner.name = args.Text(1);
    inner.args.assign(args.command().args.begin() + 2, args.command().args.end());
    const CommandDefinition* definition = table.Find(inner.name);
    if (!definition || inner.name == "wait-until" || inner.name == "wait") {
        throw ScriptError("wait-until: \"" + inner.name + "\" is no command to wait for");
    }
    // ParseScript checked only the count of wait-until itself, so the inner command's count is
    // checked here.
    if (inner.args.size() < definition->minArgs || inner.args.size() > definition->maxArgs) {
        throw ScriptError("wait-until: " + inner.name + " takes other arguments: " +
                          definition->usage);
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // The command runs in full on each attempt, so its effects repeat. An exception from it
        // ends the wait at once.
        Outcome outcome = definition->run(context, Args(inner));
        if (!outcome.failed) return outcome;
        // Tested after the attempt, so a time of 0 still gives one try, and a slow attempt can
        // overrun the limit.
        if (Clock::now() >= end) {
            return Outcome::Failed("wait-until: still not after " + std::to_string(ms) + " ms: " +
                                   outcome.message);
        }
        // The loop has no pause of its own: if `between` returned at once, the command would run
        // again without a break.
        between(20);
    }
}

}  // namespace tactline
