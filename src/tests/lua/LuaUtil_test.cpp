// The script namespaces util and string: random numbers on the engine's generator, float
// comparison, including script files, and the string additions with their argument checks.

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tarvoui/animators.h>
#include <tarvoui/imagebox.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Scene.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/testing/luatesting.h>
#include <yktypes/random.h>
#include <yktypes/testing/logcapture.h>

using namespace vorn;

namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;
using vorn::testing::LuaTest;
using vorn::testing::StackBalance;

using vorn::testing::ScriptCase;
using vorn::testing::ScriptTest;

// Checks the string additions and the util functions by running short scripts and comparing the
// result or the exact error text. Two tables hold the calls whose answer is fixed. Random numbers
// are checked by seeding the engine's generator, taking a draw and seeding it again, so that the
// script gets the same draw. Further tests include script files that are missing, that fail
// halfway or that write a global. The last fixture loads a chapter with two boxes and an animator,
// for the functions that depend on objects or on the active scene.
INSTANTIATE_TEST_SUITE_P(
    String, ScriptTest,
    ::testing::Values(
        ScriptCase{"return string.starts_with('abc', 'ab')", "true"},
        ScriptCase{"return string.starts_with('abc', '')", "true"},
        ScriptCase{"return string.starts_with('ab', 'abc')", "false"},
        ScriptCase{"return string.starts_with(123, 12)", "Error calling string.starts_with(string, string), passed "
                                                        "argument 1 as a number, expected string"},
        ScriptCase{"return string.starts_with('abc', 1)", "Error calling string.starts_with(string, string), passed "
                                                         "argument 2 as a number, expected string"},
        ScriptCase{"return string.starts_with('abc', nil)", "string function expects 2 string arguments, got string "
                                                           "and nil"},
        ScriptCase{"return string.starts_with('abc')", "Error calling string.starts_with(string, string) with 1 "
                                                      "arguments, function expects 2 arguments)"},
        ScriptCase{"return string.ends_with('abc', 'bc')", "true"},
        ScriptCase{"return string.ends_with('abc', 'abcd')", "false"},
        ScriptCase{"return string.ends_with('abc', '')", "true"},
        ScriptCase{"return string.ends_with(newproxy(), 'a')", "string function expects 2 string arguments, got "
                                                              "userdata and string"},
        ScriptCase{"return ('abc'):contains('')", "true"},
        ScriptCase{"return string.contains('abc', 'bc')", "true"},
        ScriptCase{"return string.contains('abc', 'cb')", "false"},
        ScriptCase{"return string.contains(nil, nil)", "string function expects 2 string arguments, got nil and "
                                                       "nil"},
        ScriptCase{"return string.replace('aaa', 'aa', 'b')", "ba"},
        ScriptCase{"return string.replace('abc', '', 'x')", "abc"},
        ScriptCase{"return string.replace('a%b', '%', '%%')", "a%%b"},
        ScriptCase{"return string.replace('abc', 2, 'x')", "Error calling string.replace(string, string, string), "
                                                          "passed argument 2 as a number, expected string"},
        ScriptCase{"return string.replace(nil, 'a', 'b')", "C++ interface: Unable to convert nil to string at stack "
                                                          "index 1"},
        ScriptCase{"return string.trim('xxaxx', 'x')", "a"},
        ScriptCase{"return '[' .. string.trim('  a ') .. ']'", "[a]"},
        ScriptCase{"return '[' .. string.ltrim('  a ') .. ']'", "[a ]"},
        ScriptCase{"return '[' .. string.rtrim('  a ') .. ']'", "[  a]"},
        ScriptCase{"return '[' .. string.trim('xxxx', 'x') .. ']'", "[]"},
        ScriptCase{"return string.trim('a', 'xy')", "optional argument to string.trim must be a single character "
                                                   "string"},
        ScriptCase{"return string.ltrim('a', '')", "optional argument to string.ltrim must be a single character "
                                                  "string"},
        ScriptCase{"return string.rtrim('a', nil)", "C++ interface: Unable to convert nil to string at stack index "
                                                   "2"},
        ScriptCase{"return string.rtrim()", "Error calling string.rtrim(string, [string]) with 0 arguments, "
                                            "function expects 1 to 2 arguments)"},
        ScriptCase{"local t = string.split_string('a,,b', ',') return #t .. ':' .. table.concat(t, '|')", "3:a||b"},
        ScriptCase{"local t = string.split_string('', ',') return #t .. ':' .. table.concat(t, '|')", "1:"},
        ScriptCase{"local t = string.split_string('a<>b<>', '<>') return #t .. ':' .. table.concat(t, '|')",
                   "3:a|b|"},
        ScriptCase{"return string.split_string('a')", "Error calling string.split(string, string) with 1 arguments, "
                                                     "function expects 2 arguments)"},
        ScriptCase{"return string.split_string('a', {})", "Error calling string.split(string, string), passed "
                                                         "argument 2 as a table, expected string"},
        ScriptCase{"return string.split_string('abc', '')", "string.split_string: the delimiter is empty"},
        ScriptCase{"return string.utf8_size('\xc3\xa9\xc3\xa0" "a')", "3"},
        ScriptCase{"return string.utf8_size('')", "0"},
        ScriptCase{"return string.utf8_size()", "Error calling string.utf8size(string) with 0 arguments, function "
                                                "expects 1 arguments)"},
        ScriptCase{"return string.utf8_substr('m\xc3\xa9tro', 1, 3)", "\xc3\xa9tr"},
        ScriptCase{"return string.utf8_substr('abc', 1)", "bc"},
        ScriptCase{"return '[' .. string.utf8_substr('abc', 3) .. ']'", "[]"},
        ScriptCase{"return '[' .. string.utf8_substr('abc', 7) .. ']'", "[]"},
        ScriptCase{"return string.utf8_substr('abc', -2, 2)", "ab"},
        ScriptCase{"return string.utf8_substr('abc', 1.9, 9)", "bc"},
        ScriptCase{"return '[' .. string.utf8_substr('abc', 0, 0) .. ']'", "[]"},
        ScriptCase{"return '[' .. string.utf8_substr('abc', 0, -1) .. ']'", "[]"},
        ScriptCase{"return string.utf8_substr('abc')", "Error calling string.utf8_substr(string, number, [number]) "
                                                      "with 1 arguments, function expects 2 to 3 arguments)"},
        ScriptCase{"return string.utf8_substr('abc', '1')", "Error calling string.utf8_substr(string, number, "
                                                           "[number]), passed argument 2 as a string, expected number"},
        // the standard functions stay
        ScriptCase{"return string.upper('a') .. string.format('%d', 5)", "A5"}));

// The random rows here give the same answer whatever the draw. A range whose end lies below its
// start returns the start, as in rand(10, 5) and irand(7, 3). irand(2) gives 1 because its share
// of the draw is cut to 0. For floatEquals the difference must be smaller than the tolerance: 1
// and 1.5 with 0.5 are not equal, 1 and 1.4 are. Running set.lua twice on the globals gives 10 and
// once in a table gives 5, so the file adds to an earlier value.
INSTANTIATE_TEST_SUITE_P(
    Util, ScriptTest,
    ::testing::Values(
        ScriptCase{"return util.rand(10, 5)", "10"},
        ScriptCase{"return util.rand(-3)", "0"},
        ScriptCase{"return util.rand('x')", "0"},
        ScriptCase{"return util.rand(1, 2, 3)", "util.rand() can only be called with 0, 1 or 2 arguments."},
        ScriptCase{"return util.irand(1) .. util.irand(0) .. util.irand(-5) .. util.irand(2)", "1111"},
        ScriptCase{"return util.irand(3, 3)", "3"},
        ScriptCase{"return util.irand(7, 3)", "7"},
        ScriptCase{"return util.irand(1, 2, 3)", "util.irand() can only be called with 0, 1 or 2 arguments."},
        ScriptCase{"return util.floatEquals(1.0, 1.00005)", "true"},
        ScriptCase{"return util.floatEquals(1.0, 1.001)", "false"},
        ScriptCase{"return util.floatEquals(1, 1.5, 0.5)", "false"},
        ScriptCase{"return util.floatEquals(1, 1.4, 0.5)", "true"},
        ScriptCase{"return util.floatEquals(1)", "Error calling util.floatEquals(number, number, [number]) with 1 "
                                                 "arguments, function expects 2 to 3 arguments)"},
        ScriptCase{"return util.floatEquals(1, '1')", "Error calling util.floatEquals(number, number, [number]), "
                                                      "passed argument 2 as a string, expected number"},
        ScriptCase{"return util.transformPoint(1, 2, 'a')", "Error calling util.transformPoint(number, number, "
                                                           "object, object) with 3 arguments, function expects 4 "
                                                           "arguments)"},
        ScriptCase{"return util.transformPoint(1, 2, 3, 'b')", "Error calling util.transformPoint(number, number, "
                                                              "object, object), passed argument 3 as a number, "
                                                              "expected object"},
        ScriptCase{"util.include('a', 'b', 'c')", "Error calling util.include(string, [string]) with 3 arguments, "
                                                  "function expects 1 to 2 arguments)"},
        ScriptCase{"util.include(1)", "Error calling util.include(string, [string]), passed argument 1 as a "
                                      "number, expected string"},
        // the file and the environment are read whole: cut at a NUL byte they would name others
        ScriptCase{"util.include('data/util/set.lua\\0x')",
                   "C++ interface: Unable to use 'data/util/set.lua\\000x' as a name, it holds a NUL byte"},
        ScriptCase{"env = {} util.include('data/util/set.lua', 'env\\0x')",
                   "C++ interface: Unable to use 'env\\000x' as a name, it holds a NUL byte"},
        // the included file runs globally or in the given table
        ScriptCase{"util.include('data/util/set.lua') util.include('data/util/set.lua', '') return setByInclude",
                   "10"},
        ScriptCase{"env = {} util.include('data/util/set.lua', 'env') return env.setByInclude .. ' ' .. "
                   "tostring(setByInclude)",
                   "5 nil"}));

// A draw of the generator, replayed: `call` must give `expected(r)` for the draw r it takes.
struct RandomCase {
    // The call is pasted after "value = ", so it must be an expression with one result.
    const char* call;
    // Takes the draw as a double, so a product such as r * 4 is not cut; the irand rows cast to an
    // integer where the cut belongs.
    std::function<double(double)> expected;
};

// The rows repeat the arithmetic of the functions for a known draw. With r = 16384, rand(2, 3.5)
// is 2 + 16384 * 1.5 / 32768 = 2.75, and irand(6) is 1 + 81920 / 32768, where the integer division
// gives 2 and the result is 3.
TEST_F(LuaTest, RandomNumbersComeFromOneDrawOfTheEngineGenerator)
{
    // Bounds of irand lose their fraction towards zero before the range is taken: 2.9 and 5.9
    // become 2 and 5, a span of 3, and -5.5 becomes -5, a span of 4 up to -1. Without arguments
    // the span is 2147483646, and its product with the draw needs 64 bits.
    const std::vector<RandomCase> cases = {
        {"util.rand()", [](double r) { return r / 32768; }},
        {"util.rand(4)", [](double r) { return r * 4 / 32768; }},
        {"util.rand('4')", [](double r) { return r * 4 / 32768; }},
        {"util.rand(2, 3.5)", [](double r) { return 2 + r * 1.5 / 32768; }},
        {"util.irand(6)", [](double r) { return 1 + std::int64_t(5 * r) / 32768; }},
        {"util.irand(2.9, 5.9)", [](double r) { return 2 + std::int64_t(3 * r) / 32768; }},
        {"util.irand(-5.5, -1)", [](double r) { return -5 + std::int64_t(4 * r) / 32768; }},
        {"util.irand()", [](double r) { return 1 + std::int64_t(2147483646) * std::int64_t(r) / 32768; }},
    };
    // Three seeds give three different starting points for the eight calls, so a match by chance
    // with a single draw is unlikely to hide a wrong formula.
    for (unsigned seed : {1u, 7u, 12345u}) {
        for (const RandomCase& c : cases) {
            // Seeding here fixes the draw that is read next as r.
            yktypes::seedRandom(seed);
            const double r = yktypes::randomInt();
            // Reading r moved the generator on. Seeding again puts it back, so that the script's
            // call takes the same r; without this it would get the following draw.
            yktypes::seedRandom(seed);
            // The result goes through a global because execute() is used here to run a statement;
            // lua_getglobal then fetches the number unrounded, with no detour through text.
            LuaInterface::execute(L, std::string("value = ") + c.call, "", "");
            lua_getglobal(L, "value");
            EXPECT_DOUBLE_EQ(lua_tonumber(L, -1), c.expected(r)) << c.call << " with the draw " << r;
            // Removes the number again, so the stack does not grow over the 24 rounds of the two
            // loops.
            lua_pop(L, 1);
        }
    }
}

// Looks at the ends of the range over many draws, where the test above compares single ones. The
// loops collect the lowest and highest value, and which results of irand(6) occur.
TEST_F(LuaTest, IrandStaysWithinItsRangeOverTheWholeGenerator)
{
    // With a fixed seed the draws are the same in each run, so the exact lowest and highest values
    // can be compared.
    yktypes::seedRandom(99);
    // The variable negative also counts values with a fraction, so 0 means that the 100000 results
    // were whole and not below zero. low and high start at the infinities, so the first draw
    // replaces both.
    const std::vector<std::string> values = results(R"(
        local low, high, negative = math.huge, -math.huge, 0
        for i = 1, 100000 do
            local v = util.irand(100000)
            if v < 0 or v ~= math.floor(v) then negative = negative + 1 end
            low = math.min(low, v) high = math.max(high, v)
        end
        local six = {}
        for i = 1, 1000 do local v = util.irand(6) six[v] = true end
        local wide = -math.huge
        for i = 1, 2000 do wide = math.max(wide, util.irand()) end
        return low, high, negative, six[0], six[1] and six[5], six[6], wide > 2^31 * 0.9, util.irand(2))");
    // The highest draw is 32767, which gives 1 + 99999 * 32767 / 32768, cut to 1 + 99995 = 99996.
    // In the same way irand(6) ends at 1 + 4 = 5, so six[6] stays nil, and irand(2) gives 1. The
    // wide range is held to 0.9 * 2^31, since 2000 draws need not hit the very top.
    EXPECT_EQ(values, (std::vector<std::string>{"1", "99996", "0", "nil", "true", "nil", "true", "1"}));
}

TEST_F(LuaTest, IncludeOfAMissingFileIsAnErrorOfTheCaller)
{
    StackBalance balance(L);
    // The assignment after the include shows whether the script went on. The error ends the chunk
    // at the include, so reached is still nil when it is read below.
    const std::string error = outcome("util.include('data/util/none.lua') reached = true");
    // The two ends are compared separately, so the text that Lua puts between the opening bracket
    // and the message may vary.
    EXPECT_THAT(error, StartsWith("["));
    EXPECT_THAT(error, EndsWith("Lua file 'data/util/none.lua' not found"));
    EXPECT_EQ(result("return reached"), "nil");
}

// A failing file differs from a missing one: here the error goes to the log and the include
// returns to the caller.
TEST_F(LuaTest, AnErrorInsideAnIncludedFileIsReportedAndTheCallerGoesOn)
{
    StackBalance balance(L);
    // Must exist before the script runs, or the message would be gone by the time it is looked
    // for.
    yktypes::testing::LogCapture log("vorn");
    // beforeFailure was set before the file failed and keeps its value; afterFailure was not
    // reached. That the return statement delivers both shows that the caller carried on.
    EXPECT_EQ(result("util.include('data/util/fail.lua') return tostring(beforeFailure) .. ' ' .. "
                     "tostring(afterFailure)"),
              "true nil");
    const std::vector<std::string> lines = log.messages();
    // An assertion that stops the test, because lines[0] is read below and an empty list would
    // have no such element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], StartsWith("Scripting error: "));
    // The line number belongs to the included file, so a change to fail.lua that moves the failing
    // line must change this text too.
    EXPECT_THAT(lines[0], ::testing::HasSubstr("data/util/fail.lua>:4: in main chunk"));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("attempt to index local 'missing'"));
}

// The engine on the test game with ch1 loaded and two image boxes in it: "a" at (10, 20) and "b" at
// (0, 0), twice as large, plus an animator "pulse" attached to "a".
class UtilObjectsTest : public vorn::testing::EngineTest {
protected:
    // The engine has to run before the chapter is fetched and loaded, and the chapter has to exist
    // before objects are registered in it. Registration is what lets scripts find the boxes as
    // ch1.a and ch1.b.
    void SetUp() override
    {
        EngineTest::SetUp();
        start();
        ch1 = getChapter("ch1");
        ch1->load();
        a = new tarvoui::ImageBox("a", vtypes::Rectangle(10, 20, 50, 50));
        b = new tarvoui::ImageBox("b", vtypes::Rectangle(0, 0, 50, 50));
        // A scale other than 1 on the target makes the transform test sensitive to the scale; with
        // two plain boxes a pure shift would pass as well.
        b->setProperty("scale", "2,2");
        ch1->registerObjects(a);
        ch1->registerObjects(b);
        // Gives the scripts a name, ch1.pulse, that is found by the lookup but is not a
        // tarvoui::Object.
        a->attachAndRegisterChild(new tarvoui::Animators::AlphaChanger("pulse"));
    }
    void TearDown() override
    {
        // The include test points the active scene at a local Scene, which is gone when its body
        // ends. The pointer is cleared before anything else is torn down, so that no later step
        // can follow it.
        activeScene() = nullptr;
        // The chapter is deleted while the engine is still up, and the base TearDown() comes last.
        delete ch1;
        EngineTest::TearDown();
    }

    // Deleted by TearDown(), so a test must not delete it.
    Chapter* ch1 = nullptr;
    // The fixture keeps this pointer and b for the tests and does not delete either box itself,
    // since both are registered in the chapter.
    tarvoui::Object* a = nullptr;
    tarvoui::Object* b = nullptr;
};

TEST_F(UtilObjectsTest, TransformPointGoesFromOneObjectsSpaceIntoAnothers)
{
    // The expected point is worked out with the framework's own calls: from the space of a up to
    // the top, given as nullptr, and from there down into b.
    const vtypes::Vector2 expected = b->transformToLocalSpace(a->transformToAncestorSpace({1, 2}, nullptr), nullptr);
    // The first object is given by name and the second as a script object, so one call covers both
    // forms.
    EXPECT_EQ(vorn::testing::scriptResult("local x, y = util.transformPoint(1, 2, 'ch1.a', object.getObject('ch1.b')) "
                                          "return string.format('%.3f %.3f', x, y)"),
              ystr::format("%.3f %.3f", expected.x, expected.y));
    // With the same object on both sides the way up and the way down cancel, and the point comes
    // back as it was.
    EXPECT_EQ(vorn::testing::scriptResults("return util.transformPoint(1, 2, 'ch1.a', 'ch1.a')"),
              (std::vector<std::string>{"1", "2"}));
    // The name is found, so the refusal comes from the type of what it names and points at
    // argument 4.
    EXPECT_EQ(vorn::testing::scriptOutcome("return util.transformPoint(0, 0, 'ch1.a', 'ch1.pulse')"),
              "util.transformPoint: argument 4 names 'ch1.pulse', which is no object and has no space to transform "
              "through");
    // A name that is not found gives the lookup's own error, with the chapter and the object named
    // separately.
    EXPECT_EQ(vorn::testing::scriptOutcome("return util.transformPoint(0, 0, 'ch1.nosuch', 'ch1.a')"),
              "Object 'nosuch' not found in 'ch1' dataset.");
}

TEST_F(UtilObjectsTest, IncludeRunsInTheActiveScenesTableWithoutAnEnvironment)
{
    // A local object, so it lives until the end of this test; TearDown() clears the pointer to it.
    Scene room(ch1, "room", "room1.scene");
    activeScene() = &room;
    // The scene's table passes reads on to the globals but keeps writes to itself. So the included
    // file can use global functions while setByInclude lands in the room.
    vorn::testing::scriptResult("ch1.room = setmetatable({}, {__index = _G})");
    // rawget looks at the globals without any metatable, so nil proves that the file wrote nothing
    // there.
    EXPECT_EQ(vorn::testing::scriptOutcome("util.include('data/util/set.lua') "
                                           "return ch1.room.setByInclude .. ' ' .. tostring(rawget(_G, "
                                           "'setByInclude'))"),
              "5 nil");
    // An empty environment name selects the globals even with a scene active. The answer is 5 and
    // not 10, because the earlier run counted in the room's table.
    EXPECT_EQ(vorn::testing::scriptOutcome("util.include('data/util/set.lua', '') return setByInclude"), "5");
}

} // namespace
