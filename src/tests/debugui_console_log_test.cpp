// The Lua console's log: what the log listener lets through, the category colours, the limit of 100
// lines, lines logged while the console is closed, and the log label that shows them.

#include <string>

#include <gtest/gtest.h>
#include <tarvoui/label.h>
#include <tarvoui/object.h>
#include <vorn/testing/consoletesting.h>
#include <yktypes/log.h>

namespace {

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

TEST_F(ConsoleTest, LinesLoggedWhileClosedAppearWhenItOpensNewestHundred)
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

    // The label shows them one a line, and it is at least as high as its container.
    auto* label = dynamic_cast<tarvoui::Label*>(ui->getDataset()->tryGetObject("vorn_debug_console/log"));
    tarvoui::Object* container = ui->getDataset()->tryGetObject("vorn_debug_console/log_container");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(container, nullptr);
    std::string text;
    for (const ystr& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    EXPECT_EQ(label->getText(), text);
    EXPECT_GE(label->getHeight(), container->getHeight());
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
