// The event list of the programs' test hook: which lines it reads, and which input reaches the
// window's delegates in which frame.
#include "demowindow.h"
#include "inputscript.h"
#include "tarvoui/testing/headlesswindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorn_tools::InputScript;

// Writes every delegate call as text, with the window's pointer for mouse calls.
class Journal : public tarvo::KeyboardDelegate,
                public tarvo::MouseDelegate,
                public tarvo::TouchDelegate,
                public tarvo::SystemDelegate {
public:
    explicit Journal(tarvo::Window& window) : window(window) {}
    std::vector<std::string> lines;

    void onKeyDown(int key) override { lines.push_back("keydown " + std::to_string(key)); }
    void onKeyUp(int key) override { lines.push_back("keyup " + std::to_string(key)); }
    void onChar(unsigned int c) override { lines.push_back("char " + std::to_string(c)); }
    void onMouseDown(int button) override { mouse("down", button); }
    void onMouseUp(int button) override { mouse("up", button); }
    void onMouseMove() override { mouse("move", 0); }
    void onMouseCancel(int button) override { mouse("cancel", button); }
    void onMouseScroll(float x, float y) override
    {
        lines.push_back("scroll " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void onTouch(const yarray<vtypes::Vector2>& touches) override
    {
        std::string line = "touch";
        for (const vtypes::Vector2& p : touches)
            line += " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
        lines.push_back(line);
    }
    void onWindowFocusChanged(bool focused) override { lines.push_back("focus " + std::to_string(focused)); }
    void onInputModeChanged(tarvo::InputMode mode) override { lines.push_back("mode " + std::to_string(mode)); }

private:
    void mouse(const char* what, int button)
    {
        const vtypes::Vector2 p = window.getCursorPosition();
        lines.push_back(std::string(what) + " " + std::to_string(button) + " at " + std::to_string(int(p.x)) + "," +
                        std::to_string(int(p.y)));
    }
    tarvo::Window& window;
};

} // namespace

TEST(InputScript, PlaysItsBatchesIntoTheFramesAfterThem)
{
    InputScript script;
    ystr error;
    ASSERT_TRUE(script.parse("# a comment\n\n  click 10 20\nkey 0x0D\r\ntext hé\nframe 2\nup 3.5 4 right\n", error))
        << error;
    tarvoui::testing::HeadlessWindow window;
    Journal journal(window);
    window.keyboardDelegate = &journal;
    window.mouseDelegate = &journal;

    // One frame: what was queued at the end of the frame before reaches the delegates now.
    std::vector<std::vector<std::string>> frames;
    for (int frame = 0; frame < 6; ++frame) {
        journal.lines.clear();
        window.pumpEvents();
        frames.push_back(journal.lines);
        script.feed(window);
    }
    const std::vector<std::vector<std::string>> expected = {
        {},
        {"move 0 at 10,20", "down 1 at 10,20"},
        {"keydown 13", "keyup 13", "char 104", "char 233", "up 1 at 10,20"},
        {},
        {"up 2 at 3,4"},
        {},
    };
    EXPECT_EQ(frames, expected);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.firstLeft(), nullptr);
}

TEST(InputScript, WheelSecondButtonTouchAndFocusReachTheirDelegates)
{
    InputScript script;
    ystr error;
    ASSERT_TRUE(script.parse("wheel 0 -2\nclick 5 6 right\nframe\ntouch down 10 20\ntouch down 30 40\nframe\n"
                             "touch move 12 22 0\nframe\ntouch up 12 22 0\ntouch up 30 40 0\nmove 1 1\nfocus off\n"
                             "frame\nfocus off\nfocus on\n",
                             error))
        << error;
    tarvoui::testing::HeadlessWindow window;
    Journal journal(window);
    window.mouseDelegate = &journal;
    window.touchDelegate = &journal;
    window.systemDelegate = &journal;

    // What a frame dispatches, then what its batch tells the window at once (the input mode, the focus).
    std::vector<std::vector<std::string>> frames;
    for (int frame = 0; frame < 6; ++frame) {
        journal.lines.clear();
        window.pumpEvents();
        script.feed(window);
        frames.push_back(journal.lines);
    }
    const std::vector<std::vector<std::string>> expected = {
        {},
        {"scroll 0,-2", "move 0 at 5,6", "down 2 at 5,6"},
        // The first finger of a gesture switches to touch input.
        {"up 2 at 5,6", "mode 1"},
        // One finger stands for the mouse until the second comes; the set reaches the touch delegate.
        {"down 1 at 10,20", "cancel 1 at 10,20", "touch 10,20 30,40"},
        // A pointer line switches back to the mouse.
        {"touch 12,22 30,40", "mode 0", "focus 0"},
        // A second "focus off" is no change; only the frame's last touch set is dispatched.
        {"move 0 at 1,1", "touch", "focus 1"},
    };
    EXPECT_EQ(frames, expected);
    EXPECT_TRUE(script.finished());
    // The pointer stays where the last pointer record put it.
    window.pumpEvents();
    EXPECT_EQ(window.getCursorPosition(), vtypes::Vector2(1, 1));
}

TEST(InputScript, TellsTheFirstLineLeftLeavingOutTrailingWaits)
{
    InputScript script;
    ystr error;
    ASSERT_TRUE(script.parse("frame 2\n# a comment\nclick 1 2\nframe\nframe 9\n", error)) << error;
    tarvoui::testing::HeadlessWindow window;
    ASSERT_NE(script.firstLeft(), nullptr);
    EXPECT_EQ(script.firstLeft()->line, 3);
    EXPECT_EQ(script.lineText(3), "click 1 2");
    for (int frame = 0; frame < 3; ++frame)
        script.feed(window);
    // The down is queued; its release is still to come.
    ASSERT_NE(script.firstLeft(), nullptr);
    EXPECT_EQ(script.firstLeft()->kind, InputScript::Step::Up);
    script.feed(window);
    EXPECT_FALSE(script.finished());
    EXPECT_EQ(script.firstLeft(), nullptr) << "only a trailing wait is left";
}

TEST(InputScript, RefusesLinesItCannotReadNamingTheLine)
{
    const char* const bad[] = {
        "wiggle 1 2", "move 1", "move 1 2 3", "move 1 2 right", "click 1 2 left", "down x 2", "down 1 2 middle",
        "key", "key 0", "key 70000", "key 13 14", "frame 0", "frame -1", "frame 1 2", "text",
        "keydown", "keydown x", "keyup 0", "keyup 13 14", "shot", "shot ", "wheel 1", "wheel x 1", "wheel 1 2 3",
        "touch", "touch poke 1 2", "touch down 1 2 0", "touch move 1", "touch up 1 2 -1", "touch up 1 2 3 4",
        "focus", "focus maybe", "focus on off",
    };
    for (const char* line : bad) {
        InputScript script;
        ystr error;
        EXPECT_FALSE(script.parse(ystr("move 1 2\n") + line + "\n", error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_TRUE(script.getSteps().empty()) << line;
    }
}

TEST(InputScript, HoldsKeysAcrossFramesAndSavesShotsBetweenThem)
{
    InputScript script;
    ystr error;
    ASSERT_TRUE(script.parse("keydown 17\nframe\nkey 65\nshot my shot.png\nframe\nkeyup 0x11\n", error)) << error;
    // A relative screenshot name is taken from the folder the program started in.
    ASSERT_EQ(script.getSteps()[3].kind, InputScript::Step::Shot);
    EXPECT_EQ(script.getSteps()[3].text, vorn_tools::absolutePath("my shot.png"));

    tarvoui::testing::HeadlessWindow window;
    Journal journal(window);
    window.keyboardDelegate = &journal;
    std::vector<std::vector<std::string>> frames;
    std::vector<bool> fed;
    for (int frame = 0; frame < 4; ++frame) {
        journal.lines.clear();
        window.pumpEvents();
        frames.push_back(journal.lines);
        // Without a render system the shot cannot be taken: the batch that holds it reports that.
        fed.push_back(script.feed(window));
    }
    const std::vector<std::vector<std::string>> expected = {
        {}, {"keydown 17"}, {"keydown 65", "keyup 65"}, {"keyup 17"},
    };
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(fed, (std::vector<bool>{true, false, true, true}));
}
