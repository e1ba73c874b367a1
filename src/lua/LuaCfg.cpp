// The script namespace cfg: the configuration map read and written as the fields of the table cfg.

#include <vorn/core/Config.h>
#include <vorn/core/ErrorLine.h>
#include <vorn/lua/LuaInterface.h>

#include <climits>
#include <cstdlib>

namespace vorn {

namespace {
namespace luacfg {

using namespace LuaInterface;

// cfg.save(): writes the player's copy of the settings.
int save(lua_State*)
{
    saveUserCfg();
    return 0;
}

// cfg.load(): reads the configuration files again.
int load(lua_State*)
{
    if (!loadCfg(false))
        throw yktypes::exception("Failed reading config file", "LuaCfg", gameErrorLine(21));
    return 0;
}

// The leading integer of a number text, as "%d" reads it ("2.5" gives 2), held to the int range.
lua_Number leadingInteger(const ystr& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return lua_Number(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

// Sets the key, unless the player's copy could not keep it: refused then, naming the function and key.
void store(lua_State* L, const char* function, const ystr& key, const ystr& value)
{
    const ystr fault = unstorableCfgEntry(key, value);
    if (!fault.empty())
        raiseError(L, ystr(function) + ": unable to set cfg param " + stringLiteral(key) + ", " + fault);
    cfgMap()[key] = value;
}

// cfg.__index(table, key): the setting (a number when its text is one), else the global of that name.
int index(lua_State* L)
{
    const ystr key = toString(L, 2);
    if (cfgMap().find(key) != cfgMap().end() || key.startsWith("sys:")) {
        const ystr value = getCfgValue(key);
        if (value.isNumber())
            lua_pushnumber(L, leadingInteger(value));
        else
            pushString(L, value);
        return 1;
    }
    pushString(L, key);
    lua_rawget(L, LUA_GLOBALSINDEX);
    return 1;
}

// cfg.__newindex(table, key, value): only settings the files define, and "sys:" keys.
int newIndex(lua_State* L)
{
    const ystr key = toText(L, 2);
    if (cfgMap().find(key) == cfgMap().end() && !key.startsWith("sys:"))
        raiseError(L, ystr::format("Error setting cfg param '%s', param not defined in cfg file", key.c_str()));
    store(L, "cfg", key, toText(L, 3));
    return 0;
}

// cfg.__serialize(table): the settings whose keys hold no ".". They are copied before the table is
// filled: each push allocates, and game code run there (a finalizer) may change the settings.
int serialize(lua_State* L)
{
    yarray<std::pair<ystr, ystr>> entries;
    for (const auto& entry : cfgMap())
        if (entry.first.find('.') == std::string::npos)
            entries.push_back({entry.first, entry.second});
    lua_newtable(L);
    for (const auto& entry : entries) {
        pushString(L, entry.first);
        pushString(L, entry.second);
        lua_rawset(L, -3);
    }
    return 1;
}

// cfg.rawset(key, value): defines or sets any key.
int rawset(lua_State* L)
{
    store(L, "cfg.rawset", toText(L, 1), toText(L, 2));
    return 0;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"cfg.save", save, noArguments(), "writes the player's copy of the settings"},
    {"cfg.load", load, noArguments(), "reads the configuration files again"},
    {"cfg._index", index, anyArguments("cfg, key"),
     "cfg's __index: a setting (a number when its text is one), else the global"},
    {"cfg._newindex", newIndex, anyArguments("cfg, key, value"),
     "cfg's __newindex: sets a setting the files define, or a \"sys:\" key"},
    {"cfg._serialize", serialize, anyArguments("cfg"), "cfg's __serialize: the settings whose keys hold no \".\""},
    {"cfg.rawset", rawset, arguments(2, "ss", "key, value"), "defines or sets any setting"},
};

} // namespace luacfg
} // namespace

void LuaInterface::registerCfgFunctions()
{
    registerFunctions(luacfg::scriptFunctions);
    execute(luaState(),
            "setmetatable(cfg, {__index = cfg._index, __newindex = cfg._newindex, __serialize = cfg._serialize}); "
            "cfg._index = nil; cfg._newindex = nil; cfg._serialize = nil",
            "", "");
}

} // namespace vorn
