#pragma once
// The Lua console on the booted test game: a console of the test's own (the UI root's overlay may make
// another; the test's is the one it drives), its history file removed before the test, and helpers that
// type and submit a command and run the frames that bring its echo and results into the log.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <tarvoui/editbox.h>
#include <vorn/core/Engine.h>
#include <vorn/debug/DebugUIConsole.h>
#include <vorn/testing/scenetesting.h>

namespace vorn::testing {

class ConsoleTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        std::remove(historyPath().c_str());
        console = std::make_unique<DebugUI_Console>();
    }
    void TearDown() override
    {
        yktypes::Log::setCallback(nullptr);
        console.reset();
        std::remove(historyPath().c_str());
        SceneTest::TearDown();
    }

    static std::string historyPath() { return getUserFolder() + "console.txt"; }

    // Frames of the UI with the console's own update beside them, as the overlay runs it.
    void consoleFrames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i) {
            console->update(dt);
            frames(1, dt);
        }
    }
    // Opens the console and lets its opening animation end.
    void openConsole()
    {
        console->openConsole();
        ASSERT_TRUE(console->isConsoleOpen());
        consoleFrames(40);
    }
    tarvoui::EditBox* input()
    {
        return dynamic_cast<tarvoui::EditBox*>(ui()->getDataset()->tryGetObject("vorn_debug_console/input"));
    }
    // Types the text into the input box and submits it; the echo comes with the next update, the
    // results with the one after.
    void submit(const std::string& text)
    {
        tarvoui::EditBox* box = input();
        ASSERT_NE(box, nullptr);
        box->setText(text);
        console->onExecute(nullptr);
        console->update(0.0f);
        console->update(0.0f);
    }
    // The log lines from the index on.
    std::vector<std::string> logFrom(size_t index)
    {
        std::vector<std::string> lines;
        const yarray<ystr>& all = console->getLogLines();
        for (size_t i = index; i < all.size(); ++i)
            lines.push_back(all[int(i)]);
        return lines;
    }

    std::unique_ptr<DebugUI_Console> console;
};

} // namespace vorn::testing
