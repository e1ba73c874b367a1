// The script namespace util: random numbers, float comparison, point transformation between UI
// objects and running another script file.

#include <cmath>
#include <cstdint>

#include <lauxlib.h>

#include <tarvoui/object.h>
#include <vorn/core/Scene.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/ui/UI.h>
#include <yktypes/log.h>
#include <yktypes/random.h>

namespace vorn {

namespace {
namespace luautil {

// Draws are 15 bits wide: r / kDraws lies in [0, 1).
constexpr double kDraws = yktypes::RANDOM_MAX + 1.0;

// A number argument truncated toward zero to a 32-bit integer; 0 for what is no number.
std::int64_t truncatedInt(lua_State* L, int index)
{
    const double value = std::trunc(lua_tonumber(L, index));
    if (std::isnan(value))
        return 0;
    if (value <= INT32_MIN)
        return INT32_MIN;
    if (value >= INT32_MAX)
        return INT32_MAX;
    return static_cast<std::int64_t>(value);
}

// util.rand(): [0, 1); util.rand(max): [0, max); util.rand(min, max): [min, max).
int rand(lua_State* L)
{
    const int count = lua_gettop(L);
    if (count > 2)
        LuaInterface::raiseError(L, "util.rand() can only be called with 0, 1 or 2 arguments.");
    const double r = yktypes::randomInt();
    if (count == 0) {
        lua_pushnumber(L, r / kDraws);
    } else if (count == 1) {
        const double max = lua_tonumber(L, 1);
        lua_pushnumber(L, lua_isnumber(L, 1) && max > 0 ? r * max / kDraws : 0.0);
    } else {
        const double min = lua_tonumber(L, 1);
        const double max = lua_tonumber(L, 2);
        lua_pushnumber(L, max <= min ? min : min + r * (max - min) / kDraws);
    }
    return 1;
}

// util.irand(n): 1 to n - 1; util.irand(min, max): min to max - 1; util.irand(): 1 to 2147418111.
int irand(lua_State* L)
{
    const int count = lua_gettop(L);
    if (count > 2)
        LuaInterface::raiseError(L, "util.irand() can only be called with 0, 1 or 2 arguments.");
    const std::int64_t r = yktypes::randomInt();
    const std::int64_t draws = yktypes::RANDOM_MAX + 1;
    std::int64_t result;
    if (count == 0) {
        result = 1 + std::int64_t(2147483646) * r / draws;
    } else if (count == 1) {
        const std::int64_t n = truncatedInt(L, 1);
        result = n > 1 ? 1 + (n - 1) * r / draws : 1;
    } else {
        const std::int64_t min = truncatedInt(L, 1);
        const std::int64_t max = truncatedInt(L, 2);
        result = min < max ? min + (max - min) * r / draws : min;
    }
    lua_pushnumber(L, lua_Number(result));
    return 1;
}

// util.include(file[, environment]): a missing file is an error of the caller; an error inside the
// file is shown to the player and the caller goes on.
int include(lua_State* L)
{
    const ystr file = LuaInterface::toName(L, 1);
    // Without an environment: the active scene's table, or the globals when no scene is active.
    ystr environment;
    if (lua_gettop(L) == 2)
        environment = LuaInterface::toName(L, 2);
    else if (activeScene())
        environment = activeScene()->getFullName();
    const ystr code = LuaInterface::readFile(file); // a missing file raises through the guard
    try {
        LuaInterface::execute(L, code, environment, file);
    } catch (const yktypes::exception& e) {
        const ystr message = e.getMessage();
        yktypes::Log::write("vorn", "Scripting error: " + message, 4);
        if (ui())
            ui()->showError(message);
    }
    return 0;
}

// util.floatEquals(a, b[, epsilon]): |a - b| < epsilon, 0.0001 by default.
int floatEquals(lua_State* L)
{
    const double epsilon = lua_gettop(L) == 3 ? lua_tonumber(L, 3) : 0.0001;
    lua_pushboolean(L, std::fabs(lua_tonumber(L, 1) - lua_tonumber(L, 2)) < epsilon);
    return 1;
}

// An object argument that must have a space: an animator, which the look-up also finds, has none.
tarvoui::Object* getSpaceArg(lua_State* L, int index)
{
    tarvoui::BaseObject* found = LuaInterface::getObjectArg(L, index);
    auto* object = dynamic_cast<tarvoui::Object*>(found);
    if (!object)
        LuaInterface::raiseError(L, ystr::format("util.transformPoint: argument %d names '%s', which is no object "
                                                 "and has no space to transform through",
                                                 index, found->getFullName().c_str()));
    return object;
}

// util.transformPoint(x, y, from, to): the point in from's space, given in to's space.
int transformPoint(lua_State* L)
{
    const vtypes::Vector2 point(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)));
    const vtypes::Vector2 window = getSpaceArg(L, 3)->transformToAncestorSpace(point, nullptr);
    const vtypes::Vector2 result = getSpaceArg(L, 4)->transformToLocalSpace(window, nullptr);
    LuaInterface::pushFloat(L, result.x);
    LuaInterface::pushFloat(L, result.y);
    return 2;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"util.rand", rand, anyArguments("[[min,] max]"), "a random number in [0, 1), [0, max) or [min, max)"},
    {"util.irand", irand, anyArguments("[[min,] max]"), "a random integer from 1 (or min) to max - 1"},
    {"util.include", include, argumentRange(1, 2, "ss", "file, environment"),
     "runs a script file, in the active scene or the environment named (\"\": the globals)"},
    {"util.floatEquals", floatEquals, argumentRange(2, 3, "nnn", "a, b, epsilon"),
     "whether two numbers are within an epsilon (0.0001 when not given)"},
    {"util.transformPoint", transformPoint, arguments(4, "nnoo", "x, y, from, to"),
     "a point of one object's space in another's"},
};

} // namespace luautil
} // namespace

void LuaInterface::registerUtilFunctions()
{
    registerFunctions(luautil::scriptFunctions);
}

} // namespace vorn
