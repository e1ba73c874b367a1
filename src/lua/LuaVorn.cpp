// The script namespace vorn, and the creator of delayed calls it shares with the scene namespace.

#include <memory>

#include <tarvo/valuetext.h>
#include <tarvo/window.h>
#include <tarvoui/dataset.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Engine.h>
#include <vorn/core/LuaCallbackEvent.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/lua/BindingsState.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/ui/UI.h>
#include <yktypes/log.h>
namespace vorn {
namespace {
namespace luavorn {

// Every argument's printable form, one log line each.
int log(lua_State* L)
{
    const int count = lua_gettop(L);
    // Lua stack indices start at 1, so the loop runs up to and including count; a call without
    // arguments logs nothing.
    for (int i = 1; i <= count; ++i)
        yktypes::Log::write("scripting", LuaInterface::valueToString(L, i), 4);
    return 0;
}

// Stops the main loop; the frame ends normally and the program shuts down through teardown.
int endProgram(lua_State*)
{
    // Without a window there is no loop to stop, and the call does nothing.
    if (tarvo::window)
        tarvo::window->stopMainLoop();
    return 0;
}

int getCursorPos(lua_State* L)
{
    const vtypes::Vector2 position = getSceneCursorPosition();
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    return 2;
}

int getLocalization(lua_State* L)
{
    return LuaInterface::pushString(L, tarvoui::getLocalization());
}

int setLocalizationFunction(lua_State* L)
{
    setLocalization(LuaInterface::toString(L, 1));
    return 0;
}

int isPaused(lua_State* L)
{
    lua_pushboolean(L, session().paused);
    return 1;
}

int pause(lua_State*)
{
    // The flag is tested first, so setSessionPaused runs only on a real change. Pauses don't nest:
    // after two calls of pause, one unpause resumes the game.
    if (!session().paused)
        setSessionPaused(true);
    return 0;
}

int unpause(lua_State*)
{
    if (session().paused)
        setSessionPaused(false);
    return 0;
}

int delayedCallFunction(lua_State* L)
{
    // False hangs the call under the UI's root object instead of the active scene's, and text code
    // then gets no scene as its environment.
    return LuaInterface::delayedCall(L, false);
}

int showLoadingScreen(lua_State* L)
{
    const ystr name = lua_gettop(L) >= 1 ? ystr(LuaInterface::toString(L, 1)) : ystr();
    if (ui())
        ui()->showGameLoadingScreen(name, 1.0f, true);
    // Kept even when there is no UI, because updateLoadingScreen takes only a progress value and
    // passes this name along with it.
    bindingsState().loadingScreenName = name;
    return 0;
}

int updateLoadingScreen(lua_State* L)
{
    if (ui())
        ui()->showGameLoadingScreen(bindingsState().loadingScreenName, lua_tonumber(L, 1), false);
    return 0;
}

int isDebugModeEnabled(lua_State* L)
{
    // Without a UI the answer is false; no error is raised, unlike in the ui namespace's
    // functions, which go through getUI.
    lua_pushboolean(L, ui() && ui()->isDebugMode());
    return 1;
}

int isDeveloperModeEnabled(lua_State* L)
{
    lua_pushboolean(L, ui() && ui()->isDeveloperMode());
    return 1;
}

} // namespace luavorn
} // namespace

// Turns the stack (code or function, delay, further values) into a DelayedCall object with a
// "callback" event, attached under the scene's or the UI's root object. The arguments are consumed
// first, then the parent is looked up, and the event is registered last, once the object is in
// place.
int LuaInterface::delayedCall(lua_State* L, bool inScene)
{
    const int type = lua_gettop(L) >= 1 ? lua_type(L, 1) : LUA_TNONE;
    // lua_isnumber also accepts text that reads as a number, so a delay of "0.5" passes. The count
    // is tested before index 2 is looked at.
    if ((type != LUA_TFUNCTION && type != LUA_TSTRING && type != LUA_TNUMBER) || lua_gettop(L) < 2 ||
        !lua_isnumber(L, 2))
        raiseError(L, "error calling delayedCall(), must be called with either a string or a function argument, "
                      "folowed by a float delay");
    const float delay = float(lua_tonumber(L, 2));
    // The code's text, or the function's references (owned by its event until the call takes it over),
    // before the root is looked up: each allocates, and game code run there (a finalizer) may destroy
    // objects.
    ystr code;
    std::unique_ptr<LuaFunctionCallbackEvent> functionEvent;
    if (type != LUA_TFUNCTION) {
        code = toString(L, 1);
    } else {
        yarray<int> arguments;
        // luaL_ref pops the top value, so the arguments come off last first, and inserting at the
        // front restores their order. For (f, 2, "a", "b") the reference of "b" is taken first,
        // then that of "a" goes before it. The loop stops with the function and the delay left.
        while (lua_gettop(L) > 2)
            arguments.insert(arguments.begin(), luaL_ref(L, LUA_REGISTRYINDEX));
        // Drops the delay, already read above, so that the function is on top for luaL_ref.
        lua_pop(L, 1);
        functionEvent.reset(new LuaFunctionCallbackEvent(luaL_ref(L, LUA_REGISTRYINDEX), arguments));
    }
    Scene* scene = inScene ? activeScene() : nullptr;
    tarvoui::Object* parent = nullptr;
    if (inScene) {
        parent = scene ? scene->getRootObject() : nullptr;
        if (!parent)
            raiseError(L, "Unable to execute scene.delayedCall, scene root object is NULL.");
    } else if (ui()) {
        parent = ui()->getRootObject();
    }
    // Without a UI the parent is null here for a call from outside a scene, so that case ends in
    // the exception below too.
    tarvoui::Dataset* dataset = parent ? parent->getDataset() : nullptr;
    if (!dataset)
        throw yktypes::exception("delayedCall: no parent object in a dataset to hang the call under", __FILE__,
                                 __LINE__);

    auto* call = static_cast<DelayedCall*>(
        DelayedCall::create(tarvo::generateName("DelayedCall"), vtypes::Rectangle(0.0f, 0.0f, 1.0f, 1.0f)));
    call->setDelay(delay);
    call->setEnabled(true);
    try {
        dataset->registerObjects(call);
        parent->attachChild(call);
    } catch (...) {
        // Who frees the object depends on how far the set-up got: once it has a dataset, the
        // dataset must destroy it, otherwise it is still owned here and deleted directly.
        if (call->getDataset())
            call->getDataset()->destroyObjects(call);
        else
            delete call;
        throw;
    }

    if (functionEvent) {
        // release() hands the event to the call, so the unique_ptr no longer deletes it. Only this
        // form carries the further values; with text code they are ignored.
        call->registerEvent("callback", functionEvent.release());
        return 0;
    }
    // Text code runs with the scene as its environment only if the call was made for a scene and
    // its object's dataset is not "ui"; otherwise the environment is null.
    Scene* environment = call->getDataset() && call->getDataset()->getName() == "ui" ? nullptr : scene;
    call->registerEvent("callback", new LuaCallbackEvent(code, environment));
    return 0;
}

namespace {
namespace luavorn {

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"vorn.log", log, anyArguments("..."), "writes each value as a log line"},
    {"vorn.endProgram", endProgram, noArguments(), "ends the program"},
    {"vorn.getCursorPos", getCursorPos, noArguments(), "the cursor position"},
    {"vorn.getLocalization", getLocalization, noArguments(), "the localization's name"},
    {"vorn.setLocalization", setLocalizationFunction, arguments(1, "s", "localization"), "switches the localization"},
    {"vorn.isPaused", isPaused, noArguments(), "whether the game is paused"},
    {"vorn.pause", pause, noArguments(), "pauses the game"},
    {"vorn.unpause", unpause, noArguments(), "resumes the game"},
    {"vorn.delayedCall", delayedCallFunction, anyArguments("code or function, delay s, ..."),
     "runs code, or calls a function with the further values, after a delay"},
    {"vorn.showLoadingScreen", showLoadingScreen, argumentRange(0, 1, "s", "name"), "shows the loading screen"},
    {"vorn.updateLoadingScreen", updateLoadingScreen, arguments(1, "n", "progress 0-1"),
     "sets the loading screen's progress; 1 finishes it"},
    {"vorn.isDebugModeEnabled", isDebugModeEnabled, noArguments(), "whether debug mode is on"},
    {"vorn.isDeveloperModeEnabled", isDeveloperModeEnabled, noArguments(), "whether developer mode is on"},
};

} // namespace luavorn
} // namespace

void LuaInterface::registerVornFunctions()
{
    registerFunctions(luavorn::scriptFunctions);
    // Must follow the registration: the assignment needs the global table vorn to exist.
    execute(luaState(), "vorn.version = " + stringLiteral(getEngineVersion()), "", "");
}

} // namespace vorn
