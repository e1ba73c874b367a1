// The script additions to the string table: prefix, suffix and containment tests, replacement,
// trimming, splitting and UTF-8 aware length and substring.

#include <cmath>
#include <climits>
#include <string_view>

#include <lauxlib.h>

#include <vorn/lua/LuaInterface.h>

namespace vorn {

namespace {
namespace luastring {

// Two arguments, both strings or numbers, read as text (the table checks their count and letters).
void checkTwoStringArgs(lua_State* L, ystr& first, ystr& second)
{
    // nil and userdata pass the letters; they are refused here.
    if (!lua_isstring(L, 1) || !lua_isstring(L, 2))
        LuaInterface::raiseError(L, ystr::format("string function expects 2 string arguments, got %s and %s",
                                                 luaL_typename(L, 1), luaL_typename(L, 2)));
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    first.assign(text, length);
    text = lua_tolstring(L, 2, &length);
    second.assign(text, length);
}

// (s[, char]): s as text and the character to trim, a blank when not given. name is the function's
// name in messages.
char getTrimChar(lua_State* L, const char* name, ystr& text)
{
    text = LuaInterface::toString(L, 1);
    if (lua_gettop(L) == 1)
        return ' ';
    const char* trim = LuaInterface::toString(L, 2);
    if (lua_objlen(L, 2) != 1)
        LuaInterface::raiseError(L, ystr("optional argument to ") + name + " must be a single character string");
    return trim[0];
}

// A number argument truncated toward zero and kept within int; 0 for what is no number.
int truncatedInt(lua_State* L, int index)
{
    const double value = std::trunc(lua_tonumber(L, index));
    if (std::isnan(value))
        return 0;
    if (value <= INT_MIN)
        return INT_MIN;
    if (value >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

int startsWith(lua_State* L)
{
    ystr s, prefix;
    checkTwoStringArgs(L, s, prefix);
    lua_pushboolean(L, yktypes::startsWith(s, prefix));
    return 1;
}

int endsWith(lua_State* L)
{
    ystr s, suffix;
    checkTwoStringArgs(L, s, suffix);
    lua_pushboolean(L, yktypes::endsWith(s, suffix));
    return 1;
}

int contains(lua_State* L)
{
    ystr s, part;
    checkTwoStringArgs(L, s, part);
    lua_pushboolean(L, s.find(part) != ystr::npos);
    return 1;
}

int replace(lua_State* L)
{
    const ystr s = LuaInterface::toString(L, 1);
    const ystr what = LuaInterface::toString(L, 2);
    const ystr with = LuaInterface::toString(L, 3);
    return LuaInterface::pushString(L, s.replace(what, with));
}

int trim(lua_State* L)
{
    ystr s;
    const char c = getTrimChar(L, "string.trim", s);
    return LuaInterface::pushString(L, s.trim(c));
}

int trimLeft(lua_State* L)
{
    ystr s;
    const char c = getTrimChar(L, "string.ltrim", s);
    return LuaInterface::pushString(L, s.trimLeft(c));
}

int trimRight(lua_State* L)
{
    ystr s;
    const char c = getTrimChar(L, "string.rtrim", s);
    return LuaInterface::pushString(L, s.trimRight(c));
}

// Every part between the delimiters, empty ones kept, in a new array.
int splitString(lua_State* L)
{
    ystr s, delimiter;
    checkTwoStringArgs(L, s, delimiter);
    if (delimiter.empty())
        LuaInterface::raiseError(L, "string.split_string: the delimiter is empty");
    const yarray<ystr> parts = s.split(delimiter, -1, false);
    lua_createtable(L, int(parts.size()), 0);
    int index = 0;
    for (const ystr& part : parts) {
        LuaInterface::pushString(L, part);
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

int utf8Size(lua_State* L)
{
    lua_pushnumber(L, ystr(LuaInterface::toString(L, 1)).utf8Size());
    return 1;
}

// (s, start[, count]) in characters counted from 0; the rest of s when count is not given.
int utf8Substr(lua_State* L)
{
    const ystr s = LuaInterface::toString(L, 1);
    const int start = truncatedInt(L, 2);
    const bool counted = lua_gettop(L) == 3;
    const int count = counted ? truncatedInt(L, 3) : -1;
    if (start >= s.utf8Size() || (counted && count <= 0))
        return LuaInterface::pushString(L, ystr());
    return LuaInterface::pushString(L, s.utf8Substr(start, count));
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"string.starts_with", startsWith, arguments(2, "ss", "text, prefix"), "whether a text starts with another"},
    {"string.ends_with", endsWith, arguments(2, "ss", "text, suffix"), "whether a text ends with another"},
    {"string.contains", contains, arguments(2, "ss", "text, part"), "whether a text holds another"},
    {"string.replace", replace, arguments(3, "sss", "text, part, replacement"),
     "a text with every occurrence of a part replaced"},
    {"string.trim", trim, argumentRange(1, 2, "ss", "text, character"),
     "a text without a character (a blank when not given) at both ends"},
    {"string.ltrim", trimLeft, argumentRange(1, 2, "ss", "text, character"),
     "a text without a character (a blank when not given) at its start"},
    {"string.rtrim", trimRight, argumentRange(1, 2, "ss", "text, character"),
     "a text without a character (a blank when not given) at its end"},
    // Checked as "string.split", the name its errors have always shown: kept on purpose.
    {"string.split_string", splitString, arguments(2, "ss", "text, delimiter").reportedAs("string.split"),
     "the parts of a text between delimiters"},
    // Checked as "string.utf8size", the name its errors have always shown: kept on purpose.
    {"string.utf8_size", utf8Size, arguments(1, "s", "text").reportedAs("string.utf8size"),
     "a text's length in characters"},
    {"string.utf8_substr", utf8Substr, argumentRange(2, 3, "snn", "text, start, count"),
     "a part of a text in characters, counted from 0 (to its end when no count is given)"},
};

} // namespace luastring
} // namespace

void LuaInterface::registerStringFunctions()
{
    registerFunctions(luastring::scriptFunctions);
}

} // namespace vorn
