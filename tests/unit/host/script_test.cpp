// The script language: lines, quoting, errors with FILE:LINE, the command table and the runner.
#include <gtest/gtest.h>

#include "app/script.h"
#include "app/script_context.h"

namespace {

using tactline::Args;
using tactline::CommandTable;
using tactline::Outcome;
using tactline::RunStatus;
using tactline::ScriptCommand;
using tactline::ScriptError;

// One input line with either the words it must give or the start of its error, written as "column:
// message".
struct LineCase {
    const char* line;
    bool ok;
    std::vector<std::string> words;  // name first; quoted arguments are marked with a leading '='
    const char* error;
};

// Columns count from 1. In menu "a"b the quotes stand at 6 and 8, so the stray b is reported at 9;
// an unclosed string is reported at its opening quote, column 6, not at the end of the line.
const LineCase kLines[] = {
    {"menu \"Velmora Tactline\"", true, {"menu", "=Velmora Tactline"}, ""},
    {"  wait\t20  # a comment", true, {"wait", "20"}, ""},
    {"answer-menu 3 #", true, {"answer-menu", "3"}, ""},
    {"expect-transcript \"box \\\"Velmora Media\\\" \\\"a\\nb\\\\\"", true,
     {"expect-transcript", "=box \"Velmora Media\" \"a\nb\\"}, ""},
    {"save out#1.json", true, {"save", "out#1.json"}, ""},  // '#' inside a word is part of it
    {"fail \"\"", true, {"fail", "="}, ""},
    {"", true, {}, ""},
    {"   # only a comment", true, {}, ""},
    {"quit\r", true, {"quit"}, ""},
    {"menu \"open", false, {}, "6: the string is not closed"},
    {"menu \"a\"b", false, {}, "9: a space is expected after the closing quote"},
    {"menu a\"b\"", false, {}, "7: a quote inside a word"},
    {"menu \"a\\tb\"", false, {}, "8: unknown escape \\t"},
    {"\"menu\" x", false, {}, "1: a command name is expected"},
};

// The words are rebuilt from the parsed command in the table's notation, so a quoted argument and
// a bare one with the same text compare as different.
TEST(ScriptLine, SplitsWordsAndQuotedStrings)
{
    for (const LineCase& c : kLines) {
        ScriptCommand command;
        std::string error;
        ASSERT_EQ(tactline::ParseScriptLine(c.line, command, error), c.ok) << c.line << ": " << error;
        if (!c.ok) {
            // The problem's column, then what it is.
            const std::string found = std::to_string(command.column) + ": " + error;
            // rfind with position 0 can match only at the start, so the message may go on after
            // the expected text, but the column must be exact.
            EXPECT_EQ(found.rfind(c.error, 0), 0u) << c.line << ": " << found;
            continue;
        }
        std::vector<std::string> words;
        // A blank or comment-only line parses successfully with an empty name, which leaves the
        // word list empty.
        if (!command.name.empty()) words.push_back(command.name);
        for (const auto& arg : command.args) words.push_back((arg.quoted ? "=" : "") + arg.text);
        EXPECT_EQ(words, c.words) << c.line;
    }
}

// Builds a table whose handlers write what they received to log, so a test can see which commands
// ran and in what order. The handlers hold a reference to log, which therefore has to outlive the
// table.
CommandTable TestTable(std::vector<std::string>& log)
{
    CommandTable table;
    table.Add({"say", "say TEXT", 1, 1, [&log](tactline::ScriptContext&, const Args& args) {
                   log.push_back(args.Text(0));
                   return Outcome::Ok();
               }});
    table.Add({"check", "check N", 1, 1, [&log](tactline::ScriptContext&, const Args& args) {
                   // A number outside 0 to 9, or text that is no number, leaves the handler here:
                   // the line below is not logged and the run ends in an error. From 0 to 9, only
                   // 1 passes; the others are failed expectations.
                   const int64_t n = args.Integer(0, "the number", 0, 9);
                   log.push_back("check " + std::to_string(n));
                   return n == 1 ? Outcome::Ok() : Outcome::Failed("check: " + std::to_string(n) + " is not 1");
               }});
    table.Add({"pick", "pick a|b", 1, 1, [&log](tactline::ScriptContext&, const Args& args) {
                   // Choice gives the position in the list, so "pick b" logs "pick 1"; an unlisted
                   // word leaves the handler before anything is logged.
                   log.push_back("pick " + std::to_string(args.Choice(0, "the letter", {"a", "b"})));
                   return Outcome::Ok();
               }});
    // The two numbers are the least and the most arguments; where they differ, the error speaks of
    // a range, "0 to 1 arguments".
    table.Add({"nothing", "nothing [X]", 0, 1, [](tactline::ScriptContext&, const Args&) { return Outcome::Ok(); }});
    return table;
}

TEST(ScriptFile, ParseErrorsNameTheFileAndLine)
{
    std::vector<std::string> log;
    const CommandTable table = TestTable(log);
    struct Case {
        const char* text;
        const char* error;
    };
    // Unknown names and wrong argument counts are found while parsing, before anything runs. Blank
    // and comment lines count towards the line number, and "\r\n" counts as one line break.
    const Case cases[] = {
        {"say hi\n\n  bogus 1\n", "test.script:3:3: unknown command \"bogus\""},
        {"say\n", "test.script:1:1: say takes 1 argument, not 0: say TEXT"},
        {"nothing 1 2\n", "test.script:1:1: nothing takes 0 to 1 arguments, not 2: nothing [X]"},
        {"# intro\r\nsay \"unclosed\r\n", "test.script:2:5: the string is not closed"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(tactline::ParseScript(c.text, "test.script", table, commands, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(tactline::ParseScript("say a\n# b\n\nsay \"c d\"", "ok.script", table, commands, error));
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].Where(), "ok.script:4:1");
}

TEST(ScriptRun, FailedExpectationsGoOnAndErrorsStop)
{
    struct Case {
        const char* text;
        RunStatus status;
        std::vector<std::string> log;
        std::vector<std::string> reports;
    };
    // A failed expectation is reported and the next command still runs; an error stops the run and
    // outranks an earlier failure, so "check 2" followed by "check 12" ends as Error with both
    // reports, and "say never" is not logged.
    const Case cases[] = {
        {"say a\ncheck 1\npick b", RunStatus::Passed, {"a", "check 1", "pick 1"}, {}},
        {"check 2\nsay after", RunStatus::ExpectationFailed, {"check 2", "after"}, {"s:1:1: check: 2 is not 1"}},
        {"check 2\ncheck 12\nsay never", RunStatus::Error, {"check 2"},
         {"s:1:1: check: 2 is not 1", "s:2:1: check: the number 12 is outside 0 to 9"}},
        {"pick c", RunStatus::Error, {}, {"s:1:1: pick: the letter must be a|b, not \"c\""}},
        {"check x", RunStatus::Error, {}, {"s:1:1: check: the number must be an integer, not \"x\""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        const CommandTable table = TestTable(log);
        std::vector<ScriptCommand> commands;
        std::string error;
        ASSERT_TRUE(tactline::ParseScript(c.text, "s", table, commands, error)) << error;
        std::vector<std::string> reports;
        // The host is built on the project and the plug-in set on the host, so they are declared
        // in this order and destroyed in reverse. The test's handlers ignore the context, but
        // RunCommands needs one.
        host::Project project;
        host::aegp::Host host(project);
        host::loader::PluginSet plugins(host);
        tactline::ScriptContext context{host, plugins, [](const std::string&) {}};
        const RunStatus status = tactline::RunCommands(table, context, commands,
                                                       [&](const std::string& line) { reports.push_back(line); });
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ(log, c.log) << c.text;
        EXPECT_EQ(reports, c.reports) << c.text;
    }
}

TEST(ScriptTable, TheHostsCommandsAreRegisteredAndLaterOnesCanBeAdded)
{
    CommandTable table;
    tactline::AddHostCommands(table);
    for (const char* name : {"menu", "render-sound", "dump-memory", "save", "export-keyframes", "wait", "answer",
                             "answer-menu", "expect-transcript", "quit"}) {
        EXPECT_NE(table.Find(name), nullptr) << name;
    }
    // Only parsing follows, so the handler does not run. The script mixes the new command with
    // menu to show that adding one keeps the host's commands.
    table.Add({"press", "press ITEM", 1, 1, [](tactline::ScriptContext&, const Args&) { return Outcome::Ok(); }});
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(tactline::ParseScript("press 12\nmenu \"x\"", "s", table, commands, error)) << error;
}

}  // namespace
