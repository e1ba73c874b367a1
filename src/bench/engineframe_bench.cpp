// The frame of a scene full of engine objects and the cost of script callbacks.
// EngineFrame: the UI root's update and draw of a tree of image boxes with "Click", hidden objects
// and delayed calls that never fire, under a pausable object, against the framework's update and the
// root's draw of the same tree made of plain image boxes and objects. CallbackEvents: Lua text events
// with "%s" against Lua function events, fired on one object. BoxOverRootChildren: the UI's frame
// (update, pointer moves, draw) with a message box over 10,000 hidden children of the UI root against
// the same frame without the box: the engine's layers cost nothing per child of the root.

#include <fstream>
#include <memory>

#include <benchmark/benchmark.h>
#include "headlessengine.h"
#include <lualib.h>
#include <recordingrendersystem.h>
#include <tarvo/systeminfo.h>
#include <tarvo/tarvo.h>
#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/testing/headlesswindow.h>
#include <vorn/core/Engine.h>
#include <vorn/core/LuaCallbackEvent.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/objects/HiddenObject.h>
#include <vorn/objects/VornObject.h>
#include <vorn/ui/UI.h>
#include <yktypes/path.h>
#include <yktypes/testing/silencedstdout.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {
namespace engineframebench {

constexpr float kFrame = 1.0f / 60.0f;

using benchengine::writeFile;

// A headless engine on an empty game folder: Lua, the framework, the state variables and the UI root.
// The log writes on standard output, where the report goes: it is silenced while the game lives.
class FrameGame {
public:
    FrameGame()
    {
        writeFile(dir / "data/ui/ui.dts", "<Dataset/>\n");
        folder.reset(new yktypes::testing::WorkingDir(dir.path));
        renderSystem = benchengine::start();
        new UI();
        ui()->init();
    }
    ~FrameGame()
    {
        benchengine::stop();
    }
    FrameGame(const FrameGame&) = delete;
    FrameGame& operator=(const FrameGame&) = delete;

    // count objects in thirds: image boxes, hidden objects and delayed calls, under one parent;
    // engine objects (a pausable parent, "Click" bound, delays that never run out) or plain ones.
    void fill(int count, bool engine)
    {
        tarvoui::Object* parent = engine ? new PausableObject("pausable", vtypes::Rectangle(0, 0, 1024, 768))
                                         : new tarvoui::Object("pausable", vtypes::Rectangle(0, 0, 1024, 768));
        ui()->getRootObject()->attachAndRegisterChild(parent);
        for (int i = 0; i < count; ++i) {
            const vtypes::Rectangle rect(float(i % 100) * 10, float(i / 100) * 10, 8, 8);
            const ystr name = ystr::format("o%d", i);
            tarvoui::Object* object = nullptr;
            switch (i % 3) {
            case 0:
                if (engine) {
                    auto* box = new VornImageBox(name, rect);
                    box->registerEvent("Click", new LuaInterface::LuaCallbackEvent("", nullptr));
                    object = box;
                } else {
                    object = new tarvoui::ImageBox(name, rect);
                }
                break;
            case 1:
                object = engine ? static_cast<tarvoui::Object*>(new HiddenObject(name, rect))
                                : new tarvoui::ImageBox(name, rect);
                break;
            default:
                if (engine) {
                    auto* call = new DelayedCall(name, rect);
                    call->setDelay(-1.0f);
                    object = call;
                } else {
                    object = new tarvoui::Object(name, rect);
                }
            }
            parent->attachAndRegisterChild(object);
        }
    }

    yktypes::testing::SilencedStdout quiet;
    yktypes::testing::TempDir dir;
    std::unique_ptr<yktypes::testing::WorkingDir> folder;
    recording::RecordingRenderSystem* renderSystem = nullptr;
};

template <int Count>
void EngineFrame_ours(benchmark::State& state)
{
    FrameGame game;
    game.fill(Count, true);
    for (auto _ : state) {
        ui()->update(kFrame);
        ui()->draw();
        game.renderSystem->calls.clear();
    }
    state.counters["limit"] = 1.5;
}

template <int Count>
void EngineFrame_ref(benchmark::State& state)
{
    FrameGame game;
    game.fill(Count, false);
    for (auto _ : state) {
        tarvoui::update(kFrame);
        ui()->getRootObject()->draw();
        game.renderSystem->calls.clear();
    }
}

constexpr int kEvents = 10000;

void CallbackEvents_ours(benchmark::State& state)
{
    FrameGame game;
    tarvoui::ImageBox lever("lever", vtypes::Rectangle(0, 0, 10, 10));
    LuaInterface::execute(luaState(), "got = nil", "", "");
    LuaInterface::LuaCallbackEvent event("got = %s", nullptr);
    tarvoui::EventInfo info(&lever);
    for (auto _ : state)
        for (int i = 0; i < kEvents; ++i)
            event.execute(&info);
    state.counters["limit"] = 40;
}

void CallbackEvents_ref(benchmark::State& state)
{
    FrameGame game;
    tarvoui::ImageBox lever("lever", vtypes::Rectangle(0, 0, 10, 10));
    LuaInterface::execute(luaState(), "got = nil; function onLever(name) got = name end", "", "");
    lua_getglobal(luaState(), "onLever");
    const int function = luaL_ref(luaState(), LUA_REGISTRYINDEX);
    lua_pushstring(luaState(), "lever");
    const int argument = luaL_ref(luaState(), LUA_REGISTRYINDEX);
    {
        LuaInterface::LuaFunctionCallbackEvent event(function, yarray<int>{argument});
        tarvoui::EventInfo info(&lever);
        for (auto _ : state)
            for (int i = 0; i < kEvents; ++i)
                event.execute(&info);
    }
}

constexpr int kRootChildren = 10000;

// count hidden image boxes on the UI root, the game's screens each at its own z-order; a box shown over
// them when asked, faded in.
void fillRoot(int count, bool box)
{
    for (int i = 0; i < count; ++i) {
        auto* object = new tarvoui::ImageBox(ystr::format("screen%d", i), vtypes::Rectangle(0, 0, 1024, 768));
        object->setZOrder(i % 3 == 0 ? 100000 : i);
        object->setVisible(false);
        ui()->getRootObject()->attachAndRegisterChild(object);
    }
    if (box) {
        ui()->queueMessageBox("bench", {});
        for (int i = 0; i < 60; ++i)
            ui()->update(kFrame);
    }
}

// A frame as the window runs it: the update, 20 pointer moves, the draw.
void rootFrame(recording::RecordingRenderSystem& renderSystem, int frame)
{
    ui()->update(kFrame);
    for (int i = 0; i < 20; ++i) {
        const float x = float((frame + i) % 1024);
        tarvo::window->enqueueMouseEvent(tarvo::MouseEvent::Move, x, 384.0f, 0);
        tarvo::window->pumpEvents();
        ui()->onPointerMoved(x, 384.0f);
    }
    ui()->draw();
    renderSystem.calls.clear();
}

void BoxOverRootChildren_ours(benchmark::State& state)
{
    FrameGame game;
    fillRoot(kRootChildren, true);
    if (!ui()->isMessageBoxActive()) {
        state.SkipWithError("the box did not show");
        return;
    }
    int frame = 0;
    for (auto _ : state)
        rootFrame(*game.renderSystem, frame++);
    state.counters["limit"] = 1.1;
}

void BoxOverRootChildren_ref(benchmark::State& state)
{
    FrameGame game;
    fillRoot(kRootChildren, false);
    int frame = 0;
    for (auto _ : state)
        rootFrame(*game.renderSystem, frame++);
}

BENCHMARK_TEMPLATE(EngineFrame_ours, 1000)->Name("EngineFrame/1000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(EngineFrame_ref, 1000)->Name("EngineFrame/1000/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(EngineFrame_ours, 5000)->Name("EngineFrame/5000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(EngineFrame_ref, 5000)->Name("EngineFrame/5000/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(CallbackEvents_ours)->Name("CallbackEvents/10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CallbackEvents_ref)->Name("CallbackEvents/10000/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BoxOverRootChildren_ours)->Name("BoxOverRootChildren/10000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BoxOverRootChildren_ref)->Name("BoxOverRootChildren/10000/ref")->Unit(benchmark::kMicrosecond);

} // namespace engineframebench
} // namespace
