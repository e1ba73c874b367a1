#pragma once
// The engine booted headless on the shared test game: a window without a screen and the recording
// render system installed as tarvo's singletons, a fixed machine in tarvo's system information,
// message boxes answered and recorded, the per-user data folder in a temporary folder, and the
// application's hooks (load the configuration, start the engine; stop it) run by the test.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <recordingrendersystem.h>
#include <tarvo/messagebox.h>
#include <tarvo/systeminfo.h>
#include <tarvo/tarvo.h>
#include <tarvo/window.h>
#include <tarvoui/testing/headlesswindow.h>
#include <vorn/core/Config.h>
#include <vorn/core/Vars.h>
#include <vorn/engine/Engine.h>
#include <vorn/engine/EngineState.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/luatesting.h>
#include <yktypes/testing/logcapture.h>
#include <yktypes/testing/tempdir.h>

namespace vorn::testing {

// The per-user data folder of the process: XDG_DATA_HOME points into a temporary folder made on first
// use (the engine names the folder once per process).
inline const std::string& userDataHome()
{
    static yktypes::testing::TempDir home;
    static const bool set = (setenv("XDG_DATA_HOME", home.path.c_str(), 1), true);
    (void)set;
    return home.path;
}

// Names the per-user data folder of the process after the test game ("Belmir Games/Test Game/") and
// leaves the configuration map empty.
inline void nameUserFolder()
{
    userDataHome();
    cfgMap().clear();
    cfgMap()["title"] = "Test Game";
    getUserFolder();
    cfgMap().clear();
}

// The machine every engine test runs on.
inline tarvo::SystemInfo testMachine()
{
    tarvo::SystemInfo info;
    info.name = "Linux";
    info.cpuArch = "x86_64";
    info.cpuBits = 64;
    info.osVersion = 6.1f;
    info.cpuCores = 4;
    info.ram = 2048;
    info.displayResolution = vtypes::Vector2(1920.0f, 1080.0f);
    info.displayDpi = 96.0f;
    info.locale = "en";
    info.localeVariant = "US";
    return info;
}

struct Box {
    std::string title;
    std::string text;
};

// One pointer record through the window's queue, which moves its cursor first.
inline void mouse(int type, float x, float y, int button = 0)
{
    tarvo::window->enqueueMouseEvent(type, x, y, button);
    tarvo::window->pumpEvents();
}

// The surroundings of one engine run. The window and render system are owned by tarvo once
// installed: the engine's teardown deletes them.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each run starts from an engine state of its own.
        destroyEngineState();
        nameUserFolder();
        // Every run is the game's first on this machine.
        std::remove(userCfgPath().c_str());
        tarvo::systemInfo = testMachine();
        window = new tarvoui::testing::HeadlessWindow();
        renderSystem = new recording::RecordingRenderSystem();
        tarvo::window = window;
        tarvo::renderSystem = renderSystem;
        previousPresenter = tarvo::setMessageBoxPresenter([this](const tarvo::MessageBoxRequest& request) {
            boxes.push_back(Box{request.title, request.text});
            return int(tarvo::MessageBoxButton::OK);
        });
    }
    void TearDown() override
    {
        if (started)
            stop();
        // A test that never started the engine still owns the window and the render system.
        tarvo::destroy();
        tarvo::setMessageBoxPresenter(previousPresenter);
        // Teardown destroyed the state of a run; one that never started leaves none behind either.
        destroyEngineState();
    }

    // The application's init hook on the game folder; `configure` may change the loaded configuration
    // before the engine starts.
    void start(const std::function<void()>& configure = nullptr, const std::string& game = "game")
    {
        folder.reset(new yktypes::testing::WorkingDir(fixturePath(game)));
        ASSERT_TRUE(loadCfg(true));
        if (configure)
            configure();
        systemInit();
        started = true;
        // In debug mode the overlay gives the log's one listener to its console; the test's capture
        // takes it back.
        log.install();
    }
    // The application's destroy hook.
    void stop()
    {
        systemDestroy();
        started = false;
        window = nullptr;
        renderSystem = nullptr;
    }
    // Frames as the window's main loop runs them.
    void frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(tarvo::window->updateDelegate->onUpdate(dt));
    }
    // The pointer moved to a point; pressed there with the left button a frame later; let go.
    void moveTo(float x, float y) { mouse(tarvo::MouseEvent::Move, x, y, 0); }
    void press(float x, float y)
    {
        moveTo(x, y);
        frames(1);
        mouse(tarvo::MouseEvent::Down, x, y, 1);
    }
    void release(float x, float y) { mouse(tarvo::MouseEvent::Up, x, y, 1); }
    // The game's `trace` list of hook calls.
    std::vector<std::string> trace()
    {
        yarray<ystr> values;
        LuaInterface::executeWithResults("return table.concat(trace, '|')", "", values, "");
        std::vector<std::string> calls;
        if (values.empty() || values[0].empty())
            return calls;
        for (const ystr& call : values[0].split("|"))
            calls.push_back(call);
        return calls;
    }
    // The player's copy of the configuration.
    std::string userCfgPath() const { return userDataHome() + "/Belmir Games/Test Game/vorn.cfg"; }

    yktypes::testing::LogCapture log;
    std::unique_ptr<yktypes::testing::WorkingDir> folder;
    tarvoui::testing::HeadlessWindow* window = nullptr;
    recording::RecordingRenderSystem* renderSystem = nullptr;
    std::vector<Box> boxes;
    bool started = false;

private:
    tarvo::MessageBoxPresenter previousPresenter;
};

} // namespace vorn::testing
