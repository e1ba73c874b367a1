// The Lua console of the developer overlay: its commands, its history file, its log and its panel.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tarvoui/container.h>
#include <tarvoui/editbox.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/object.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/scrollbar.h>
#include <tarvoui/togglebutton.h>
#include <unistd.h>
#include <vorn/core/Scene.h>
#include <vorn/debug/DebugTab.h>
#include <vorn/testing/consoletesting.h>
#include <yktypes/log.h>
#include <yktypes/testing/fifo.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

// Commands of the Lua console: the echo, values and errors in the log, each command run once (as a
// value when it is one, else as a statement), the environment it runs in, and blank input.

namespace {

using vorn::testing::ConsoleTest;
using yktypes::testing::slurp;

std::string echo(const std::string& shown)
{
    return "[c:CCFF00][b]>>> " + shown + "[/b][/c]";
}
std::string value(const std::string& text)
{
    return "[c:FFFF00]" + text + "[/c]";
}
bool isError(const std::string& line, const std::string& part)
{
    return line.rfind("[c:FF3F00][b]", 0) == 0 && line.find(part) != std::string::npos &&
           line.size() >= 8 && line.compare(line.size() - 8, 8, "[/b][/c]") == 0;
}

struct CommandCase {
    const char* command;
    std::vector<std::string> log; // after the submission, in order
};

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
    LuaInterface::execute(luaState(), "t = {'one'}", "", "");
    const size_t before = console->getLogLines().size();
    submit("t[1]");
    EXPECT_EQ(logFrom(before), (std::vector<std::string>{echo("t<1>"), value("one")}));
}

TEST_F(ConsoleTest, ACommandRunsOnce)
{
    openConsole();
    LuaInterface::execute(luaState(), "calls = 0 function f() calls = calls + 1 return calls end", "", "");
    submit("f()");
    EXPECT_EQ(lua("calls"), "1");
    EXPECT_EQ(console->getLogLines()[-1], value("1"));
    // A statement that is no value runs once as well.
    submit("f() f()");
    EXPECT_EQ(lua("calls"), "3");
    // A failing call too: the value form ran, and its error is the one shown.
    LuaInterface::execute(luaState(), "fails = 0 function g() fails = fails + 1 error('boom') end", "", "");
    const size_t before = console->getLogLines().size();
    submit("g()");
    EXPECT_EQ(lua("fails"), "1");
    const std::vector<std::string> lines = logFrom(before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], echo("g()"));
    EXPECT_TRUE(isError(lines[1], "boom")) << lines[1];
}

TEST_F(ConsoleTest, ACommandFailingInBothFormsShowsOneErrorWithoutMarkup)
{
    openConsole();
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
    EXPECT_FALSE(ui()->isErrorShown());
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
    std::ifstream file(historyPath());
    EXPECT_FALSE(file.good());
}

TEST_F(ConsoleTest, ACommandSubmittedJustBeforeClosingRunsAndLinesLoggedWhileClosedWaitForTheOpening)
{
    openConsole();
    input()->setText("seen = 'yes'");
    console->onExecute(nullptr);
    console->closeConsole();
    consoleFrames(60);
    ASSERT_FALSE(console->isConsoleOpen());
    EXPECT_EQ(lua("seen"), "yes");
    EXPECT_EQ(console->getLogLines()[-1], echo("seen = 'yes'"));
    yktypes::Log::setCallback(&DebugUI_Console::onLog);
    LuaInterface::execute(luaState(), "vorn.log('after')", "", "");
    consoleFrames(5);
    yktypes::Log::setCallback(nullptr);
    const size_t before = console->getLogLines().size();
    openConsole();
    EXPECT_EQ(logFrom(before), (std::vector<std::string>{"[c:7FFF00]scripting:[/c] after"}));
}

TEST_F(ConsoleTest, CommandsRunInTheActiveScenesTableOrGloballyWithoutOne)
{
    ASSERT_EQ(activeScene(), nullptr);
    openConsole();
    submit("where = 'global'");
    EXPECT_EQ(lua("where"), "global");

    switchTo("ch1.room1");
    ASSERT_NE(activeScene(), nullptr);
    openConsole();
    submit("here = 'scene'");
    EXPECT_EQ(lua("ch1.room1.here"), "scene");
    EXPECT_EQ(lua("here"), "nil");
    // Globals are in reach from the scene's table.
    const size_t before = console->getLogLines().size();
    submit("where");
    EXPECT_EQ(logFrom(before), (std::vector<std::string>{echo("where"), value("global")}));
}

} // namespace

// The console's command history: "console.txt" read at the first opening (its newest commands, only
// the end of a long file, damaged text without harm), appended at every submission, a file that cannot
// be appended, a link or a FIFO in the file's place, and browsing with Up and Down.

namespace {

using vorn::testing::ConsoleTest;
using yktypes::testing::slurp;

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}
std::vector<std::string> history(const DebugUI_Console& console)
{
    return std::vector<std::string>(console.getHistory().begin(), console.getHistory().end());
}

struct HistoryFileCase {
    const char* name;
    int commands;
    bool finalNewline;
    int first; // the oldest command loaded
    size_t loaded;
};

const HistoryFileCase kHistoryFileCases[] = {
    {"150 newline-ended commands", 150, true, 52, 99},
    {"150 commands without a final newline", 150, false, 51, 100},
    {"3 newline-ended commands", 3, true, 1, 3},
    {"3 commands without a final newline", 3, false, 1, 3},
};

TEST_F(ConsoleTest, TheFirstOpeningLoadsTheNewestCommandsOfTheHistoryFile)
{
    for (const HistoryFileCase& item : kHistoryFileCases) {
        SCOPED_TRACE(item.name);
        std::string text;
        for (int i = 1; i <= item.commands; ++i)
            text += "cmd" + std::to_string(i) + (i < item.commands || item.finalNewline ? "\n" : "");
        writeFile(historyPath(), text);
        console = std::make_unique<DebugUI_Console>();
        openConsole();
        const std::vector<std::string> loaded = history(*console);
        ASSERT_EQ(loaded.size(), item.loaded);
        EXPECT_EQ(loaded.front(), "cmd" + std::to_string(item.first));
        EXPECT_EQ(loaded.back(), "cmd" + std::to_string(item.commands));
        console->closeConsole();
        consoleFrames(60);
    }
}

TEST_F(ConsoleTest, TheHistoryFileIsReadOnlyOnceAndAMissingOneLeavesTheHistoryEmpty)
{
    openConsole();
    EXPECT_TRUE(console->isHistoryLoaded());
    EXPECT_TRUE(console->getHistory().empty());
    console->closeConsole();
    consoleFrames(60);
    writeFile(historyPath(), "later\n");
    openConsole();
    EXPECT_TRUE(console->getHistory().empty());
}

TEST_F(ConsoleTest, SubmissionsAreAppendedToTheFileAndARepeatIsKeptOnceInTheHistory)
{
    writeFile(historyPath(), "old\n");
    openConsole();
    submit("a = 1");
    submit("a = 1");
    submit("b = 2");
    EXPECT_EQ(history(*console), (std::vector<std::string>{"old", "a = 1", "b = 2"}));
    EXPECT_EQ(slurp(historyPath()), "old\na = 1\na = 1\nb = 2\n");
}

TEST_F(ConsoleTest, DamagedHistoryTextLoadsWithoutHarm)
{
    const std::string nul("nul\0byte", 8);
    const std::string longLine(10 * 1024 * 1024, 'y');
    // A 10 MB line, then lines with a NUL byte, CRLF ends and bytes that are not UTF-8.
    writeFile(historyPath(), "first\n" + longLine + "\n" + nul + "\r\ncrlf\r\n\xff\xfe\xc3(\xe2\x82\n\x80tail\n");
    openConsole();
    EXPECT_EQ(history(*console), (std::vector<std::string>{nul, "crlf", "\xff\xfe\xc3(\xe2\x82", "\x80tail"}));
    // Each shows in the input box.
    for (int i = 0; i < 5; ++i) {
        console->browseHistory(-1);
        EXPECT_LE(input()->getCaretIndex(), int(input()->getText().size()));
    }
    // Only the end of a long file is read: a line longer than that is never loaded.
    const std::string longFiles[][2] = {{"first\n" + longLine + "\nlast\n", "last"}, {"first\n" + longLine, ""}};
    for (const auto& file : longFiles) {
        console->closeConsole();
        consoleFrames(60);
        console = std::make_unique<DebugUI_Console>();
        writeFile(historyPath(), file[0]);
        openConsole();
        EXPECT_EQ(history(*console), file[1].empty() ? std::vector<std::string>() : std::vector<std::string>{file[1]});
    }
}

TEST_F(ConsoleTest, AHistoryFileThatCannotBeAppendedIsReportedOnceAndTheCommandsRun)
{
    // A folder where the file should be: it can be neither read nor appended.
    ASSERT_EQ(mkdir(historyPath().c_str(), 0700), 0);
    openConsole();
    log.clear();
    submit("first = 1");
    submit("second = 2");
    EXPECT_EQ(lua("first"), "1");
    EXPECT_EQ(lua("second"), "2");
    EXPECT_EQ(history(*console), (std::vector<std::string>{"first = 1", "second = 2"}));
    EXPECT_EQ(log.countContaining("Unable to append to the console history"), 1);
    rmdir(historyPath().c_str());
}

TEST_F(ConsoleTest, AHistoryFileInPlaceOfALinkOrAFifoIsNeitherFollowedNorWaitedOn)
{
    const std::string precious = getUserFolder() + "precious.txt";
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        writeFile(precious, "old command\n");
        std::remove(historyPath().c_str());
        if (fifo)
            ASSERT_TRUE(yktypes::testing::makeFifo(historyPath()));
        else
            ASSERT_EQ(symlink(precious.c_str(), historyPath().c_str()), 0);
        console = std::make_unique<DebugUI_Console>();
        log.clear();
        EXPECT_FALSE(yktypes::testing::waitsOnFifo(historyPath(), [&] {
            openConsole();
            submit("first = 1");
            submit("second = 2");
        }));
        EXPECT_EQ(lua("second"), "2");
        EXPECT_EQ(history(*console), (std::vector<std::string>{"first = 1", "second = 2"}));
        EXPECT_EQ(log.countContaining("Unable to read the console history"), 1);
        EXPECT_EQ(log.countContaining("Unable to append to the console history"), 1);
        EXPECT_EQ(slurp(precious), "old command\n");
        console->closeConsole();
        consoleFrames(60);
    }
    std::remove(precious.c_str());
}

TEST_F(ConsoleTest, BrowsingWalksTheHistoryInACircle)
{
    openConsole();
    console->browseHistory(-1); // nothing to browse
    EXPECT_EQ(input()->getText(), "");
    submit("A");
    submit("B");
    submit("C");
    const struct {
        int direction;
        const char* shown;
    } steps[] = {{-1, "C"}, {-1, "B"}, {+1, "C"}, {+1, "A"}, {+1, "B"}, {+1, "C"}, {+1, "A"}, {-1, "C"}, {-1, "B"}};
    for (const auto& step : steps) {
        console->browseHistory(step.direction);
        EXPECT_EQ(input()->getText(), step.shown);
        EXPECT_EQ(input()->getCaretIndex(), 1);
        EXPECT_TRUE(input()->isFocused());
    }
    // A submission starts the walk again: the first Down shows the oldest command.
    submit("D");
    console->browseHistory(+1);
    EXPECT_EQ(input()->getText(), "A");
}

TEST_F(ConsoleTest, TheCaretGoesToTheEndOfABrowsedCommandCountedInCharacters)
{
    openConsole();
    submit("s = '\xc3\xa4\xc3\xb6'");
    console->browseHistory(-1);
    EXPECT_EQ(input()->getText(), "s = '\xc3\xa4\xc3\xb6'");
    EXPECT_EQ(input()->getCaretIndex(), 8);
}

} // namespace

// The Lua console's log: what the log listener lets through, the category colours, the limit of 100
// lines, lines logged while the console is closed, and the log label that shows them.

namespace {

// The console's log label and the texts of its lines.
class ConsoleLogTest : public vorn::testing::ConsoleTest {
protected:
    tarvoui::Label* logLabel()
    {
        return dynamic_cast<tarvoui::Label*>(ui()->getDataset()->tryGetObject("vorn_debug_console/log"));
    }
    std::vector<std::string> shownLines()
    {
        std::vector<std::string> lines;
        if (tarvoui::Label* label = logLabel())
            for (tarvoui::Object* line : label->childObjects)
                lines.push_back(static_cast<tarvoui::Label*>(line)->getText());
        return lines;
    }
};
using vorn::testing::ConsoleTest;
using yktypes::testing::slurp;

struct ListenerCase {
    const char* category;
    const char* message;
    const char* shown; // null: dropped
};

const ListenerCase kListenerCases[] = {
    {"scripting", "WARNING: x", "[c:7FFF00]scripting:[/c] WARNING: x"},
    {"scripting", "DEBUG: x", "[c:7FFF00]scripting:[/c] DEBUG: x"},
    {"scripting", "hello", "[c:7FFF00]scripting:[/c] hello"},
    {"ui", "WARNING: x", nullptr},
    {"ui", "DEBUG: x", nullptr},
    {"ui", "x", "[c:FF0000]ui:[/c] x"},
    {"ui", "ERROR: x", "[c:FF0000]ui:[/c] ERROR: x"},
    // Only the prefixes count, and only at the start.
    {"vorn", "WARNING x", "[c:00FFFF]vorn:[/c] WARNING x"},
    {"vorn", "a WARNING: x", "[c:00FFFF]vorn:[/c] a WARNING: x"},
    {"Scripting", "WARNING: x", nullptr},
};

TEST_F(ConsoleTest, ListenerKeepsScriptingWarningsAndDropsOtherWarningsAndDebugMessages)
{
    for (const ListenerCase& item : kListenerCases) {
        SCOPED_TRACE(std::string(item.category) + " / " + item.message);
        DebugUI_Console::onLog(item.category, item.message);
        const yarray<ystr> pending = console->getPendingLines();
        if (!item.shown) {
            EXPECT_TRUE(pending.empty());
            continue;
        }
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0], "[" + std::string(item.category) + "] " + item.message);
        console->addLogLine(pending[0]);
        EXPECT_EQ(console->getLogLines()[-1], item.shown);
        console->update(0.0f); // closed: the pending line stays
        ASSERT_EQ(console->getPendingLines().size(), 1u);
        openConsole();
        EXPECT_TRUE(console->getPendingLines().empty());
        EXPECT_EQ(console->getLogLines()[-1], item.shown);
        console->closeConsole();
        consoleFrames(60);
        ASSERT_FALSE(console->isConsoleOpen());
    }
}

TEST_F(ConsoleTest, LinesOfTheConsoleAndLinesWithoutACategoryStayAsTheyAre)
{
    const char* const unchanged[] = {"plain text", "", "[c:FFFF00]2[/c]", "[no closing bracket", "x [y] z"};
    for (const char* line : unchanged) {
        console->addLogLine(line);
        EXPECT_EQ(console->getLogLines()[-1], line);
    }
    // The category ends at the first "]"; a zero byte ends the colour's hash but not the line.
    console->addLogLine("[a]b]c");
    EXPECT_EQ(console->getLogLines()[-1], std::string("[c:") + DebugUI_Console::categoryColor("[a") + "]a:[/c]b]c");
    const std::string withZero("[u\0i] x", 7);
    console->addLogLine(withZero);
    EXPECT_EQ(DebugUI_Console::categoryColor(withZero), DebugUI_Console::categoryColor("[u"));
    EXPECT_EQ(console->getLogLines()[-1], std::string("[c:") + DebugUI_Console::categoryColor("[u") + "]" +
                                              std::string("u\0i", 3) + ":[/c] x");
    // Bytes above 127 count as negative.
    EXPECT_STREQ(DebugUI_Console::categoryColor("[\x80"), "FF7F00"); // 91 - 2 * 128 = -165
}

TEST_F(ConsoleTest, TheHundredAndFirstLineRemovesTheOldest)
{
    for (int i = 0; i < 101; ++i)
        console->addLogLine("line " + std::to_string(i));
    ASSERT_EQ(console->getLogLines().size(), 100u);
    EXPECT_EQ(console->getLogLines()[0], "line 1");
    EXPECT_EQ(console->getLogLines()[-1], "line 100");
}

TEST_F(ConsoleLogTest, LinesLoggedWhileClosedAppearWhenItOpensNewestHundred)
{
    yktypes::Log::setCallback(&DebugUI_Console::onLog);
    for (int i = 0; i < 450; ++i)
        yktypes::Log::write("test", "line " + std::to_string(i), yktypes::Log::INFO);
    consoleFrames(3);
    EXPECT_TRUE(console->getLogLines().empty());
    ASSERT_EQ(console->getPendingLines().size(), 100u);
    yktypes::Log::setCallback(nullptr);

    openConsole();
    const yarray<ystr>& lines = console->getLogLines();
    ASSERT_EQ(lines.size(), 100u);
    const std::string colour = DebugUI_Console::categoryColor("[test");
    EXPECT_EQ(lines[0], "[c:" + colour + "]test:[/c] line 350");
    EXPECT_EQ(lines[-1], "[c:" + colour + "]test:[/c] line 449");

    // The log label shows them, a label a line, and it is at least as high as its container.
    EXPECT_EQ(shownLines(), std::vector<std::string>(lines.begin(), lines.end()));
    EXPECT_GE(logLabel()->getHeight(), ui()->getDataset()->getObject("vorn_debug_console/log_container")->getHeight());
}

// Lines arriving lay out only themselves: the lines already shown keep their labels, text and height
// (so their layout), and stand one below the other, the newest at the bottom of the log label.
TEST_F(ConsoleLogTest, ArrivingLinesLayOutOnlyThemselves)
{
    openConsole();
    yktypes::Log::setCallback(&DebugUI_Console::onLog);
    auto logLines = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            yktypes::Log::write("test", "line " + std::to_string(i) + std::string(size_t(i % 7) * 40, 'x'), 4);
        consoleFrames(1);
    };
    logLines(0, 30);
    tarvoui::Label* label = logLabel();
    ASSERT_EQ(label->childObjects.size(), 30u);
    struct Shown {
        tarvoui::Object* object;
        std::string text;
        float height;
    };
    std::vector<Shown> before;
    for (tarvoui::Object* line : label->childObjects)
        before.push_back({line, std::string(static_cast<tarvoui::Label*>(line)->getText()), line->getHeight()});

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int first = 30 + 30 * round;
        logLines(first, 30);
        ASSERT_EQ(shownLines(), logFrom(0));
        // The log holds 100 lines: the oldest lines' labels went, the others are the same objects.
        const size_t dropped = console->getLogLines().size() < size_t(first + 30) ? size_t(first + 30) - 100 : 0;
        for (size_t i = dropped; i < before.size(); ++i) {
            tarvoui::Object* line = label->childObjects[int(i - dropped)];
            EXPECT_EQ(line, before[i].object) << i;
            EXPECT_EQ(std::string(static_cast<tarvoui::Label*>(line)->getText()), before[i].text) << i;
            EXPECT_EQ(line->getHeight(), before[i].height) << i;
        }
        float y = label->getHeight();
        for (int i = int(label->childObjects.size()) - 1; i >= 0; --i) {
            tarvoui::Object* line = label->childObjects[i];
            EXPECT_GT(line->getHeight(), 0.0f);
            y -= line->getHeight();
            EXPECT_NEAR(line->getY(), y, 0.01f) << i;
        }
    }
    yktypes::Log::setCallback(nullptr);
}

TEST_F(ConsoleTest, ALogAtItsEndStaysAtItsEndAsLinesArrive)
{
    openConsole();
    tarvoui::Object* container = ui()->getDataset()->tryGetObject("vorn_debug_console/log_container");
    tarvoui::Object* area = ui()->getDataset()->tryGetObject("vorn_debug_console/log_scrollarea");
    ASSERT_NE(area, nullptr);
    yktypes::Log::setCallback(&DebugUI_Console::onLog);
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 30; ++i)
            yktypes::Log::write("test", "round " + std::to_string(round) + " line " + std::to_string(i), 4);
        consoleFrames(1);
        EXPECT_GT(area->getHeight(), container->getHeight());
        EXPECT_FLOAT_EQ(area->getY() + area->getHeight(), container->getHeight()) << "round " << round;
    }
    yktypes::Log::setCallback(nullptr);
    // Scrolled back to its start, it stays there.
    area->setY(0.0f);
    console->addLogLine("[test] one more");
    console->addLogLine("[test] and another");
    console->rebuildLogLabel();
    EXPECT_EQ(area->getY(), 0.0f);
}

} // namespace

// The console's panel: the objects it is built of and where they stand once it has dropped in, the
// opening and closing animations and the requests made while they run, submitting through Return and
// the button, and the keys it lets pass or keeps.

namespace {

using vorn::testing::ConsoleTest;
using yktypes::testing::slurp;

class ConsolePanelTest : public ConsoleTest {
protected:
    tarvoui::Object* object(const std::string& suffix)
    {
        return ui()->getDataset()->tryGetObject("vorn_debug_console" + suffix);
    }
};

struct Placement {
    const char* suffix;
    // Expected rectangle once open, in units of the root's width W, height H and input height ih.
    float x, y, w, h;
    bool left, right, top, bottom;
};

TEST_F(ConsolePanelTest, TheOpenPanelCoversTheTopHalfWithTheLogAboveTheInputRow)
{
    openConsole();
    tarvoui::Object* root = ui()->getRootObject();
    const float W = root->getWidth();
    const float H = root->getHeight();
    const float s = DebugTab::getPanelScale().y;
    const float ih = H * 0.04f * s;
    const ystr font = ystr::format("debug:%.2f", s);

    auto* box = dynamic_cast<tarvoui::ImageBox*>(object(""));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParent(), root);
    EXPECT_EQ(box->getZOrder(), 10000);
    EXPECT_EQ(box->getColor().a, 255);
    ASSERT_NE(box->getImage(), nullptr);
    EXPECT_EQ(box->getImage()->getName(), "0x0000007F");
    ASSERT_NE(dynamic_cast<tarvoui::Container*>(object("/log_container")), nullptr);
    ASSERT_NE(dynamic_cast<tarvoui::ScrollArea*>(object("/log_scrollarea")), nullptr);
    ASSERT_NE(dynamic_cast<tarvoui::ScrollBarV*>(object("/log_scrollbar")), nullptr);
    const float cw = object("/log_container")->getWidth();
    const float ch = 0.49f * H - ih;

    const Placement placements[] = {
        {"", 0, 0, W, 0.5f * H, true, true, true, true},
        {"/log_container", 0.005f * W, 0.005f * H, 0.99f * W, ch, true, true, true, true},
        {"/log_scrollbar", cw - 5.0f, 0, 5.0f, ch, false, true, true, true},
        {"/input", 0.005f * W, 0.5f * H - ih, 0.84f * W, ih, true, true, false, true},
        {"/ok", 0.85f * W, 0.5f * H - ih, 0.145f * W, ih, false, true, false, true},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.suffix);
        tarvoui::Object* o = object(p.suffix);
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR(o->getX(), p.x, 0.01f);
        EXPECT_NEAR(o->getY(), p.y, 0.01f);
        EXPECT_NEAR(o->getWidth(), p.w, 0.01f);
        EXPECT_NEAR(o->getHeight(), p.h, 0.01f);
        EXPECT_EQ(o->anchorLeft, p.left);
        EXPECT_EQ(o->anchorRight, p.right);
        EXPECT_EQ(o->anchorTop, p.top);
        EXPECT_EQ(o->anchorBottom, p.bottom);
    }

    auto* label = dynamic_cast<tarvoui::Label*>(object("/log"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), object("/log_scrollarea"));
    EXPECT_EQ(label->getFont(), font);
    EXPECT_EQ(label->horzFormatting, 5); // left, wrapped
    EXPECT_EQ(label->vertFormatting, 2); // bottom
    auto* edit = input();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getFont(), font);
    EXPECT_EQ(edit->getProperty("selectable"), "1");
    EXPECT_TRUE(edit->isFocused());
    auto* button = dynamic_cast<tarvoui::TextImageButton*>(object("/ok"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getText(), "Execute");
    EXPECT_EQ(button->getFont(), font);
    EXPECT_EQ(button->backgroundColor.hex(false), "0000007F");
}

TEST_F(ConsolePanelTest, RequestsWhileThePanelMovesChangeNothing)
{
    console->openConsole();
    tarvoui::Object* box = object("");
    ASSERT_NE(box, nullptr);
    consoleFrames(2);
    // Tab during the opening: the panel goes on opening.
    console->closeConsole();
    EXPECT_EQ(object("/destructor"), nullptr);
    console->openConsole();
    EXPECT_EQ(object(""), box);
    consoleFrames(40);
    EXPECT_FLOAT_EQ(box->getHeight(), 0.5f * ui()->getRootObject()->getHeight());

    console->closeConsole();
    ASSERT_NE(object("/destructor"), nullptr);
    EXPECT_TRUE(console->isConsoleOpen());
    console->openConsole(); // still there while it closes
    console->closeConsole(); // already closing
    consoleFrames(10);
    EXPECT_TRUE(console->isConsoleOpen());
    consoleFrames(30);
    EXPECT_FALSE(console->isConsoleOpen());
    EXPECT_EQ(object("/input"), nullptr);

    // It opens again with what it had.
    console->addLogLine("kept");
    openConsole();
    EXPECT_EQ(console->getLogLines()[-1], "kept");
}

TEST_F(ConsolePanelTest, ReturnInTheInputAndTheButtonSubmit)
{
    openConsole();
    input()->setText("byReturn = 1");
    input()->onKeyDown(13);
    consoleFrames(2);
    EXPECT_EQ(lua("byReturn"), "1");

    input()->setText("byButton = 2");
    object("/ok")->triggerEvent(tarvoui::Event::Click, nullptr);
    consoleFrames(2);
    EXPECT_EQ(lua("byButton"), "2");
    EXPECT_EQ(input()->getText(), "");
}

TEST_F(ConsolePanelTest, KeysPassOrStayWithTheConsole)
{
    const int passing[] = {8, 13, 16, 17, 35, 36, 39, 46, 162, 163};
    for (int key : passing)
        EXPECT_TRUE(DebugUI_Console::isPassThroughKey(key)) << key;
    for (int key : {0, -1, 9, 37, 38, 40, 65, 112, 160, 161, 164, 1117, 1118, 70000})
        EXPECT_FALSE(DebugUI_Console::isPassThroughKey(key)) << key;

    // Closed: every key goes on its way.
    for (int key : {37, 65, 1117})
        EXPECT_TRUE(console->onKeyDown(key) && console->onKeyUp(key)) << key;
    openConsole();
    for (int key : passing)
        EXPECT_TRUE(console->onKeyDown(key) && console->onKeyUp(key)) << key;
    EXPECT_TRUE(console->onKeyDown(37) && console->onKeyUp(37));
    // Any other key is the console's, codes beyond the keyboard's too.
    for (int key : {65, 32, 81, 255, 256, 1117, 70000, -5}) {
        EXPECT_FALSE(console->onKeyDown(key)) << key;
        EXPECT_FALSE(console->onKeyUp(key)) << key;
    }
    EXPECT_TRUE(console->isConsoleOpen());
}

} // namespace
