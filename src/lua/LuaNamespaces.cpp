// Creating the interpreter with every script namespace, the script-level warnings and the
// replacement of Lua's error.

#include <vorn/lua/LuaInterface.h>

#include <lualib.h>

#include <tarvolua/state.h>

#include <vorn/core/Config.h>
#include <vorn/core/FatalReport.h>
#include <vorn/ui/UI.h>
#include <yktypes/log.h>

namespace vorn {

namespace {
namespace luanamespaces {

const char* const kLogTag = "vorn";

// In debug mode script warnings are raised as errors; without a UI root they are only logged.
bool scriptWarningsRaise()
{
    return ui() && ui()->isDebugMode();
}

} // namespace luanamespaces
} // namespace

// ---- life cycle ----

void initLua()
{
    yktypes::Log::write(luanamespaces::kLogTag, "initializing Lua interpreter", 4);
    luaState() = tarvolua::newState();
    lua_State* L = luaState();
    // Nothing has been registered yet, so a failed creation ends here, before the null state can
    // reach a Lua call.
    if (!L)
        throw yktypes::exception("Unable to create the Lua interpreter: out of memory", __FILE__, __LINE__);

    static const luaL_Reg libraries[] = {
        {"", luaopen_base},         {LUA_TABLIBNAME, luaopen_table}, {LUA_MATHLIBNAME, luaopen_math},
        {LUA_STRLIBNAME, luaopen_string}, {LUA_DBLIBNAME, luaopen_debug}, {LUA_IOLIBNAME, luaopen_io},
        {LUA_OSLIBNAME, luaopen_os}, {LUA_LOADLIBNAME, luaopen_package},
    };
    // Opened in array order, base first. Asking lua_call for 0 results drops whatever an opener
    // returns, so the stack ends each round as it began.
    for (const luaL_Reg& library : libraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        yktypes::Log::write(luanamespaces::kLogTag, ystr("initializing lua package: ") + library.name, 4);
        lua_call(L, 1, 0);
    }
    // Comes after the debug library is opened and before the first Lua text runs, so no script has
    // yet had a chance to change debug.
    LuaInterface::keepLuaTraceback(L);

    yktypes::Log::write(luanamespaces::kLogTag, "creating lua-vorn namespaces", 4);
    // ui falls back to the globals: a chunk run with the environment "ui" can still call print,
    // while the new names it assigns stay in ui.
    LuaInterface::execute(L, "vorn = {}; ui = {}; cfg = {}; setmetatable(ui, {__index = _G})", "", "");

    yktypes::Log::write(luanamespaces::kLogTag, "registering lua-vorn interface functions", 4);
    // Has to follow the base library, whose own error would otherwise overwrite this one.
    LuaInterface::registerFunction<LuaInterface::callErrorFunction>("error");

    using namespace LuaInterface;
    registerStringFunctions();
    registerObjectFunctions();
    registerImageFunctions();
    registerUiFunctions();
    registerSoundFunctions();
    registerSceneFunctions();
    registerInventoryFunctions();
    registerDialogFunctions();
    registerVornFunctions();
    registerSysFunctions();
    registerCfgFunctions();
    registerUtilFunctions();
    registerFontFunctions();
    registerVarsFunctions();
    registerProfileFunctions();
    registerTextFunctions();
    registerDebugFunctions();
    registerVvec2Class();
    registerVsplineClass();
    registerVideoObjectFunctions();
    registerParticleFunctions();
    registerParticleSystemFunctions();

    // Start code runs once the bindings are registered but before data/lib, so it cannot call
    // functions those scripts define.
    const ystr startCode = getCfgValue("-e");
    if (!startCode.empty()) {
        try {
            LuaInterface::execute(L, startCode, "", "");
        } catch (const yktypes::exception& e) {
            reportFatalException(e);
        }
    }

    yktypes::Log::write(luanamespaces::kLogTag, "loading scripts from data/lib", 4);
    LuaInterface::loadFolder("data/lib/", "");
}

namespace LuaInterface {

// ---- script-level reports ----

void warning(lua_State* L, const ystr& message)
{
    // raiseError does not return, so a raised warning is not logged here as well.
    if (luanamespaces::scriptWarningsRaise())
        raiseError(L, "WARNING: " + message);
    yktypes::Log::write("scripting warning", message, 4);
}

void logScripting(const ystr& message)
{
    yktypes::Log::write("scripting", message, 4);
}

// ---- the replacement error ----

int callErrorFunction(lua_State* L)
{
    const int count = lua_gettop(L);
    ystr text;
    // "occured" is the game's own spelling of these texts: intended.
    if (count == 0) {
        text = "Unknown error occured!\n(error() called without an argument)";
    } else {
        // Only text is raised: a script that passes a table to error gets a fixed sentence back
        // from pcall, not its table, and error(nil) is reported as 'nil' by the default branch.
        switch (lua_type(L, 1)) {
        case LUA_TSTRING:
        case LUA_TNUMBER:
            text = toString(L, 1);
            break;
        case LUA_TTABLE:
            text = "$table$ argument provided to 'error()'";
            break;
        default:
            text = ystr("Unknown error occured!\n(error() called with '") + luaL_typename(L, 1) + "' argument)";
            break;
        }
    }
    // Lua's usual level argument is not used: error("bad", 2) raises "bad" with this notice added.
    if (count >= 2)
        text += "\n<WARNING> error() called with more then one argument, additional arguments ignored.";
    // Leaves the function by raising, which is why no result count follows.
    raiseError(L, text);
}

} // namespace LuaInterface

} // namespace vorn
