// The script class vvec2: a 2-D vector of two floats with arithmetic operators. Every operation that
// gives a vector makes a new value; set, rotate, normalize and the x and y fields change it in place.

#include <cmath>
#include <cstdio>

#include <lauxlib.h>

#include <vorn/lua/LuaInterface.h>
#include <vorn/lua/LuaVector.h>

namespace vorn {

namespace {
namespace luavvec2 {

const char* const kVvec2 = "vvec2";

float checkFloat(lua_State* L, int index)
{
    return static_cast<float>(luaL_checknumber(L, index));
}

// A constructor coordinate: the number (or numeric string) at index rounded to the nearest integer,
// ties to the even one; 0 when the argument is absent or nil.
float integerCoordinate(lua_State* L, int index)
{
    if (lua_isnoneornil(L, index))
        return 0.0f;
    const double rounded = std::nearbyint(luaL_checknumber(L, index));
    // -0.5 gives 0, not -0.
    return rounded == 0.0 ? 0.0f : static_cast<float>(rounded);
}

int construct(lua_State* L, int first)
{
    const float x = integerCoordinate(L, first);
    const float y = integerCoordinate(L, first + 1);
    LuaInterface::pushVvec2(L, vtypes::Vector2(x, y));
    return 1;
}

int vvec2New(lua_State* L)
{
    return construct(L, 1);
}

// Calling the class table: the table arrives as argument 1.
int vvec2Call(lua_State* L)
{
    return construct(L, 2);
}

int vvec2Length(lua_State* L)
{
    const vtypes::Vector2& v = *LuaInterface::toVvec2(L, 1);
    lua_pushnumber(L, std::sqrt(v.x * v.x + v.y * v.y));
    return 1;
}

int vvec2Set(lua_State* L)
{
    vtypes::Vector2* v = LuaInterface::toVvec2(L, 1);
    const float x = checkFloat(L, 2);
    const float y = checkFloat(L, 3);
    v->set(x, y);
    return 0;
}

int vvec2IsInCircle(lua_State* L)
{
    const vtypes::Vector2& v = *LuaInterface::toVvec2(L, 1);
    const float dx = v.x - checkFloat(L, 2);
    const float dy = v.y - checkFloat(L, 3);
    const float r = checkFloat(L, 4);
    lua_pushboolean(L, dx * dx + dy * dy <= r * r);
    return 1;
}

// Degrees from -180 to 180, counter-clockwise with y pointing down.
int vvec2Angle(lua_State* L)
{
    const vtypes::Vector2& v = *LuaInterface::toVvec2(L, 1);
    return LuaInterface::pushFloat(L, static_cast<float>(std::atan2(-v.y, v.x) * 57.29577951308232));
}

int vvec2Rotate(lua_State* L)
{
    vtypes::Vector2* v = LuaInterface::toVvec2(L, 1);
    v->rotate(checkFloat(L, 2));
    return 0;
}

int vvec2Rotated(lua_State* L)
{
    const vtypes::Vector2& v = *LuaInterface::toVvec2(L, 1);
    LuaInterface::pushVvec2(L, v.rotated(checkFloat(L, 2)));
    return 1;
}

int vvec2Normalize(lua_State* L)
{
    vtypes::Vector2* v = LuaInterface::toVvec2(L, 1);
    *v = v->normalized();
    return 0;
}

int vvec2Normalized(lua_State* L)
{
    LuaInterface::pushVvec2(L, LuaInterface::toVvec2(L, 1)->normalized());
    return 1;
}

// v:dot(w) with a vector, or v:dot(x, y) with two numbers.
int vvec2Dot(lua_State* L)
{
    const vtypes::Vector2& v = *LuaInterface::toVvec2(L, 1);
    vtypes::Vector2 w;
    if (lua_gettop(L) == 2) {
        w = *LuaInterface::toVvec2(L, 2);
    } else {
        // y is checked first: v:dot() names its second argument as the missing number.
        const float y = checkFloat(L, 3);
        w = vtypes::Vector2(checkFloat(L, 2), y);
    }
    lua_pushnumber(L, v.x * w.x + v.y * w.y);
    return 1;
}

int vvec2Index(lua_State* L)
{
    const vtypes::Vector2& v = *LuaInterface::toVvec2(L, 1);
    const ystr key = LuaInterface::toString(L, 2);
    if (key == "x")
        return LuaInterface::pushFloat(L, v.x);
    if (key == "y")
        return LuaInterface::pushFloat(L, v.y);
    // The methods, looked up in the class table as it stands now, read raw.
    LuaInterface::pushRawGlobal(L, kVvec2);
    LuaInterface::replaceByRawField(L, key);
    return 1;
}

int vvec2NewIndex(lua_State* L)
{
    vtypes::Vector2* v = LuaInterface::toVvec2(L, 1);
    const ystr key = LuaInterface::toString(L, 2);
    // A value that is neither a number nor a numeric string gives 0.
    const float value = static_cast<float>(lua_tonumber(L, 3));
    if (key == "x")
        v->x = value;
    else if (key == "y")
        v->y = value;
    else
        LuaInterface::raiseError(L, "invalid vvec2 property: '" + key + "', only 'x' and 'y' are allowed.");
    return 0;
}

int vvec2Gc(lua_State*)
{
    return 0;
}

int vvec2Add(lua_State* L)
{
    const vtypes::Vector2& a = *LuaInterface::toVvec2(L, 1);
    LuaInterface::pushVvec2(L, a + *LuaInterface::toVvec2(L, 2));
    return 1;
}

int vvec2Sub(lua_State* L)
{
    const vtypes::Vector2& a = *LuaInterface::toVvec2(L, 1);
    LuaInterface::pushVvec2(L, a - *LuaInterface::toVvec2(L, 2));
    return 1;
}

// a * number or a * vector (componentwise); a must be the vector.
int vvec2Mul(lua_State* L)
{
    const vtypes::Vector2& a = *LuaInterface::toVvec2(L, 1);
    if (lua_isnumber(L, 2))
        LuaInterface::pushVvec2(L, a * static_cast<float>(lua_tonumber(L, 2)));
    else
        LuaInterface::pushVvec2(L, a * *LuaInterface::toVvec2(L, 2));
    return 1;
}

int vvec2Div(lua_State* L)
{
    const vtypes::Vector2& a = *LuaInterface::toVvec2(L, 1);
    if (lua_isnumber(L, 2))
        LuaInterface::pushVvec2(L, a / static_cast<float>(lua_tonumber(L, 2)));
    else
        LuaInterface::pushVvec2(L, a / *LuaInterface::toVvec2(L, 2));
    return 1;
}

int vvec2Eq(lua_State* L)
{
    const vtypes::Vector2& a = *LuaInterface::toVvec2(L, 1);
    lua_pushboolean(L, a == *LuaInterface::toVvec2(L, 2));
    return 1;
}

int vvec2ToString(lua_State* L)
{
    const vtypes::Vector2& v = *LuaInterface::toVvec2(L, 1);
    char text[128];
    std::snprintf(text, sizeof(text), "vvec2(%.2f, %.2f)", double(v.x), double(v.y));
    lua_pushstring(L, text);
    return 1;
}

using tarvolua::anyArguments;

// The class's methods and its values' metamethods: name, function, the argument check run before it
// (each reads its own arguments), what it does.
const tarvolua::Function methods[] = {
    {"new", vvec2New, anyArguments("[x], [y]"), "a vector of two coordinates rounded to integers"},
    {"length", vvec2Length, anyArguments("vector"), "the vector's length"},
    // The length too, not its square: scripts rely on it.
    {"squaredLength", vvec2Length, anyArguments("vector"), "the vector's length, not its square"},
    {"set", vvec2Set, anyArguments("vector, x, y"), "sets both coordinates"},
    {"isInCircle", vvec2IsInCircle, anyArguments("vector, x, y, radius"),
     "whether the point lies in a circle (its edge included)"},
    {"angle", vvec2Angle, anyArguments("vector"), "the direction in degrees, -180 to 180"},
    {"rotate", vvec2Rotate, anyArguments("vector, angle deg"), "turns the vector in place"},
    {"rotated", vvec2Rotated, anyArguments("vector, angle deg"), "a turned copy"},
    {"normalize", vvec2Normalize, anyArguments("vector"), "makes the vector one long"},
    {"normalized", vvec2Normalized, anyArguments("vector"), "a copy one long"},
    {"dot", vvec2Dot, anyArguments("vector, vector or x, y"), "the dot product with a vector or two numbers"},
};
const tarvolua::Function metamethods[] = {
    {"__index", vvec2Index, anyArguments("vector, key"), "reads x, y or a method"},
    {"__newindex", vvec2NewIndex, anyArguments("vector, key, value"), "writes x or y"},
    {"__gc", vvec2Gc, anyArguments("vector"), "frees the value"},
    {"__add", vvec2Add, anyArguments("a, b"), "the sum"},
    {"__sub", vvec2Sub, anyArguments("a, b"), "the difference"},
    {"__mul", vvec2Mul, anyArguments("vector, number or vector"), "times a number or a vector"},
    {"__div", vvec2Div, anyArguments("vector, number or vector"), "divided by a number or a vector"},
    {"__eq", vvec2Eq, anyArguments("a, b"), "whether both coordinates are equal"},
    {"__tostring", vvec2ToString, anyArguments("vector"), "the vector as text"},
};

} // namespace luavvec2
} // namespace

namespace LuaInterface {

vtypes::Vector2* toVvec2(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        luaL_typerror(L, index, "userdata");
    return static_cast<vtypes::Vector2*>(luaL_checkudata(L, index, luavvec2::kVvec2));
}

void pushVvec2(lua_State* L, const vtypes::Vector2& value)
{
    void* block = lua_newuserdata(L, sizeof(vtypes::Vector2));
    new (block) vtypes::Vector2(value);
    luaL_getmetatable(L, luavvec2::kVvec2);
    lua_setmetatable(L, -2);
}

void registerVvec2Class()
{
    registerClass(luavvec2::kVvec2, luavvec2::methods, luavvec2::metamethods, false, luavvec2::vvec2Call);
}

} // namespace LuaInterface

} // namespace vorn
