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
class Journal : public tarvo::KeyboardDelegate, public tarvo::MouseDelegate {
public:
    explicit Journal(tarvo::Window& window) : window(window) {}
    std::vector<std::string> lines;

    void onKeyDown(int key) override { lines.push_back("keydown " + std::to_string(key)); }
    void onKeyUp(int key) override { lines.push_back("keyup " + std::to_string(key)); }
    void onChar(unsigned int c) override { lines.push_back("char " + std::to_string(c)); }
    void onMouseDown(int button) override { mouse("down", button); }
    void onMouseUp(int button) override { mouse("up", button); }
    void onMouseMove() override { mouse("move", 0); }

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
    EXPECT_EQ(script.pointerX(), 3.5f);
}

TEST(InputScript, RefusesLinesItCannotReadNamingTheLine)
{
    const char* const bad[] = {
        "wiggle 1 2", "move 1", "move 1 2 3", "move 1 2 right", "click 1 2 right", "down x 2", "down 1 2 middle",
        "key", "key 0", "key 70000", "key 13 14", "frame 0", "frame -1", "frame 1 2", "text",
        "keydown", "keydown x", "keyup 0", "keyup 13 14", "shot", "shot ",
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
