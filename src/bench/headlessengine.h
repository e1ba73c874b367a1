// A headless engine for the benchmarks that run frames: the recording render system on a headless
// window, Lua, the state variables and the framework. The game folder and the UI root are the
// benchmark's own.
#pragma once

#include <fstream>
#include <string>

#include <recordingrendersystem.h>
#include <tarvo/systeminfo.h>
#include <tarvo/tarvo.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/testing/headlesswindow.h>
#include <vorn/core/Engine.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/engine/EngineState.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/ui/UI.h>
#include <yktypes/path.h>

namespace benchengine {

inline void writeFile(const std::string& path, const std::string& text)
{
    yktypes::Dir::create(yktypes::Dir::baseDir(path));
    std::ofstream(path, std::ios::binary) << text;
}

// Starts everything below the UI root, in the working folder, and installs the developer overlay as
// start-up does; returns the render system.
inline recording::RecordingRenderSystem* start()
{
    tarvo::systemInfo.cpuCores = 4;
    tarvo::systemInfo.ram = 2048;
    tarvo::systemInfo.displayDpi = 96.0f;
    tarvo::window = new tarvoui::testing::HeadlessWindow();
    auto* renderSystem = new recording::RecordingRenderSystem();
    tarvo::renderSystem = renderSystem;
    vorn::destroyEngineState();
    vorn::initLua();
    vorn::createSystemVariables();
    tarvoui::init();
    setDeveloperOverlayFactory(&vorn::DebugUI::create);
    return renderSystem;
}

// Deletes the UI root, stops what start started and ends with the engine's state.
inline void stop()
{
    delete vorn::ui();
    tarvoui::destroy();
    tarvo::destroy();
    vorn::destroyEngineState();
}

} // namespace benchengine
