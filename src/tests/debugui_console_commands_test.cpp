// Commands of the Lua console: the echo, values and errors in the log, each command run once (as a
// value when it is one, else as a statement), the environment it runs in, and blank input.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vorn/Scene.h>
#include <vorn/testing/consoletesting.h>

namespace {

using vorn::testing::ConsoleTest;

// Builds the line the log is expected to show for a submitted command. Callers pass the text as
// shown, not as typed: the console replaces square brackets, so "t[1]" is expected as
// echo("t<1>").
std::string echo(const std::string& shown)
{
    return "[c:CCFF00][b]>>> " + shown + "[/b][/c]";
}
std::string value(const std::string& text)
{
    return "[c:FFFF00]" + text + "[/c]";
}
// Recognises an error line by both ends: 13 characters of opening markup and 8 of closing. An
// empty part matches at any place, so isError(line, "") checks the markup alone. The size test
// must come before compare(), because size() - 8 would wrap around on a shorter line.
bool isError(const std::string& line, const std::string& part)
{
    return line.rfind("[c:FF3F00][b]", 0) == 0 && line.find(part) != std::string::npos &&
           line.size() >= 8 && line.compare(line.size() - 8, 8, "[/b][/c]") == 0;
}

struct CommandCase {
    const char* command;
    std::vector<std::string> log; // after the submission, in order
};

// The rows run in order on one console and one Lua state: "x" shows 5 only because the row before
// it assigned it. Keep that order when adding rows.
const CommandCase kCommandCases[] = {
    {"1+1", {echo("1+1"), value("2")}},
    {"x = 5", {echo("x = 5")}},
    {"x", {echo("x"), value("5")}},
    {"'a', nil, 3", {echo("'a', nil, 3"), value("a"), value("nil"), value("3")}},
    {"  return 7  ", {echo("  return 7  "), value("7")}},
    {"'[b]bold[/b]'", {echo("'<b>bold</b>'"), value("[b]bold[/b]")}},
};

TEST_F(ConsoleTest, CommandsShowTheirEchoThenTheirValues)
{
    openConsole();
    for (const CommandCase& item : kCommandCases) {
        SCOPED_TRACE(item.command);
        // Remembering the size limits the comparison to this command's own lines. An index into
        // the log stays valid only while the log is below its limit of 100 lines; all the rows
        // together add 13.
        const size_t before = console->getLogLines().size();
        submit(item.command);
        EXPECT_EQ(logFrom(before), item.log);
        EXPECT_EQ(console->getPendingCommand(), "");
        EXPECT_EQ(input()->getText(), "");
    }
}

TEST_F(ConsoleTest, TheEchoTurnsSquareBracketsIntoAngleBrackets)
{
    openConsole();
    LuaInterface::execute(luaState, "t = {'one'}", "", "");
    const size_t before = console->getLogLines().size();
    // The value "one" shows that Lua received the real brackets; only the echo has them replaced.
    submit("t[1]");
    EXPECT_EQ(logFrom(before), (std::vector<std::string>{echo("t<1>"), value("one")}));
}

TEST_F(ConsoleTest, ACommandRunsOnce)
{
    openConsole();
    // The counter makes a second run visible: a call tried as a value and then repeated as a
    // statement would leave 2 here.
    LuaInterface::execute(luaState, "calls = 0 function f() calls = calls + 1 return calls end", "", "");
    submit("f()");
    EXPECT_EQ(lua("calls"), "1");
    EXPECT_EQ(console->getLogLines()[-1], value("1"));
    // A statement that is no value runs once as well.
    submit("f() f()");
    // "return f() f()" is not valid Lua, so the value form cannot run anything. The statement form
    // adds two calls to the earlier one: 1 + 2 = 3.
    EXPECT_EQ(lua("calls"), "3");
    // A failing call too: the value form ran, and its error is the one shown.
    LuaInterface::execute(luaState, "fails = 0 function g() fails = fails + 1 error('boom') end", "", "");
    const size_t before = console->getLogLines().size();
    submit("g()");
    EXPECT_EQ(lua("fails"), "1");
    const std::vector<std::string> lines = logFrom(before);
    // Exactly the echo and one error: running g() again as a statement would raise fails to 2 and
    // could log a second error.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], echo("g()"));
    EXPECT_TRUE(isError(lines[1], "boom")) << lines[1];
}

TEST_F(ConsoleTest, ACommandFailingInBothFormsShowsOneErrorWithoutMarkup)
{
    openConsole();
    // The first two do not parse in either form. The error() call parses as a value and fails when
    // run, and the assignment is valid only as a statement and fails on indexing nil.
    for (const char* command : {"((", "x = = 1", "error('[c:00FF00]green[/c]')", "nosuch.field = 1"}) {
        SCOPED_TRACE(command);
        const size_t before = console->getLogLines().size();
        submit(command);
        const std::vector<std::string> lines = logFrom(before);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(isError(lines[1], "")) << lines[1];
        // The message's own brackets are shown, not read as markup.
        EXPECT_EQ(lines[1].find('[', 13), lines[1].size() - 8) << lines[1];
    }
    // The failures stay in the console's log and do not raise the UI's own error display.
    EXPECT_FALSE(ui->isErrorShown());
}

TEST_F(ConsoleTest, BlankInputClearsTheBoxAndChangesNothingElse)
{
    openConsole();
    for (const char* blank : {"", " ", "   "}) {
        const size_t before = console->getLogLines().size();
        submit(blank);
        EXPECT_EQ(console->getLogLines().size(), before);
        EXPECT_EQ(input()->getText(), "");
    }
    EXPECT_TRUE(console->getHistory().empty());
    // Opening a missing file for reading fails, so a stream that is not good shows that blank
    // input did not create the history file.
    std::ifstream file(historyPath());
    EXPECT_FALSE(file.good());
}

TEST_F(ConsoleTest, ACommandSubmittedJustBeforeClosingRunsAndLinesLoggedWhileClosedWaitForTheOpening)
{
    openConsole();
    input()->setText("seen = 'yes'");
    // onExecute() is called directly and no consoleFrames() stands before closeConsole(), so the
    // closing is requested right behind the submission.
    console->onExecute(nullptr);
    console->closeConsole();
    consoleFrames(60);
    ASSERT_FALSE(console->isConsoleOpen());
    EXPECT_EQ(lua("seen"), "yes");
    EXPECT_EQ(console->getLogLines()[-1], echo("seen = 'yes'"));
    yktypes::Log::setCallback(&DebugUI_Console::onLog);
    LuaInterface::execute(luaState, "vorn.log('after')", "", "");
    consoleFrames(5);
    yktypes::Log::setCallback(nullptr);
    // Taken while the console is still closed: "after" is pending and not yet in the log, so the
    // lines from this index on are those the opening brings in.
    const size_t before = console->getLogLines().size();
    openConsole();
    EXPECT_EQ(logFrom(before), (std::vector<std::string>{"[c:7FFF00]scripting:[/c] after"}));
}

TEST_F(ConsoleTest, CommandsRunInTheActiveScenesTableOrGloballyWithoutOne)
{
    ASSERT_EQ(activeScene, nullptr);
    openConsole();
    submit("where = 'global'");
    EXPECT_EQ(lua("where"), "global");

    switchTo("ch1.room1");
    ASSERT_NE(activeScene, nullptr);
    openConsole();
    submit("here = 'scene'");
    // The assignment landed in the scene's table, and the global of the same name is still nil.
    EXPECT_EQ(lua("ch1.room1.here"), "scene");
    EXPECT_EQ(lua("here"), "nil");
    // Globals are in reach from the scene's table.
    const size_t before = console->getLogLines().size();
    submit("where");
    EXPECT_EQ(logFrom(before), (std::vector<std::string>{echo("where"), value("global")}));
}

} // namespace
