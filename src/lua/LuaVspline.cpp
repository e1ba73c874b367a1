// The script class vspline: a spline through 2-D points, measured along its length. The userdata owns
// a heap spline, freed when the value is collected.

#include <cmath>
#include <cstdio>
#include <memory>

#include <lauxlib.h>

#include <vorn/lua/LuaInterface.h>
#include <vorn/lua/LuaVector.h>

namespace vorn {

namespace {
namespace luavspline {

const char* const kVspline = "vspline";

// vspline.new([points[, startTangent[, endTangent[, closed]]]]), also called as vspline:new(...) or
// vspline(...), where the class table comes first and every argument moves one place on. The points
// table holds x, y number pairs and vvec2 values in any mix.
int vsplineNew(lua_State* L)
{
    const int o = lua_istable(L, 1) ? 1 : 0;
    const int n = lua_gettop(L) - o;
    vtypes::Vector2 startTangent;
    vtypes::Vector2 endTangent;
    bool closed = false;
    if (n >= 2)
        startTangent = *LuaInterface::toVvec2(L, o + 2);
    if (n >= 3)
        endTangent = *LuaInterface::toVvec2(L, o + 3);
    if (n >= 4)
        closed = luaL_checknumber(L, o + 4) == 1;

    vtypes::Spline spline;
    if (n >= 1 && lua_istable(L, o + 1)) {
        yarray<vtypes::Vector2> points;
        int numbers = 0;
        float x = 0.0f;
        lua_pushnil(L);
        while (lua_next(L, o + 1) != 0) {
            if (lua_isnumber(L, -1)) {
                const float value = static_cast<float>(lua_tonumber(L, -1));
                if (numbers % 2 == 0)
                    x = value;
                else
                    points.push_back(vtypes::Vector2(x, value));
                ++numbers;
            } else {
                points.push_back(*LuaInterface::toVvec2(L, -1));
            }
            lua_pop(L, 1);
        }
        spline.setPoints(points, closed, startTangent, endTangent);
    }
    LuaInterface::pushVspline(L, spline);
    return 1;
}

int vsplineLength(lua_State* L)
{
    return LuaInterface::pushFloat(L, static_cast<float>(LuaInterface::toVspline(L)->totalLength));
}

// The control points without the two phantom end points.
int vsplineNumPoints(lua_State* L)
{
    const size_t count = LuaInterface::toVspline(L)->points.size();
    lua_pushnumber(L, count < 2 ? 0 : lua_Number(count - 2));
    return 1;
}

// s:addPoint(x, y) or s:addPoint(v): appended after the current end point.
int vsplineAddPoint(lua_State* L)
{
    vtypes::Spline* spline = LuaInterface::toVspline(L);
    vtypes::Vector2 point;
    if (lua_gettop(L) == 2) {
        point = *LuaInterface::toVvec2(L, 2);
    } else {
        // y is checked first: s:addPoint() names its second argument as the missing number.
        const float y = static_cast<float>(luaL_checknumber(L, 3));
        point = vtypes::Vector2(static_cast<float>(luaL_checknumber(L, 2)), y);
    }
    spline->points.push_back(point);
    if (spline->points.size() >= 3)
        spline->recalculate();
    return 0;
}

// t, a fraction of the total length; a NaN or infinite t is refused with the function's name.
double checkFraction(lua_State* L, const char* function)
{
    const double t = static_cast<float>(luaL_checknumber(L, 2));
    if (!std::isfinite(t))
        LuaInterface::raiseError(L, ystr("vspline.") + function + ": t must be a finite number");
    return t;
}

int vsplineCalcPosition(lua_State* L)
{
    const vtypes::Spline* spline = LuaInterface::toVspline(L);
    LuaInterface::pushVvec2(L, spline->calcPosition(checkFraction(L, "calcPosition")));
    return 1;
}

int vsplineCalcNormal(lua_State* L)
{
    const vtypes::Spline* spline = LuaInterface::toVspline(L);
    LuaInterface::pushVvec2(L, spline->calcNormal(checkFraction(L, "calcNormal")));
    return 1;
}

int vsplineCalcTangent(lua_State* L)
{
    const vtypes::Spline* spline = LuaInterface::toVspline(L);
    LuaInterface::pushVvec2(L, spline->calcTangent(checkFraction(L, "calcTangent")));
    return 1;
}

int vsplineGc(lua_State* L)
{
    auto** slot = static_cast<vtypes::Spline**>(luaL_checkudata(L, 1, kVspline));
    delete *slot;
    *slot = nullptr;
    return 0;
}

int vsplineToString(lua_State* L)
{
    char text[128];
    std::snprintf(text, sizeof(text), "vspline(len: %.2f)", LuaInterface::toVspline(L)->totalLength);
    lua_pushstring(L, text);
    return 1;
}

using tarvolua::anyArguments;

// The class's methods and its values' metamethods: name, function, the argument check run before it
// (each reads its own arguments), what it does.
const tarvolua::Function methods[] = {
    {"new", vsplineNew, anyArguments("[points], [start tangent], [end tangent], [closed]"),
     "a spline through points (a table of x, y numbers or vvec2 values); tangents are vvec2; closed 1 joins its ends"},
    {"length", vsplineLength, anyArguments("spline"), "the spline's length"},
    {"numPoints", vsplineNumPoints, anyArguments("spline"), "the number of points"},
    {"addPoint", vsplineAddPoint, anyArguments("spline, vector or x, y"), "appends a point"},
    {"calcPosition", vsplineCalcPosition, anyArguments("spline, t 0-1"), "the point at a fraction of the length"},
    {"calcNormal", vsplineCalcNormal, anyArguments("spline, t 0-1"), "the normal at a fraction of the length"},
    {"calcTangent", vsplineCalcTangent, anyArguments("spline, t 0-1"), "the tangent at a fraction of the length"},
};
const tarvolua::Function metamethods[] = {
    {"__gc", vsplineGc, anyArguments("spline"), "frees the spline"},
    {"__tostring", vsplineToString, anyArguments("spline"), "the spline as text"},
};

} // namespace luavspline
} // namespace

namespace LuaInterface {

vtypes::Spline* toVspline(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        luaL_typerror(L, 1, "userdata");
    vtypes::Spline* spline = *static_cast<vtypes::Spline**>(luaL_checkudata(L, 1, luavspline::kVspline));
    // Only a value reached again from another value's finalizer can have lost its spline.
    if (!spline)
        raiseError(L, "vspline: the spline was already collected");
    return spline;
}

void pushVspline(lua_State* L, const vtypes::Spline& spline)
{
    auto copy = std::make_unique<vtypes::Spline>(spline);
    // The slot is empty until the copy is handed over, so a failure in between leaves nothing to free.
    auto** slot = static_cast<vtypes::Spline**>(lua_newuserdata(L, sizeof(vtypes::Spline*)));
    *slot = nullptr;
    luaL_getmetatable(L, luavspline::kVspline);
    lua_setmetatable(L, -2);
    *slot = copy.release();
}

void registerVsplineClass()
{
    registerClass(luavspline::kVspline, luavspline::methods, luavspline::metamethods, true, luavspline::vsplineNew);
}

} // namespace LuaInterface

} // namespace vorn
