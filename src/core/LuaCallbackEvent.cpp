#include <vorn/core/LuaCallbackEvent.h>

#include <lauxlib.h>

#include <tarvoui/object.h>
#include <vorn/core/ErrorLine.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/ScriptHost.h>
#include <yktypes/log.h>

namespace vorn {

namespace LuaInterface {

namespace {

// A failure of the callback machinery itself: on the error screen when there is one, else logged.
void report(const ystr& message)
{
    if (scriptHost())
        scriptHost()->showError(message);
    else
        yktypes::Log::write("vorn", "ERROR: " + message, 4);
}

void runGlobally(const ystr& code)
{
    if (scriptHost()) {
        scriptHost()->runLua(code);
        return;
    }
    try {
        execute(luaState(), code, "", "");
    } catch (const yktypes::exception& e) {
        report(e.getMessage());
    }
}

} // namespace

void LuaCallbackEvent::execute(tarvoui::EventInfo* info)
{
    try {
        if (onStart && !onStart())
            return;
        ystr text = code;
        if (info && info->object && text.find("%s") != ystr::npos) {
            // The name as a literal: quotes, backslashes and line breaks in it cannot change the code.
            ystr name = stringLiteral(info->object->getName());
            name.front() = '"';
            name.back() = '"';
            text = text.replace("%s", name);
        }
        if (scene)
            scene->runScript(text, true);
        else
            runGlobally(text);
    } catch (const yktypes::exception& e) {
        report(e.getMessage());
    }
}

LuaFunctionCallbackEvent::~LuaFunctionCallbackEvent()
{
    if (!luaState())
        return;
    // Negative references (nil, none) are no registry entries: luaL_unref skips them.
    luaL_unref(luaState(), LUA_REGISTRYINDEX, functionRef);
    for (int reference : argumentRefs)
        luaL_unref(luaState(), LUA_REGISTRYINDEX, reference);
}

void LuaFunctionCallbackEvent::execute(tarvoui::EventInfo*)
{
    // The event lives until it has run (tarvoui::Event::run keeps it, released meanwhile), so its
    // references stay across the game code run here.
    try {
        if (onStart && !onStart())
            return;
        if (!preCode.empty())
            runGlobally(preCode);
        const ystr extra = extraCode;
        if (lua_State* L = luaState()) {
            ystr failure;
            if (!callKeptFunction(L, functionRef, argumentRefs, failure))
                report(_LuaError(failure, "LuaFunctionCallbackEvent", __FILE__, gameErrorLine(84)).getMessage());
        }
        if (!extra.empty())
            runGlobally(extra);
        if (onFinish)
            onFinish();
    } catch (const yktypes::exception& e) {
        report(e.getMessage());
    }
}

} // namespace LuaInterface

} // namespace vorn
