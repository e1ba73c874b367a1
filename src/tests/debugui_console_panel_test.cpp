// The console's panel: the objects it is built of and where they stand once it has dropped in, the
// opening and closing animations and the requests made while they run, submitting through Return and
// the button, and the keys it lets pass or keeps.

#include <string>

#include <gtest/gtest.h>
#include <tarvoui/container.h>
#include <tarvoui/editbox.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/scrollbar.h>
#include <tarvoui/togglebutton.h>
#include <vorn/DebugTab.h>
#include <vorn/testing/consoletesting.h>

namespace {

using vorn::testing::ConsoleTest;

// Looks up the panel's objects by the part of their name behind "vorn_debug_console"; an empty
// suffix is the panel itself. The result is null when the object does not exist, which the tests
// also use to check that something is absent.
class ConsolePanelTest : public ConsoleTest {
protected:
    tarvoui::Object* object(const std::string& suffix)
    {
        return ui->getDataset()->tryGetObject("vorn_debug_console" + suffix);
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
    tarvoui::Object* root = ui->getRootObject();
    const float W = root->getWidth();
    const float H = root->getHeight();
    const float s = DebugTab::getPanelScale().y;
    // The input row's height follows the panel scale, while the panel stays at half the root's
    // height; a larger scale therefore takes its space from the log.
    const float ih = H * 0.04f * s;
    // The scale is part of the font's name with two decimals, "debug:1.00" for a scale of 1, so
    // the name must be formatted in the same way to match.
    const ystr font = ystr::format("debug:%.2f", s);

    auto* box = dynamic_cast<tarvoui::ImageBox*>(object(""));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParent(), root);
    EXPECT_EQ(box->getZOrder(), 10000);
    EXPECT_EQ(box->getColor().a, 255);
    ASSERT_NE(box->getImage(), nullptr);
    EXPECT_EQ(box->getImage()->getName(), "0x0000007F");
    // The cast gives null for a missing object and for one of another class, so each of these
    // checks covers both. They also guard the getWidth() call below.
    ASSERT_NE(dynamic_cast<tarvoui::Container*>(object("/log_container")), nullptr);
    ASSERT_NE(dynamic_cast<tarvoui::ScrollArea*>(object("/log_scrollarea")), nullptr);
    ASSERT_NE(dynamic_cast<tarvoui::ScrollBarV*>(object("/log_scrollbar")), nullptr);
    const float cw = object("/log_container")->getWidth();
    const float ch = 0.49f * H - ih;

    // With H = 1000 and a scale of 1, ih is 40 and ch is 450: the log spans 5 to 455 and the input
    // row 460 to 500. Across, the input ends at 0.845 W and the button runs from 0.85 W to 0.995
    // W, which leaves gaps of 0.005 W.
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
    // This call only starts the animation: the panel object exists at once, but it reaches its
    // full height only as frames run.
    console->openConsole();
    tarvoui::Object* box = object("");
    ASSERT_NE(box, nullptr);
    consoleFrames(2);
    // Tab during the opening: the panel goes on opening.
    console->closeConsole();
    // The "/destructor" object marks a closing that was accepted. It is missing here because the
    // request came during the opening, and it is present after the later closeConsole().
    EXPECT_EQ(object("/destructor"), nullptr);
    console->openConsole();
    // The same object as before: a second request to open does not build another panel.
    EXPECT_EQ(object(""), box);
    consoleFrames(40);
    EXPECT_FLOAT_EQ(box->getHeight(), 0.5f * ui->getRootObject()->getHeight());

    console->closeConsole();
    ASSERT_NE(object("/destructor"), nullptr);
    // The console counts as open until the closing animation has ended: it still does after 10
    // frames and no longer does after 40.
    EXPECT_TRUE(console->isConsoleOpen());
    console->openConsole(); // still there while it closes
    console->closeConsole(); // already closing
    consoleFrames(10);
    EXPECT_TRUE(console->isConsoleOpen());
    consoleFrames(30);
    EXPECT_FALSE(console->isConsoleOpen());
    // The panel's objects go away with the closing, so pointers such as box must not be used from
    // here on.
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
    // The key goes straight to the input box, bypassing console->onKeyDown(); the key test below
    // checks that the open console lets 13 through.
    input()->onKeyDown(13);
    consoleFrames(2);
    EXPECT_EQ(lua("byReturn"), "1");

    input()->setText("byButton = 2");
    object("/ok")->triggerEvent(tarvoui::Event::Click, nullptr);
    consoleFrames(2);
    EXPECT_EQ(lua("byButton"), "2");
    EXPECT_EQ(input()->getText(), "");
}

// For onKeyDown() and onKeyUp(), true lets the key go on its way and false means that the console
// keeps it.
TEST_F(ConsolePanelTest, KeysPassOrStayWithTheConsole)
{
    const int passing[] = {8, 13, 16, 17, 35, 36, 39, 46, 162, 163};
    for (int key : passing)
        EXPECT_TRUE(DebugUI_Console::isPassThroughKey(key)) << key;
    // Zero, negative and very large codes must be answered too, with false, so the function cannot
    // assume a code within the keyboard's range.
    for (int key : {0, -1, 9, 37, 38, 40, 65, 112, 160, 161, 164, 1117, 1118, 70000})
        EXPECT_FALSE(DebugUI_Console::isPassThroughKey(key)) << key;

    // Closed: every key goes on its way.
    for (int key : {37, 65, 1117})
        EXPECT_TRUE(console->onKeyDown(key) && console->onKeyUp(key)) << key;
    openConsole();
    for (int key : passing)
        EXPECT_TRUE(console->onKeyDown(key) && console->onKeyUp(key)) << key;
    // isPassThroughKey() is false for 37, yet the open console lets it pass: that function alone
    // does not decide what the console keeps.
    EXPECT_TRUE(console->onKeyDown(37) && console->onKeyUp(37));
    // Any other key is the console's, codes beyond the keyboard's too.
    for (int key : {65, 32, 81, 255, 256, 1117, 70000, -5}) {
        // Press and release must agree, so that nothing behind the console sees one without the
        // other.
        EXPECT_FALSE(console->onKeyDown(key)) << key;
        EXPECT_FALSE(console->onKeyUp(key)) << key;
    }
    EXPECT_TRUE(console->isConsoleOpen());
}

} // namespace
