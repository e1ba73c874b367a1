// Registration of script functions and classes, argument checks, value conversion and look-ups of
// dotted global paths.

#include <vorn/lua/LuaInterface.h>

#include "LuaLookup.h"

#include <cstring>

#include <yktypes/log.h>

using LuaInterface::detail::copyText;
using LuaInterface::detail::getFieldProtected;

namespace {

// The absolute form of a stack index; pseudo-indices stay as they are.
int absoluteIndex(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// A number as valueToString prints it: taken as a float, an integer when it is one.
ystr numberText(lua_Number number)
{
    const float value = static_cast<float>(number);
    if (value >= -2147483648.0f && value < 2147483648.0f) {
        const int whole = static_cast<int>(value);
        if (static_cast<float>(whole) == value)
            return ystr(whole);
    }
    return ystr::format("%f", static_cast<double>(value));
}

// A number, or a string Lua reads as a number, whose float is a whole 32-bit integer.
bool isIntegerKey(lua_State* L, int index)
{
    if (!lua_isnumber(L, index))
        return false;
    const float value = static_cast<float>(lua_tonumber(L, index));
    return value >= -2147483648.0f && value < 2147483648.0f &&
           static_cast<float>(static_cast<int>(value)) == value;
}

ystr userdataText(lua_State* L, int index)
{
    if (!luaL_getmetafield(L, index, "__tostring"))
        return "userdata";
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return "userdata";
    }
    lua_pushvalue(L, index);
    ystr text = "userdata";
    if (lua_pcall(L, 1, 1, 0) == 0) {
        const int type = lua_type(L, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER)
            text = copyText(L, -1);
        else if (type == LUA_TBOOLEAN)
            text = lua_toboolean(L, -1) ? "true" : "false";
    }
    lua_pop(L, 1);
    return text;
}

ystr tableText(lua_State* L, int index)
{
    ystr entries;
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        // Nested tables are not walked: a table value, or key, prints as "table".
        const ystr valueText = lua_istable(L, -1) ? ystr("table") : LuaInterface::valueToString(L, -1);
        if (isIntegerKey(L, -2))
            entries += ", " + valueText;
        else
            entries += ", " + (lua_istable(L, -2) ? ystr("table") : LuaInterface::valueToString(L, -2)) + ": " +
                       valueText;
        if (++count == 10) {
            entries += " ...";
            lua_pop(L, 2);
            break;
        }
        lua_pop(L, 1);
    }
    if (entries.compare(0, 2, ", ") == 0)
        entries.erase(0, 2);
    return "{ " + entries + " }";
}

// pushSymbol's walk. When a metamethod raises, nothing stays pushed, the text is in `failure` and the
// answer is -1.
int walkSymbol(lua_State* L, const ystr& path, ystr& failure)
{
    const yarray<ystr> parts = path.split(".");
    const int count = static_cast<int>(parts.size());
    if (!lua_checkstack(L, count + 4))
        throw yktypes::exception("lua symbol not found: '" + path + "', the path is too long", __FILE__, __LINE__);
    const int base = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (const ystr& part : parts) {
        if (!lua_istable(L, -1)) {
            lua_settop(L, base);
            throw yktypes::exception("lua symbol not found: '" + path + "', failed at '" + part + "'", __FILE__,
                                     __LINE__);
        }
        lua_pushvalue(L, -1);
        if (!getFieldProtected(L, part, failure)) {
            lua_settop(L, base);
            return -1;
        }
    }
    lua_remove(L, base + 1);
    return count;
}

// The path's value type on the global state, LUA_TNONE when a metamethod raised on the way (logged).
int symbolType(lua_State* L, const ystr& path)
{
    ystr failure;
    const int count = walkSymbol(L, path, failure);
    if (count < 0) {
        yktypes::Log::write("scripting warning", failure, 4);
        return LUA_TNONE;
    }
    const int type = lua_type(L, -1);
    lua_pop(L, count);
    return type;
}

} // namespace

namespace LuaInterface {

// ---- registration ----

namespace {

// Stores the value on top of the stack (popped) under a plain or dotted script name.
void registerValue(lua_State* L, const ystr& name)
{
    if (name.find('.') == ystr::npos) {
        lua_setglobal(L, name.c_str());
        return;
    }
    const ystr temporary = "___" + name.replace(".", "___");
    lua_setglobal(L, temporary.c_str());

    yarray<ystr> parts = name.split(".");
    parts.pop_back();
    ystr code, prefix;
    for (const ystr& part : parts) {
        prefix += prefix.empty() ? part : "." + part;
        code += ystr::format("if %s == nil then %s = {} end\n", prefix.c_str(), prefix.c_str());
    }
    code += name + " = " + temporary + "\n" + temporary + " = nil";
    execute(L, code, "", "");
}

} // namespace

void registerFunction(lua_CFunction fn, const ystr& name)
{
    lua_pushcfunction(luaState, fn);
    registerValue(luaState, name);
}

void registerFunctions(const tarvolua::Function* entries, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        tarvolua::pushFunction(luaState, entries[i]);
        registerValue(luaState, entries[i].name);
    }
}

void registerClass(const char* name, const luaL_Reg* methods, const luaL_Reg* metamethods, bool indexSelf,
                   lua_CFunction callFunction)
{
    lua_State* L = luaState;
    luaL_register(L, name, methods);
    luaL_newmetatable(L, name);
    if (metamethods)
        luaL_register(L, nullptr, metamethods);
    if (indexSelf) {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, "__index");
    }
    if (metamethods) {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, "__metatable");
    }
    if (callFunction) {
        lua_newtable(L);
        lua_pushcfunction(L, callFunction);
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

int pushString(lua_State* L, const ystr& text)
{
    lua_pushlstring(L, text.data(), text.size());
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

ystr valueToString(lua_State* L, int index)
{
    index = absoluteIndex(L, index);
    const int type = lua_type(L, index);
    switch (type) {
    case LUA_TNUMBER:
        return numberText(lua_tonumber(L, index));
    case LUA_TSTRING:
        return lua_isnumber(L, index) ? numberText(lua_tonumber(L, index)) : copyText(L, index);
    case LUA_TNONE:
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TFUNCTION:
        return "function";
    case LUA_TTHREAD:
        return "unknown";
    default:
        break;
    }
    // Tables and userdata push a few values of their own.
    if (!lua_checkstack(L, 4))
        return lua_typename(L, type);
    return type == LUA_TTABLE ? tableText(L, index) : userdataText(L, index);
}

int pushPropertyValue(lua_State* L, const ystr& value, const tarvoui::PropertyDescription& description)
{
    switch (description.type) {
    case tarvoui::PropertyDescription::Int:
    case tarvoui::PropertyDescription::Float:
    case tarvoui::PropertyDescription::Char:
    case tarvoui::PropertyDescription::UChar:
        return pushFloat(L, tarvoui::propertytext::toFloat(value));
    case tarvoui::PropertyDescription::Bool:
        lua_pushboolean(L, !(value == "false" || value == "0"));
        return 1;
    default:
        return pushString(L, value);
    }
}

// ---- table fields ----

namespace {

// Pushes table[key] for the table at `index`.
void pushField(lua_State* L, int index, const ystr& key)
{
    index = absoluteIndex(L, index);
    lua_pushlstring(L, key.data(), key.size());
    lua_gettable(L, index);
}

// Pushes table[key] for the table at `index`, raising when it is nil.
void pushPresentField(lua_State* L, int index, const ystr& key)
{
    pushField(L, index, key);
    if (lua_isnil(L, -1))
        raiseError(L, "No key in Lua table: " + key);
}

} // namespace

bool tryGetTableString(lua_State* L, const ystr& key, ystr& out)
{
    pushField(L, 1, key);
    const int type = lua_type(L, -1);
    const bool found = type == LUA_TSTRING || type == LUA_TNUMBER;
    if (found)
        out = copyText(L, -1);
    lua_pop(L, 1);
    return found;
}

ystr getTableString(lua_State* L, int index, const ystr& key)
{
    pushPresentField(L, index, key);
    ystr text = toString(L, -1);
    lua_pop(L, 1);
    return text;
}

ystr getTableName(lua_State* L, int index, const ystr& key)
{
    pushPresentField(L, index, key);
    ystr name = toName(L, -1);
    lua_pop(L, 1);
    return name;
}

ystr getTableStringDefault(lua_State* L, const ystr& key, const ystr& defaultValue)
{
    pushField(L, 1, key);
    ystr text = lua_isnil(L, -1) ? defaultValue : ystr(toString(L, -1));
    lua_pop(L, 1);
    return text;
}

float getTableFloat(lua_State* L, const ystr& key)
{
    pushField(L, -1, key);
    if (lua_isnil(L, -1))
        raiseError(L, "No key in Lua table: '" + key + "'");
    const float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return value;
}

float getTableFloatDefault(lua_State* L, const ystr& key, float defaultValue)
{
    pushField(L, 1, key);
    float value = defaultValue;
    if (!lua_isnil(L, -1))
        value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return value;
}

// ---- look-up helpers ----

namespace detail {

ystr copyText(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER) {
        lua_pushvalue(L, index);
        ystr text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return ystr(text, length);
}

namespace {

int indexTable(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

} // namespace

bool getFieldProtected(lua_State* L, const ystr& key, ystr& failure)
{
    if (!lua_getmetatable(L, -1)) {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, -2);
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, indexTable);
    lua_insert(L, -2);
    lua_pushlstring(L, key.data(), key.size());
    if (lua_pcall(L, 2, 1, 0) != 0) {
        failure = getErrorMessage(L);
        lua_pop(L, 1);
        lua_pushnil(L);
        return false;
    }
    return true;
}

} // namespace detail

// ---- dotted global paths ----

int pushSymbol(lua_State* L, const ystr& path)
{
    ystr failure;
    const int count = walkSymbol(L, path, failure);
    if (count < 0)
        throw yktypes::exception(failure, __FILE__, __LINE__);
    return count;
}

bool symbolExists(const ystr& path)
{
    const int type = symbolType(luaState, path);
    return type != LUA_TNONE && type != LUA_TNIL;
}

bool isFunction(const ystr& path)
{
    return symbolType(luaState, path) == LUA_TFUNCTION;
}

bool isGlobalFunction(const ystr& name)
{
    lua_State* L = luaState;
    if (!L)
        return false;
    lua_pushlstring(L, name.c_str(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool found = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return found;
}

namespace {

// Replaces the table on top of the stack by its field `key` read raw, or, when it has none, by that of
// the table its metatable's __index holds, and so on; nil when none has it. No metamethod runs.
void pushRawFieldThroughIndexTables(lua_State* L, const ystr& key)
{
    // Enough for any real chain; a loop of __index tables ends here.
    for (int step = 0; step < 64; ++step) {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
            lua_remove(L, -2);
            return;
        }
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 2);
            lua_remove(L, -2);
            return;
        }
        lua_replace(L, -4);
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
}

int hookType(const ystr& path)
{
    lua_State* L = luaState;
    if (!L || !lua_checkstack(L, 4))
        return LUA_TNIL;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (const ystr& part : path.split(".")) {
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return LUA_TNIL;
        }
        pushRawFieldThroughIndexTables(L, part);
    }
    const int type = lua_type(L, -1);
    lua_pop(L, 1);
    return type;
}

} // namespace

bool isHookFunction(const ystr& path)
{
    return hookType(path) == LUA_TFUNCTION;
}

bool hookExists(const ystr& path)
{
    return hookType(path) != LUA_TNIL;
}

bool isTable(lua_State* L, const ystr& path)
{
    return symbolType(L, path) == LUA_TTABLE;
}

ystr getGlobalString(const ystr& path)
{
    lua_State* L = luaState;
    const int count = pushSymbol(L, path);
    const int type = lua_type(L, -1);
    ystr text;
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        text = copyText(L, -1);
    lua_pop(L, count);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        throw yktypes::exception(
            "getGlobalString: unable to fetch global lua string object '" + path + "', object is not a string",
            __FILE__, __LINE__);
    return text;
}

ystr fetchGlobalString(const ystr& path)
{
    return getGlobalString(path);
}

} // namespace LuaInterface
