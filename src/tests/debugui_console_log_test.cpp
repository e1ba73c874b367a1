// The Lua console's log: what the log listener lets through, the category colours, the limit of 100
// lines, lines logged while the console is closed, and the log label that shows them.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tarvoui/label.h>
#include <tarvoui/object.h>
#include <vorn/testing/consoletesting.h>
#include <yktypes/log.h>

namespace {

// The console's log label and the texts of its lines.
class ConsoleLogTest : public vorn::testing::ConsoleTest {
protected:
    tarvoui::Label* logLabel()
    {
        return dynamic_cast<tarvoui::Label*>(ui->getDataset()->tryGetObject("vorn_debug_console/log"));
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
    EXPECT_GE(logLabel()->getHeight(), ui->getDataset()->getObject("vorn_debug_console/log_container")->getHeight());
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
    tarvoui::Object* container = ui->getDataset()->tryGetObject("vorn_debug_console/log_container");
    tarvoui::Object* area = ui->getDataset()->tryGetObject("vorn_debug_console/log_scrollarea");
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
