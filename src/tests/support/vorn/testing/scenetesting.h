#pragma once
// The engine booted on the test game for scene tests: the interface hooks that scene switches and
// loads call are recorded in the game's `trace` list next to the scene hooks the fixture scenes
// record (data/lib/scenes.lua), and helpers switch scenes and run frames until a load is over.

#include <functional>
#include <string>
#include <vector>

#include <tarvoui/container.h>
#include <tarvoui/event.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Engine.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Transitions.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/UI.h>

namespace vorn::testing {

// The interface hooks of scene switches, loads and resets.
inline const char* const kSceneUiHooks[] = {
    "OnSceneChanging", "OnSceneChanged", "OnSceneActivating", "OnSceneActivated", "OnSceneTransitionBegan",
    "OnSceneTransitionEnded", "OnBeginInGameLoading", "OnFinishInGameLoading", "OnBeginLoading", "OnFinishLoading",
    "OnUpdateLoading", "OnSceneResetting", "OnSceneReset",
};

// An object of the interface tree that writes the notifications "SceneChanging" and "SceneChanged"
// into the trace.
class NotificationRecorder : public tarvoui::Object {
public:
    NotificationRecorder() : tarvoui::Object("notification_recorder", vtypes::Rectangle(0, 0, 1, 1)) {}
    void notifyEvent(const ystr& type, tarvoui::EventInfo* args) override
    {
        if (type == "SceneChanging" || type == "SceneChanged")
            LuaInterface::execute(luaState(), "table.insert(trace, " + LuaInterface::stringLiteral(type) + ")", "", "");
        tarvoui::Object::notifyEvent(type, args);
    }
};

class SceneTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        start(configure());
        // The frame hook would fill the trace.
        LuaInterface::execute(luaState(), "ui.update = nil; trace = {}", "", "");
    }
    // What the test changes in the configuration before the engine starts.
    virtual std::function<void()> configure() { return nullptr; }

    // Records every interface hook of kSceneUiHooks, or the ones named.
    void recordUiHooks(const std::vector<std::string>& names = {})
    {
        std::string list;
        for (const char* name : kSceneUiHooks)
            if (names.empty() || std::find(names.begin(), names.end(), name) != names.end())
                list += "'" + std::string(name) + "',";
        LuaInterface::execute(luaState(),
                              "for _, name in ipairs({" + list +
                                  "}) do ui[name] = function(...) local a = {} for i = 1, select('#', ...) do "
                                  "a[#a + 1] = tostring((select(i, ...))) end table.insert(trace, name .. '(' .. "
                                  "table.concat(a, ',') .. ')') end end",
                              "", "");
    }
    void clearTrace() { LuaInterface::execute(luaState(), "trace = {}", "", ""); }
    // Frames until no load is running (at most `limit`); false when the load did not end.
    bool finishLoading(int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            if (!ui()->isLoading())
                return true;
            frames(1);
        }
        return !ui()->isLoading();
    }
    // Continue on the error screen, then frames until the way back (a fade and its load) is over; false
    // when the load did not end.
    bool continueAfterTheError()
    {
        ui()->onErrorContinueClicked(nullptr);
        frames(2);
        const bool loaded = finishLoading();
        frames(2);
        return loaded;
    }
    // The switch request, then frames until its load is over.
    void switchTo(const ystr& name, const ystr& effect = "", float time = 0.0f)
    {
        switchScene(name, effect, time, "");
        ASSERT_TRUE(finishLoading());
    }
    std::string lua(const std::string& expression)
    {
        yarray<ystr> values;
        LuaInterface::executeWithResults("return tostring(" + expression + ")", "", values, "");
        return values.empty() ? "" : values[0];
    }
};

// A scene of the test whose script is given, and whose tree the test may fill while it activates.
// It picks no default background (the chapter has no image of its name).
class ScriptedScene : public Scene {
public:
    ScriptedScene(Chapter* chapter, const ystr& name, const ystr& text) : Scene(chapter, name, name + ".scene")
    {
        script = text;
    }
    ystr getScript() override
    {
        if (fill && rootObject)
            fill(rootObject);
        return Scene::getScript();
    }
    void onActivate() override
    {
        skipDefaultBackground = true;
        Scene::onActivate();
    }
    std::function<void(tarvoui::ImageBox*)> fill;
};

// switchAtOnce(name): a switch to the full name done at once by the immediate transition, past the
// session's queue, as engine code switching inside a script's call would do it; its engine error
// becomes a Lua error. For the callers of hooks that re-check what they hold after the call.
inline int switchAtOnce(lua_State* L)
{
    const ystr name = luaL_checkstring(L, 1);
    ystr failure;
    try {
        transitions()["none"]->start(name, 0.0f, "");
    } catch (const yktypes::exception& e) {
        failure = e.getMessage();
    }
    if (!failure.empty())
        return luaL_error(L, "%s", failure.c_str());
    return 0;
}

// takeRetained(name): the retained object of the active scene, attached to its root again.
inline int takeRetained(lua_State* L)
{
    tarvoui::Object* object = takeRetainedSceneObject(luaL_checkstring(L, 1));
    if (object)
        activeScene()->getRootObject()->attachChild(object);
    lua_pushboolean(L, object != nullptr);
    return 1;
}

inline tarvoui::ImageBox* addBox(tarvoui::Object* parent, const ystr& name)
{
    auto* box = new tarvoui::ImageBox(name, vtypes::Rectangle(0, 0, 4, 4));
    parent->attachAndRegisterChild(box);
    return box;
}

class SceneBehaviourTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        lua_register(luaState(), "takeRetained", takeRetained);
        ch1 = getChapter("ch1");
        ch1->load();
    }
    // Every pointer hook of the active scene once.
    void everyPointerHook()
    {
        activeScene()->onPointerPressed();
        activeScene()->onAltPointerPressed(2);
        activeScene()->onAltPointerReleased(2);
        activeScene()->onPointerReleased();
        activeScene()->onPointerCanceled(1);
        activeScene()->onPointerMoved(1, 2);
    }
    ScriptedScene* addScene(const ystr& name, const ystr& script)
    {
        auto* scene = new ScriptedScene(ch1, name, script);
        ch1->registerScene(scene);
        return scene;
    }
    Chapter* ch1 = nullptr;
};

} // namespace vorn::testing
