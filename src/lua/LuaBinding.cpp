// Registration of script functions and classes, argument checks and value conversion.

#include <vorn/lua/LuaInterface.h>

#include <charconv>
#include <cstring>

#include <yktypes/log.h>

namespace vorn {

namespace {
namespace luabinding {

// The number an integer property's text ("%d") reads as, in the "C" locale; 0 for text that is no number.
double wholeNumberOf(const ystr& text)
{
    double value = 0.0;
    if (std::from_chars(text.c_str(), text.c_str() + text.size(), value).ec != std::errc())
        return 0.0;
    return value;
}

// Pushes table[key] for the table at `index` as replaceByRawField reads it: raw, then through the tables
// __index holds, as a game writes its defaults (setmetatable(t, {__index = defaults})). An __index
// function is never called: it would be game code run inside the function.
void pushField(lua_State* L, int index, const ystr& key)
{
    lua_pushvalue(L, index);
    LuaInterface::replaceByRawField(L, key);
}

// Pushes table[key] for the table at `index`, raising when it is nil.
void pushPresentField(lua_State* L, int index, const ystr& key)
{
    pushField(L, index, key);
    if (lua_isnil(L, -1))
        LuaInterface::raiseError(L, "No key in Lua table: " + key);
}

} // namespace luabinding
} // namespace

namespace LuaInterface {

// ---- registration ----

void registerFunctions(const tarvolua::Function* entries, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        tarvolua::pushFunction(luaState(), entries[i]);
        registerValue(luaState(), entries[i].name);
    }
}

void registerClass(const char* name, const tarvolua::Function* methods, std::size_t methodCount,
                   const tarvolua::Function* metamethods, std::size_t metamethodCount, bool indexSelf,
                   lua_CFunction callFunction)
{
    lua_State* L = luaState();
    // The class table: the global `name`, made (and listed in package.loaded) when there is none.
    static const luaL_Reg none[] = {{nullptr, nullptr}};
    luaL_register(L, name, none);
    tarvolua::setFunctions(L, -1, methods, methodCount);
    luaL_newmetatable(L, name);
    tarvolua::setFunctions(L, -1, metamethods, metamethodCount);
    if (indexSelf) {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, "__index");
    }
    if (metamethodCount > 0) {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, "__metatable");
    }
    if (callFunction) {
        lua_newtable(L);
        tarvolua::pushGuarded(L, callFunction);
        lua_setfield(L, -2, "__call");
        lua_setmetatable(L, -3);
    }
    lua_pop(L, 2);
}

// ---- values ----

int pushFloat(lua_State* L, float value)
{
    lua_pushnumber(L, value);
    return 1;
}

int pushCString(lua_State* L, const char* text)
{
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
    return 1;
}

int pushStrings(lua_State* L, const yarray<ystr>& texts)
{
    if (texts.size() > 100000 || !lua_checkstack(L, static_cast<int>(texts.size())))
        raiseError(L, ystr::format("Unable to return %d values: the Lua stack cannot grow that far",
                                   static_cast<int>(texts.size())));
    for (const ystr& text : texts)
        pushString(L, text);
    return static_cast<int>(texts.size());
}

bool toBoolean(lua_State* L, int index)
{
    return lua_toboolean(L, index) != 0;
}

ystr checkString(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return ystr(text, length);
}

const char* toString(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return lua_tostring(L, index);
    if (type == LUA_TBOOLEAN)
        return lua_toboolean(L, index) ? "true" : "false";
    raiseError(L, ystr::format("C++ interface: Unable to convert %s to string at stack index %d",
                               lua_typename(L, type), index));
}

ystr toText(lua_State* L, int index)
{
    const char* text = toString(L, index);
    size_t size = 0;
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER)
        text = lua_tolstring(L, index, &size);
    else
        size = std::strlen(text);
    return ystr(std::string(text, size));
}

ystr toName(lua_State* L, int index)
{
    return checkName(L, toText(L, index));
}

ystr checkName(lua_State* L, const ystr& name)
{
    if (name.find('\0') != std::string::npos)
        raiseError(L, "C++ interface: Unable to use " + stringLiteral(name) + " as a name, it holds a NUL byte");
    return name;
}

int pushPropertyValue(lua_State* L, const ystr& value, const tarvoui::PropertyDescription& description)
{
    switch (description.type) {
    case tarvoui::PropertyDescription::Int:
    case tarvoui::PropertyDescription::Char:
    case tarvoui::PropertyDescription::UChar:
        // Read as a double, which holds every 32-bit integer: through a float, a z-order of 2147483647
        // or a count of 16777217 would come back as another number.
        lua_pushnumber(L, luabinding::wholeNumberOf(value));
        return 1;
    case tarvoui::PropertyDescription::Float:
        return pushFloat(L, tarvoui::propertytext::toFloat(value));
    case tarvoui::PropertyDescription::Bool:
        lua_pushboolean(L, !(value == "false" || value == "0"));
        return 1;
    default:
        return pushString(L, value);
    }
}

// ---- table fields ----

bool tryGetTableString(lua_State* L, const ystr& key, ystr& out)
{
    luabinding::pushField(L, 1, key);
    const int type = lua_type(L, -1);
    const bool found = type == LUA_TSTRING || type == LUA_TNUMBER;
    if (found)
        out = detail::copyText(L, -1);
    lua_pop(L, 1);
    return found;
}

ystr getTableString(lua_State* L, int index, const ystr& key)
{
    luabinding::pushPresentField(L, index, key);
    ystr text = toString(L, -1);
    lua_pop(L, 1);
    return text;
}

ystr getTableName(lua_State* L, int index, const ystr& key)
{
    luabinding::pushPresentField(L, index, key);
    ystr name = toName(L, -1);
    lua_pop(L, 1);
    return name;
}

ystr getTableStringDefault(lua_State* L, const ystr& key, const ystr& defaultValue)
{
    luabinding::pushField(L, 1, key);
    ystr text = lua_isnil(L, -1) ? defaultValue : ystr(toString(L, -1));
    lua_pop(L, 1);
    return text;
}

float getTableFloat(lua_State* L, const ystr& key)
{
    luabinding::pushField(L, -1, key);
    if (lua_isnil(L, -1))
        raiseError(L, "No key in Lua table: '" + key + "'");
    const float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return value;
}

float getTableFloatDefault(lua_State* L, const ystr& key, float defaultValue)
{
    luabinding::pushField(L, 1, key);
    float value = defaultValue;
    if (!lua_isnil(L, -1))
        value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return value;
}

} // namespace LuaInterface

} // namespace vorn
