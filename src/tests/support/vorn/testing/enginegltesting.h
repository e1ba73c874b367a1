#pragma once
// The engine's UI root on OpenGL for screenshot tests: an empty game folder (an empty "ui" dataset)
// as the working folder, Lua with the state variables, the fonts, the UI framework and the UI root,
// over the framework's OpenGL window and render system.

#include <fstream>
#include <memory>

#include "gltesting.h"
#include <merok/renderer.h>
#include <merokttf/merokttf.h>
#include <tarvo/systeminfo.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Vars.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/engine/EngineState.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/ui/UI.h>
#include <yktypes/path.h>
#include <yktypes/testing/tempdir.h>

namespace vorn::testing {

class EngineGlTest : public tarvoui::testing::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // Each test starts from an engine state of its own.
        destroyEngineState();
        yktypes::Dir::create(game / "data/ui");
        std::ofstream(game / "data/ui/ui.dts") << "<Dataset/>\n";
        prepareGame();
        folder.reset(new yktypes::testing::WorkingDir(game.path));
        tarvo::systemInfo.displayDpi = 96.0f;
        initLua();
        createSystemVariables();
        merok::init();
        merokttf::init();
        tarvoui::init();
        // The overlay start-up installs.
        setDeveloperOverlayFactory(&DebugUI::create);
        new UI();
        ui()->init();
    }
    void TearDown() override
    {
        delete ui();
        tarvoui::destroy();
        merokttf::destroy();
        merok::destroy();
        // The interpreter goes with the state.
        destroyEngineState();
    }
    // Writes what the test's game needs besides the interface, before the engine starts.
    virtual void prepareGame() {}

    yktypes::testing::TempDir game;
    std::unique_ptr<yktypes::testing::WorkingDir> folder;
};

} // namespace vorn::testing
