#pragma once
// The engine booted headless in debug mode, for the developer overlay's tests: keys and pointer
// buttons go in through the window's delegates as the platform sends them.

#include <tarvo/delegates.h>
#include <tarvo/window.h>
#include <tarvoui/dataset.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Config.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/UI.h>

namespace vorn::testing {

// Key codes as the window sends them: the overlay's own names.
using namespace vorn::debugkeys;

// Keys as the window hands them to its delegate.
inline void keyDown(int key)
{
    tarvo::window->keyboardDelegate->onKeyDown(key);
}
inline void keyUp(int key)
{
    tarvo::window->keyboardDelegate->onKeyUp(key);
}
inline void tap(int key)
{
    keyDown(key);
    keyUp(key);
}

inline void moveMouse(float x, float y)
{
    mouse(tarvo::MouseEvent::Move, x, y);
}

inline DebugUI& overlay()
{
    return *getDebugUI();
}
inline Chapter& uiChapter()
{
    return *ui()->getDataset();
}
inline tarvoui::Object* uiObject(const char* name)
{
    return uiChapter().tryGetObject(name);
}

class DebugTest : public EngineTest {
protected:
    // Starts the test game in debug mode; `configure` may change the configuration further.
    void startDebug(const std::function<void()>& configure = nullptr)
    {
        start([&] {
            cfgMap()["debug_mode"] = "1";
            if (configure)
                configure();
        });
    }
};

// The test game in debug mode with the panel's font made, for the panel's tabs and lists.
class DebugPanelTest : public DebugTest {
protected:
    void SetUp() override
    {
        DebugTest::SetUp();
        startDebug();
        createDebugFont();
    }
};

} // namespace vorn::testing
