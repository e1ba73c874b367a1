// The script class vvec2: construction, methods, operators and the checks of their arguments.

#include <gtest/gtest.h>
#include <vorn/testing/luatesting.h>

using namespace vorn;

namespace {

using vorn::testing::ScriptCase;
using vorn::testing::ScriptTest;

// Runs short Lua chunks against vvec2 and compares each outcome, a returned value or the message
// of a raised error, with the text beside it. Vectors built through the class are rounded first,
// so fractional operands must be set by field: vvec2(3, 0.5) multiplies as (3, 0) and turns (2, 4)
// into (6, 0), while w.y = 0.5 gives (6, 2). The circle's edge counts as inside: (4, 5) lies (3,
// 4) from centre (1, 1), exactly 5 away. Angle and rotation run in opposite senses: rotating (1,
// 0) by 90 gives (0, 1), whose angle reads -90. Error texts are matched with their argument
// numbers, which the class call shifts by one.
INSTANTIATE_TEST_SUITE_P(
    Vvec2, ScriptTest,
    ::testing::Values(
        // construction rounds to integers, ties to even; set and the fields keep fractions
        ScriptCase{"return tostring(vvec2.new(1.5, 2.5))", "vvec2(2.00, 2.00)"},
        ScriptCase{"return tostring(vvec2.new(-0.5, -1.5))", "vvec2(0.00, -2.00)"},
        ScriptCase{"return tostring(vvec2.new())", "vvec2(0.00, 0.00)"},
        ScriptCase{"return tostring(vvec2.new(nil, 3))", "vvec2(0.00, 3.00)"},
        ScriptCase{"return tostring(vvec2('3', 4.4))", "vvec2(3.00, 4.00)"},
        // only the class call moves the arguments on
        ScriptCase{"return tostring(vvec2:new(7))", "calling 'new' on bad self (number expected, got table)"},
        ScriptCase{"local v = vvec2() v:set(1.5, 2.5) return tostring(v)", "vvec2(1.50, 2.50)"},
        ScriptCase{"local v = vvec2() v.x = '7' v.y = 0.25 return tostring(v)", "vvec2(7.00, 0.25)"},
        ScriptCase{"local v = vvec2(5, 5) v.x = 'abc' v.y = {} return tostring(v)", "vvec2(0.00, 0.00)"},
        ScriptCase{"local v = vvec2(5, 6) return v.x + v['y'] * 10", "65"},
        ScriptCase{"return vvec2(1, 2).z", "nil"},
        ScriptCase{"return type(vvec2(1, 2).length)", "function"},
        // methods are looked up in the class table at each access
        ScriptCase{"function vvec2.twice(v) return v * 2 end return tostring(vvec2(1, 2):twice())",
                   "vvec2(2.00, 4.00)"},
        ScriptCase{"return getmetatable(vvec2()) == vvec2", "true"},
        // lengths: squaredLength gives the length too
        ScriptCase{"return vvec2(3, 4):length()", "5"},
        ScriptCase{"return vvec2(3, 4):squaredLength()", "5"},
        ScriptCase{"return vvec2(3, 4):isInCircle(0, 0, 5)", "true"},
        ScriptCase{"return vvec2(3, 4):isInCircle(0, 0, 4.99)", "false"},
        ScriptCase{"return vvec2(4, 5):isInCircle(1, 1, 5)", "true"},
        ScriptCase{"return vvec2(1, 0):angle()", "0"},
        ScriptCase{"return vvec2(0, 1):angle()", "-90"},
        ScriptCase{"return vvec2(0, -1):angle()", "90"},
        ScriptCase{"return vvec2(-1, 0):angle()", "-180"},
        ScriptCase{"local r = vvec2(1, 0):rotated(90) return math.abs(r.x) < 1e-6 and math.abs(r.y - 1) < 1e-6",
                   "true"},
        ScriptCase{"local v = vvec2(1, 0) local n = select('#', v:rotate(90)) return n .. ' ' .. tostring(v)",
                   "0 vvec2(0.00, 1.00)"},
        ScriptCase{"return tostring(vvec2(0, 0):normalized())", "vvec2(0.00, 0.00)"},
        ScriptCase{"local v = vvec2(3, 4) local w = v:normalized() return tostring(v) .. tostring(w)",
                   "vvec2(3.00, 4.00)vvec2(0.60, 0.80)"},
        ScriptCase{"local v = vvec2(0, -2) v:normalize() return tostring(v)", "vvec2(0.00, -1.00)"},
        ScriptCase{"local v = vvec2() v:normalize() return tostring(v)", "vvec2(0.00, 0.00)"},
        ScriptCase{"return vvec2(1, 2):dot(vvec2(3, 4))", "11"},
        ScriptCase{"return vvec2(1, 2):dot(3, 4)", "11"},
        ScriptCase{"return vvec2(1, 2):dot(3, 4, 5)", "11"},
        // operators
        ScriptCase{"return tostring(vvec2(2, 4) * 2)", "vvec2(4.00, 8.00)"},
        ScriptCase{"return tostring(vvec2(2, 4) * '0.5')", "vvec2(1.00, 2.00)"},
        ScriptCase{"return tostring(vvec2(2, 4) * vvec2(3, 0.5))", "vvec2(6.00, 0.00)"},
        ScriptCase{"local w = vvec2(3, 0) w.y = 0.5 return tostring(vvec2(2, 4) * w)", "vvec2(6.00, 2.00)"},
        ScriptCase{"return tostring(vvec2(2, 4) / 2)", "vvec2(1.00, 2.00)"},
        ScriptCase{"return tostring(vvec2(2, 4) / vvec2(4, 8))", "vvec2(0.50, 0.50)"},
        ScriptCase{"return tostring(vvec2(2, 4) / 0)", "vvec2(inf, inf)"},
        ScriptCase{"return tostring(vvec2(2, 4) + vvec2(1, 1))", "vvec2(3.00, 5.00)"},
        ScriptCase{"return tostring(vvec2(2, 4) - vvec2(1, 1))", "vvec2(1.00, 3.00)"},
        ScriptCase{"local a = vvec2(1, 1) local b = a + vvec2() b.x = 9 return a.x", "1"}, // a new value
        ScriptCase{"return vvec2(1, 2) == vvec2(1, 2)", "true"},
        ScriptCase{"return vvec2(1, 2) == vvec2(2, 1)", "false"},
        ScriptCase{"return tostring(vvec2(1, 2))", "vvec2(1.00, 2.00)"},
        // misuse
        ScriptCase{"local v = vvec2() v.z = 1", "invalid vvec2 property: 'z', only 'x' and 'y' are allowed."},
        ScriptCase{"local v = vvec2() v[1] = 1", "invalid vvec2 property: '1', only 'x' and 'y' are allowed."},
        ScriptCase{"return vvec2()[{}]", "C++ interface: Unable to convert table to string at stack index 2"},
        ScriptCase{"return 2 * vvec2(2, 4)", "bad argument #1 to '?' (userdata expected, got number)"},
        ScriptCase{"return vvec2(2, 4) + 1", "bad argument #2 to '?' (userdata expected, got number)"},
        ScriptCase{"return vvec2(2, 4) * {}", "bad argument #2 to '?' (userdata expected, got table)"},
        ScriptCase{"return vvec2(1, 2):dot()", "bad argument #2 to 'dot' (number expected, got no value)"},
        ScriptCase{"return vvec2(1, 2):dot(vspline())", "bad argument #1 to 'dot' (vvec2 expected, got userdata)"},
        ScriptCase{"return vvec2.length({})", "bad argument #1 to 'length' (userdata expected, got table)"},
        ScriptCase{"return vvec2.length(newproxy())", "bad argument #1 to 'length' (vvec2 expected, got userdata)"},
        ScriptCase{"return vvec2.new({})", "bad argument #1 to 'new' (number expected, got table)"},
        ScriptCase{"return vvec2(1, 'a')", "bad argument #3 to 'vvec2' (number expected, got string)"},
        ScriptCase{"vvec2():set(1)", "bad argument #2 to 'set' (number expected, got no value)"},
        ScriptCase{"return vvec2():rotated('x')", "bad argument #1 to 'rotated' (number expected, got string)"}));

} // namespace
