// The script class vspline: construction, methods, operators, the checks of its arguments and the
// exchange of values with engine code.

#include <string>

#include <gtest/gtest.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/lua/LuaVector.h>
#include <vorn/testing/luatesting.h>

using namespace vorn;

namespace {

using vorn::testing::LuaTest;
using vorn::testing::protectedCall;
using vorn::testing::StackBalance;

using vorn::testing::ScriptCase;
using vorn::testing::ScriptTest;

// Checks the script class vspline from both sides: a table of scripts builds splines, calls their
// methods and misuses them, and the later tests read the same values from C++. The stored points
// include an extra one at each end, which numPoints() leaves out. Points added one by one to an
// empty spline therefore fill these ends too: after two the count is 0, after three it is 1, and
// after four it is 2 with the length 10 between the middle points. Values cross into Lua as
// copies, so engine code keeps its own spline.
INSTANTIATE_TEST_SUITE_P(
    Vspline, ScriptTest,
    ::testing::Values(
        ScriptCase{"return vspline({0, 0, 100, 0, 100, 100}):numPoints()", "3"},
        ScriptCase{"return vspline:new({0, 0, 100, 0, 100, 100}):numPoints()", "3"},
        ScriptCase{"return vspline.new({}, {0, 0, 100, 0, 100, 100}):numPoints()", "3"},
        // called with a dot, the table is taken as the class table: an empty spline
        ScriptCase{"local s = vspline.new({0, 0, 100, 0}) return s:numPoints() .. ' ' .. s:length()", "0 0"},
        ScriptCase{"local s = vspline() return s:numPoints() .. ' ' .. tostring(s)", "0 vspline(len: 0.00)"},
        ScriptCase{"return vspline({0, 0, vvec2(50, 50), 100, 0}):numPoints()", "3"},
        ScriptCase{"return vspline({0, 0, 10, 0, 5}):numPoints()", "2"}, // a last unpaired number is dropped
        ScriptCase{"return vspline({'0', '0', '10', 0}):numPoints()", "2"},
        ScriptCase{"return vspline({5, 5}):numPoints()", "0"},
        ScriptCase{"return tostring(vspline({0, 0, 10, 0}))", "vspline(len: 10.00)"},
        ScriptCase{"return math.abs(vspline({0, 0, 10, 0}):length() - 10) < 1e-4", "true"},
        ScriptCase{"return tostring(vspline({0, 0, 10, 0}):calcPosition(0.5))", "vvec2(5.00, 0.00)"},
        ScriptCase{"return tostring(vspline({0, 0, 10, 0}):calcTangent(0.5))", "vvec2(1.00, 0.00)"},
        ScriptCase{"return vspline({0, 0, 10, 0}):calcNormal(0.5).y", "1"},
        ScriptCase{"return tostring(vspline():calcPosition(0.5))", "vvec2(0.00, 0.00)"},
        ScriptCase{"local s = vspline({0, 0, 10, 0}) s:addPoint(20, 0) s:addPoint(vvec2(30, 0)) return s:numPoints()",
                   "4"},
        ScriptCase{"local s = vspline() s:addPoint(0, 0) s:addPoint(vvec2(10, 0)) local a = s:numPoints() "
                   "s:addPoint(20, 0) local b = s:numPoints() .. ' ' .. tostring(s) s:addPoint(30, 0) "
                   "return a .. ' ' .. b .. ' ' .. s:numPoints() .. ' ' .. tostring(s)",
                   "0 1 vspline(len: 0.00) 2 vspline(len: 10.00)"},
        ScriptCase{"return getmetatable(vspline()) == vspline", "true"},
        // misuse
        ScriptCase{"vspline({0, 0, 10, 0}, nil, nil, 1)", "bad argument #3 to 'vspline' (userdata expected, got nil)"},
        ScriptCase{"vspline.new(nil, 5)", "bad argument #2 to 'new' (userdata expected, got number)"},
        ScriptCase{"vspline.new(nil, {0, 0, 100, 0})", "bad argument #2 to 'new' (userdata expected, got table)"},
        ScriptCase{"vspline({0, 0, 10, 0}, vvec2(), vvec2(), 'x')",
                   "bad argument #5 to 'vspline' (number expected, got string)"},
        ScriptCase{"vspline({0, 0, true})", "bad argument #-1 to 'vspline' (userdata expected, got boolean)"},
        ScriptCase{"return vspline.length(vvec2())", "bad argument #1 to 'length' (vspline expected, got userdata)"},
        ScriptCase{"return vspline.numPoints(1)", "bad argument #1 to 'numPoints' (userdata expected, got number)"},
        ScriptCase{"vspline():addPoint()", "bad argument #2 to 'addPoint' (number expected, got no value)"},
        ScriptCase{"vspline():addPoint({})", "bad argument #1 to 'addPoint' (userdata expected, got table)"},
        ScriptCase{"vspline({0, 0, 10, 0}):calcPosition(0/0)", "vspline.calcPosition: t must be a finite number"},
        ScriptCase{"vspline({0, 0, 10, 0}):calcNormal(math.huge)", "vspline.calcNormal: t must be a finite number"},
        ScriptCase{"vspline():calcTangent(-math.huge)", "vspline.calcTangent: t must be a finite number"},
        ScriptCase{"vspline():calcTangent()", "bad argument #1 to 'calcTangent' (number expected, got no value)"},
        // the finalizer frees only what a vspline owns
        ScriptCase{"debug.getregistry().vspline.__gc(vvec2())", "bad argument #1 to '__gc' (vspline expected, got "
                                                                 "userdata)"}));

// Goes past the count and looks at the stored points, since a wrong order or a vector read as a
// number pair could still give three points.
TEST_F(LuaTest, VsplineTakesNumberPairsAndVectorsInTableOrder)
{
    StackBalance balance(L);
    // Starts from an empty stack, so the value fetched next is at both the bottom and the top.
    lua_settop(L, 0);
    LuaInterface::execute(L, "s = vspline({0, 0, vvec2(50, 50), 100, 0})", "", "");
    lua_getglobal(L, "s");
    // The pointer leads into the value that Lua holds; the global s keeps that value alive while
    // it is read.
    const vtypes::Spline* spline = LuaInterface::toVspline(L);
    // Three given points and two at the ends make 5. The assertion stops the test on a wrong
    // count, because the iterators below step in from both ends.
    ASSERT_EQ(spline->points.size(), 5u); // with the two phantom end points
    // Leaves out the first and the last stored point, so the comparison covers those the script
    // passed.
    const std::vector<vtypes::Vector2> points(spline->points.begin() + 1, spline->points.end() - 1);
    EXPECT_EQ(points, (std::vector<vtypes::Vector2>{{0, 0}, {50, 50}, {100, 0}}));
    EXPECT_FALSE(spline->closed);
    lua_pop(L, 1);
}

// The fourth argument closes the spline when it is 1; with 2 the same points stay open, so it is
// not read as a plain true or false.
TEST_F(LuaTest, VsplineIsClosedByOneWithTangentsGiven)
{
    StackBalance balance(L);
    lua_settop(L, 0);
    // Both tangents have to be given to reach the fourth argument, since the constructor refuses
    // nil in their place. Two splines from one script differ in that argument alone.
    LuaInterface::execute(L, "s = vspline({0, 0, 10, 0, 10, 10}, vvec2(0, 0), vvec2(0, 0), 1)"
                             " t = vspline({0, 0, 10, 0, 10, 10}, vvec2(0, 0), vvec2(0, 0), 2)", "", "");
    lua_getglobal(L, "s");
    EXPECT_TRUE(LuaInterface::toVspline(L)->closed);
    lua_pop(L, 1);
    lua_getglobal(L, "t");
    EXPECT_FALSE(LuaInterface::toVspline(L)->closed);
    lua_pop(L, 1);
}

TEST_F(LuaTest, PushedValuesAreCopiesOfTheEngineValues)
{
    StackBalance balance(L);
    lua_settop(L, 0);
    vtypes::Spline spline;
    spline.setPoints({{0, 0}, {10, 0}, {10, 10}});
    LuaInterface::pushVspline(L, spline);
    // Emptying the source after the push shows whether the points are shared: the copy must still
    // have its 3 + 2 = 5.
    spline.points.clear();
    const vtypes::Spline* copy = LuaInterface::toVspline(L);
    EXPECT_EQ(copy->points.size(), 5u);
    // Clearing the point list leaves totalLength of the source as it was, so it can still serve as
    // the expected value.
    EXPECT_NEAR(copy->totalLength, spline.totalLength, 1e-9);
    // Three points make two segments, and the map has an entry for each.
    EXPECT_EQ(copy->lengthMap.size(), 2u);
    // The copy is held by the stack alone, so its pointer must not be used after this.
    lua_pop(L, 1);

    vtypes::Vector2 vector(1.25f, -2.5f);
    LuaInterface::pushVvec2(L, vector);
    // The same check for a vector: the change to the source must not show in the pushed value.
    vector.x = 9;
    EXPECT_EQ(*LuaInterface::toVvec2(L, -1), vtypes::Vector2(1.25f, -2.5f));
    lua_pop(L, 1);
    // A wrong type raises a Lua error, which needs a protected call around it. The function has no
    // name for Lua, hence the '?' in the message, and the -1 is the index as it was passed.
    EXPECT_EQ(protectedCall(L, [](lua_State* s) { lua_pushnumber(s, 1); LuaInterface::toVvec2(s, -1); }),
              "bad argument #-1 to '?' (userdata expected, got number)");
}

} // namespace
