// Registration of script functions and classes, argument checks, value conversion, table fields,
// dotted look-ups and the guard that keeps engine exceptions out of the interpreter.

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tarvolua/registered.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/luatesting.h>
#include <yktypes/testing/logcapture.h>

using namespace vorn;

namespace {

using ::testing::EndsWith;
using ::testing::MatchesRegex;
using vorn::testing::LuaTest;
using vorn::testing::protectedCall;
using vorn::testing::ScriptCase;
using vorn::testing::ScriptTest;
using vorn::testing::StackBalance;

// ---- argument checks ----

// What the script function check() asks of its arguments in the current case.
struct CheckCase {
    const char* name;  // the function name in messages
    const char* types; // the letters, or null
    int min;
    int max;           // max == min: luaAssertCallArgs, else luaAssertCallArgsRange
    const char* call;  // the arguments of the call
    const char* error; // the whole error text, "" when the call passes
};

const CheckCase* currentCheck = nullptr;

int check(lua_State* L)
{
    const CheckCase& c = *currentCheck;
    if (c.min == c.max)
        luaAssertCallArgs(L, c.min, c.name, c.types);
    else
        luaAssertCallArgsRange(L, c.min, c.max, c.name, c.types);
    // A string argument is then read as one, as the functions do.
    if (c.types && c.types[0] == 's')
        LuaInterface::toString(L, 1);
    return 0;
}

class ArgumentCheckTest : public LuaTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ArgumentCheckTest, GivesTheMessageWithTheSignature)
{
    currentCheck = &GetParam();
    LuaInterface::registerFunction(check, "t.check");
    StackBalance balance(L);
    // Called through pcall directly, the check's caller is not a Lua function: no position prefix.
    const std::string code = "local ok, e = pcall(t.check" + std::string(*GetParam().call ? ", " : "") +
                             GetParam().call + ") return e";
    EXPECT_EQ(result(code), *GetParam().error ? GetParam().error : "nil");
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ArgumentCheckTest,
    ::testing::Values(
        CheckCase{"util.transformPoint", "nnoo", 4, 4, "1, 2, 3",
                  "Error calling util.transformPoint(number, number, object, object) with 3 arguments, function "
                  "expects 4 arguments)"},
        CheckCase{"util.include", "ss", 1, 2, "'a', 'b', 'c'",
                  "Error calling util.include(string, [string]) with 3 arguments, function expects 1 to 2 "
                  "arguments)"},
        CheckCase{"util.include", "ss", 1, 2, "",
                  "Error calling util.include(string, [string]) with 0 arguments, function expects 1 to 2 "
                  "arguments)"},
        CheckCase{"util.include", "ss", 1, 2, "'a'", ""},
        CheckCase{"string.replace", "sss", 3, 3, "'a', 2, 'c'",
                  "Error calling string.replace(string, string, string), passed argument 2 as a number, expected "
                  "string"},
        // without letters, the count alone is checked
        CheckCase{"f", nullptr, 1, 1, "", "Error calling f() with 0 arguments, function expects 1 arguments)"},
        CheckCase{"f", nullptr, 1, 1, "{}", ""},
        // the range check's type message marks the positions after the ones given
        CheckCase{"f", "snb", 1, 3, "'a', 'b'",
                  "Error calling f(string, number, [boolean]), passed argument 2 as a string, expected number"},
        CheckCase{"f", "n", 1, 1, "'5'", "Error calling f(number), passed argument 1 as a string, expected number"},
        CheckCase{"f", "s", 1, 1, "nil", "C++ interface: Unable to convert nil to string at stack index 1"},
        CheckCase{"f", "o", 1, 1, "'name'", ""},
        CheckCase{"f", "o", 1, 1, "{}", ""},
        CheckCase{"f", "o", 1, 1, "3", "Error calling f(object), passed argument 1 as a number, expected object"},
        CheckCase{"f", "bt", 2, 2, "true, 1",
                  "Error calling f(boolean, table), passed argument 2 as a number, expected table"},
        CheckCase{"f", "f?", 2, 2, "print, {}", ""},
        CheckCase{"f", "f", 1, 1, "'print'",
                  "Error calling f(function), passed argument 1 as a string, expected function"},
        // nil, userdata and threads pass every letter, even an unknown one
        CheckCase{"f", "xnt", 3, 3, "nil, newproxy(), coroutine.create(function() end)", ""},
        CheckCase{"f", "x", 1, 1, "false", "Error calling f(?), passed argument 1 as a boolean, expected ?"},
        CheckCase{"f", nullptr, 0, 0, "1", "Error calling f() with 1 arguments, function expects 0 arguments)"},
        CheckCase{"f", "", 0, 0, "", ""},
        CheckCase{"f", "n", 1, 1, "100", ""}));

// The registered functions' argument errors show the call by the words of its letters, whatever names
// the reference gives its arguments (object.fade is "object.fade(object, alpha 0-255, speed, [delay s])"
// there).
INSTANTIATE_TEST_SUITE_P(
    RegisteredArgumentErrors, ScriptTest,
    ::testing::Values(
        ScriptCase{"util.transformPoint(1, 2, 'a')",
                   "Error calling util.transformPoint(number, number, object, object) with 3 arguments, function "
                   "expects 4 arguments)"},
        ScriptCase{"util.include('a', 'b', 'c')",
                   "Error calling util.include(string, [string]) with 3 arguments, function expects 1 to 2 "
                   "arguments)"},
        ScriptCase{"string.replace('abc', 2, 'x')",
                   "Error calling string.replace(string, string, string), passed argument 2 as a number, expected "
                   "string"},
        ScriptCase{"inventory.hasItem('a', 'b')",
                   "Error calling inventory.hasItem(string) with 2 arguments, function expects 1 arguments)"},
        // all optional; a range's type error brackets only the positions after those given
        ScriptCase{"vorn.showLoadingScreen('a', 'b')",
                   "Error calling vorn.showLoadingScreen([string]) with 2 arguments, function expects 0 to 1 "
                   "arguments)"},
        ScriptCase{"sound.play('a', 'b')",
                   "Error calling sound.play(string, number, [boolean]), passed argument 2 as a string, expected "
                   "number"},
        ScriptCase{"object.fade(1, 2, 3)",
                   "Error calling object.fade(object, number, number, [number]), passed argument 1 as a number, "
                   "expected object"},
        // a count without letters, the any-value letter, a table and a boolean
        ScriptCase{"font.setUseIdeographWords()",
                   "Error calling font.setUseIdiographWords() with 0 arguments, function expects 1 arguments)"},
        ScriptCase{"image.setProperty('a', 'w')",
                   "Error calling image.setProperty(string, string, ?) with 2 arguments, function expects 3 "
                   "arguments)"},
        ScriptCase{"ui.messageBox('x')",
                   "Error calling ui.messageBox(table), passed argument 1 as a string, expected table"},
        ScriptCase{"sys.setFullscreen('yes')",
                   "Error calling sys.setFullscreen(boolean), passed argument 1 as a string, expected boolean"}));

struct SignatureCase {
    const char* name;
    const char* types;
    const char* names;
    int required;
    const char* signature;
};

class FormatCallSignatureTest : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(FormatCallSignatureTest, WritesTheNamesOrTheLettersAsWords)
{
    EXPECT_EQ(LuaInterface::formatCallSignature(GetParam().name, GetParam().types, GetParam().required,
                                                GetParam().names),
              GetParam().signature);
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, FormatCallSignatureTest,
    ::testing::Values(SignatureCase{"util.include", "ss", nullptr, 1, "util.include(string, [string])"},
                      SignatureCase{"f", nullptr, nullptr, 0, "f()"}, SignatureCase{"f", "", nullptr, 3, "f()"},
                      SignatureCase{"f", "sntobf?x", nullptr, 8,
                                    "f(string, number, table, object, boolean, function, ?, ?)"},
                      SignatureCase{"f", "nn", nullptr, 0, "f([number], [number])"},
                      SignatureCase{"util.include", "ss", "file, environment", 1, "util.include(file, [environment])"},
                      SignatureCase{"f", nullptr, "on", 1, "f(on)"}, SignatureCase{"f", nullptr, "", 0, "f()"},
                      // a comma inside brackets, braces or parentheses belongs to its name
                      SignatureCase{"f", "tt", "{a=, b=}, (x, y)", 1, "f({a=, b=}, [(x, y)])"},
                      // a name short of the letters leaves the rest their words
                      SignatureCase{"f", "snb", "sound", 1, "f(sound, [number], [boolean])"}));

// The reference's form of a rule: its optional arguments from its minimum on; an unchecked function's
// names as given.
TEST(FormatCallSignature, WritesARuleAsTheReferenceShowsIt)
{
    const tarvolua::Arguments fade = tarvolua::argumentRange(3, 4, "onnn", "object, alpha 0-255, speed, delay s");
    EXPECT_EQ(tarvolua::formatCallSignature("object.fade", fade), "object.fade(object, alpha 0-255, speed, [delay s])");
    EXPECT_EQ(tarvolua::formatCallSignature("f", tarvolua::arguments(1, nullptr, "on")), "f(on)");
    EXPECT_EQ(tarvolua::formatCallSignature("util.rand", tarvolua::anyArguments("[[min,] max]")),
              "util.rand([[min,] max])");
    EXPECT_EQ(tarvolua::formatCallSignature("scene.lock", tarvolua::noArguments()), "scene.lock()");
    // letters without a count leave every argument optional
    EXPECT_EQ(tarvolua::formatCallSignature("f", tarvolua::Arguments{-1, -1, false, "sn", "a, b", nullptr}),
              "f([a], [b])");
}

struct NamingCase {
    tarvolua::Arguments rule;
    const char* fault; // "" when the rule names its arguments
};

class NamingFaultTest : public ::testing::TestWithParam<NamingCase> {};

// The check the reference's generator runs on every entry.
TEST_P(NamingFaultTest, FindsEveryArgumentWithoutItsName)
{
    EXPECT_EQ(std::string(tarvolua::findNamingFault(GetParam().rule).c_str()), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, NamingFaultTest,
    ::testing::Values(
        NamingCase{tarvolua::arguments(2, "ss", "key, value"), ""},
        NamingCase{tarvolua::argumentRange(3, 4, "onnn", "object, alpha 0-255, speed, delay s"), ""},
        NamingCase{tarvolua::arguments(1, "t", "{type=, text=, ...}"), ""},
        NamingCase{tarvolua::arguments(1, nullptr, "on"), ""},
        NamingCase{tarvolua::anyArguments("code or function, delay s, ..."), ""},
        NamingCase{tarvolua::noArguments(), ""},
        NamingCase{tarvolua::argumentRange(3, 4, "onnn", "object, alpha 0-255, speed"),
                   "has 4 arguments and 3 names (\"object, alpha 0-255, speed\")"},
        NamingCase{tarvolua::arguments(1, "s", "key, value"), "has 1 arguments and 2 names (\"key, value\")"},
        NamingCase{tarvolua::arguments(2, nullptr, "on"), "has 2 arguments and 1 names (\"on\")"},
        NamingCase{tarvolua::arguments(1, "s", ""), "has 1 arguments and 0 names (\"\")"},
        NamingCase{tarvolua::arguments(2, "ss", "key,value"), "has 2 arguments and 1 names (\"key,value\")"},
        NamingCase{tarvolua::arguments(3, "sss", "a, , c"), "an argument has no name in \"a, , c\""},
        NamingCase{tarvolua::anyArguments(nullptr), "its arguments have no names"},
        NamingCase{tarvolua::arguments(1, "s", nullptr), "its arguments have no names"}));

// ---- valueToString ----

struct PrintCase {
    const char* expression;
    const char* text;
};

class ValueToStringTest : public LuaTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(ValueToStringTest, PrintsTheValue)
{
    LuaInterface::execute(L, "value = " + ystr(GetParam().expression), "", "");
    StackBalance balance(L);
    lua_getglobal(L, "value");
    EXPECT_EQ(LuaInterface::valueToString(L, -1), GetParam().text);
    EXPECT_EQ(lua_type(L, -1), lua_type(L, lua_gettop(L))); // still the value, not converted
    lua_pop(L, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ValueToStringTest,
    ::testing::Values(
        PrintCase{"{1, 2, 3}", "{ 1, 2, 3 }"}, PrintCase{"{a = 1}", "{ a: 1 }"},
        PrintCase{"{[1.5] = 'x'}", "{ 1.500000: x }"},
        PrintCase{"{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}", "{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 ... }"},
        PrintCase{"{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}", "{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 ... }"},
        PrintCase{"{1, 2, 3, 4, 5, 6, 7, 8, 9}", "{ 1, 2, 3, 4, 5, 6, 7, 8, 9 }"}, PrintCase{"{}", "{  }"},
        PrintCase{"{t = {}}", "{ t: table }"}, PrintCase{"{{1}, {2}}", "{ table, table }"},
        PrintCase{"{['7'] = 'seven'}", "{ seven }"}, PrintCase{"{[true] = false}", "{ true: false }"},
        PrintCase{"2^31", "2147483648.000000"}, PrintCase{"-2^31", "-2147483648"}, PrintCase{"0.1", "0.100000"},
        PrintCase{"0.5", "0.500000"}, PrintCase{"7", "7"}, PrintCase{"-3", "-3"}, PrintCase{"'007'", "7"},
        PrintCase{"'1e2'", "100"}, PrintCase{"'text'", "text"}, PrintCase{"''", ""}, PrintCase{"nil", "nil"},
        PrintCase{"true", "true"}, PrintCase{"false", "false"}, PrintCase{"print", "function"},
        PrintCase{"function() end", "function"}, PrintCase{"coroutine.create(function() end)", "unknown"},
        PrintCase{"newproxy()", "userdata"},
        PrintCase{"newproxy(true); getmetatable(value).__tostring = function() return 'proxy' end", "proxy"},
        PrintCase{"newproxy(true); getmetatable(value).__tostring = function() return 5 end", "5"},
        PrintCase{"newproxy(true); getmetatable(value).__tostring = function() return true end", "true"},
        PrintCase{"newproxy(true); getmetatable(value).__tostring = function() return {} end", "userdata"},
        PrintCase{"newproxy(true); getmetatable(value).__tostring = function() error('x') end", "userdata"},
        PrintCase{"newproxy(true); getmetatable(value).__tostring = 'not a function'", "userdata"},
        PrintCase{"newproxy(true)", "userdata"},
        // a table used as a key of itself prints as "table", not endlessly
        PrintCase{"{}; value[value] = 1", "{ table: 1 }"}));

TEST_F(LuaTest, ValueToStringOfAnEmptyPositionIsNil)
{
    StackBalance balance(L);
    EXPECT_EQ(LuaInterface::valueToString(L, 5), "nil");
}

// ---- conversions ----

TEST_F(LuaTest, ToStringConvertsTextsNumbersAndBooleansAndRefusesTheRest)
{
    StackBalance balance(L);
    lua_pushnumber(L, 2.5);
    lua_pushboolean(L, 0);
    lua_pushliteral(L, "t");
    EXPECT_STREQ(LuaInterface::toString(L, 1), "2.5");
    EXPECT_EQ(lua_type(L, 1), LUA_TSTRING); // converted in place, as Lua does
    EXPECT_STREQ(LuaInterface::toString(L, 2), "false");
    EXPECT_STREQ(LuaInterface::toString(L, -1), "t");
    EXPECT_TRUE(LuaInterface::toBoolean(L, 3));
    EXPECT_FALSE(LuaInterface::toBoolean(L, 2));
    EXPECT_FALSE(LuaInterface::toBoolean(L, 9));
    lua_pop(L, 3);
    EXPECT_EQ(protectedCall(L, [](lua_State* s) { lua_newtable(s); LuaInterface::toString(s, -1); }),
              "C++ interface: Unable to convert table to string at stack index -1");
    EXPECT_EQ(protectedCall(L, [](lua_State* s) { LuaInterface::toString(s, 4); }),
              "C++ interface: Unable to convert no value to string at stack index 4");
}

TEST_F(LuaTest, PushHelpersPushNumbersTextsAndNilForANullText)
{
    StackBalance balance(L);
    EXPECT_EQ(LuaInterface::pushFloat(L, 1.5f), 1);
    EXPECT_EQ(LuaInterface::pushCString(L, nullptr), 1);
    EXPECT_EQ(LuaInterface::pushCString(L, "c"), 1);
    EXPECT_EQ(LuaInterface::pushString(L, std::string("a\0b", 3)), 1);
    EXPECT_EQ(lua_tonumber(L, 1), 1.5);
    EXPECT_TRUE(lua_isnil(L, 2));
    EXPECT_STREQ(lua_tostring(L, 3), "c");
    EXPECT_EQ(lua_objlen(L, 4), 3u);
    lua_pop(L, 4);
}

int returnMany(lua_State* L)
{
    const int count = static_cast<int>(lua_tonumber(L, 1));
    yarray<ystr> texts(static_cast<size_t>(count), ystr("x"));
    return LuaInterface::pushStrings(L, texts);
}

TEST_F(LuaTest, PushStringsGrowsTheStackOrRaisesWhenItCannot)
{
    LuaInterface::registerFunction(returnMany, "t.many");
    StackBalance balance(L);
    EXPECT_EQ(result("return select('#', t.many(0))"), "0");
    EXPECT_EQ(result("return select('#', t.many(5000))"), "5000");
    EXPECT_EQ(result("local ok, e = pcall(t.many, 200000) return e"),
              "Unable to return 200000 values: the Lua stack cannot grow that far");
}

struct PropertyCase {
    tarvoui::PropertyDescription::Type type;
    const char* value;
    const char* pushed; // valueToString of what was pushed
    int luaType;
};

class PushPropertyValueTest : public LuaTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(PushPropertyValueTest, PushesTheDeclaredType)
{
    StackBalance balance(L);
    EXPECT_EQ(LuaInterface::pushPropertyValue(L, GetParam().value, tarvoui::PropertyDescription("p", GetParam().type)),
              1);
    EXPECT_EQ(lua_type(L, -1), GetParam().luaType);
    EXPECT_EQ(LuaInterface::valueToString(L, -1), GetParam().pushed);
    lua_pop(L, 1);
}

using Type = tarvoui::PropertyDescription;
INSTANTIATE_TEST_SUITE_P(
    Types, PushPropertyValueTest,
    ::testing::Values(PropertyCase{Type::Int, "12", "12", LUA_TNUMBER},
                      PropertyCase{Type::Float, "2.5", "2.500000", LUA_TNUMBER},
                      PropertyCase{Type::Float, "abc", "0", LUA_TNUMBER},
                      PropertyCase{Type::Char, "-3", "-3", LUA_TNUMBER},
                      PropertyCase{Type::UChar, "255", "255", LUA_TNUMBER},
                      PropertyCase{Type::Bool, "false", "false", LUA_TBOOLEAN},
                      PropertyCase{Type::Bool, "0", "false", LUA_TBOOLEAN},
                      PropertyCase{Type::Bool, "1", "true", LUA_TBOOLEAN},
                      PropertyCase{Type::Bool, "", "true", LUA_TBOOLEAN},
                      PropertyCase{Type::String, "0", "0", LUA_TSTRING},
                      PropertyCase{Type::Rect, "1,2,3,4", "1,2,3,4", LUA_TSTRING},
                      PropertyCase{Type::Color, "FF0000", "FF0000", LUA_TSTRING}));

// ---- table fields ----

TEST_F(LuaTest, TableFieldHelpersReadTextsAndNumbersWithTheirDefaultsAndErrors)
{
    LuaInterface::execute(L, "fields = {name = 'n', count = 5, size = '2.5', t = {}, flag = true}", "", "");
    StackBalance balance(L);
    lua_getglobal(L, "fields"); // argument 1 of the helpers that read it
    ystr out = "unchanged";
    EXPECT_TRUE(LuaInterface::tryGetTableString(L, "name", out));
    EXPECT_EQ(out, "n");
    EXPECT_TRUE(LuaInterface::tryGetTableString(L, "count", out));
    EXPECT_EQ(out, "5");
    out = "unchanged";
    EXPECT_FALSE(LuaInterface::tryGetTableString(L, "t", out));
    EXPECT_FALSE(LuaInterface::tryGetTableString(L, "missing", out));
    EXPECT_EQ(out, "unchanged");

    EXPECT_EQ(LuaInterface::getTableString(L, -1, "count"), "5");
    EXPECT_EQ(LuaInterface::getTableStringDefault(L, "missing", "d"), "d");
    EXPECT_EQ(LuaInterface::getTableStringDefault(L, "flag", "d"), "true");
    EXPECT_EQ(LuaInterface::getTableFloat(L, "size"), 2.5f);
    EXPECT_EQ(LuaInterface::getTableFloat(L, "name"), 0.0f);
    EXPECT_EQ(LuaInterface::getTableFloatDefault(L, "missing", 7.0f), 7.0f);
    EXPECT_EQ(LuaInterface::getTableFloatDefault(L, "count", 7.0f), 5.0f);
    EXPECT_EQ(LuaInterface::getTableFloatDefault(L, "t", 7.0f), 0.0f);
    lua_pop(L, 1);

    auto withFields = [](std::function<void(lua_State*)> body) {
        return [body](lua_State* s) {
            lua_getglobal(s, "fields");
            body(s);
        };
    };
    EXPECT_EQ(protectedCall(L, withFields([](lua_State* s) { LuaInterface::getTableString(s, 1, "missing"); })),
              "No key in Lua table: missing");
    EXPECT_EQ(protectedCall(L, withFields([](lua_State* s) { LuaInterface::getTableFloat(s, "missing"); })),
              "No key in Lua table: 'missing'");
    EXPECT_EQ(protectedCall(L, withFields([](lua_State* s) { LuaInterface::getTableString(s, 1, "t"); })),
              "C++ interface: Unable to convert table to string at stack index -1");
}

// A game's defaults: setmetatable(t, {__index = defaults}), defaults of defaults too. An __index
// function is never called; a loop of __index tables ends.
TEST_F(LuaTest, TableFieldHelpersSeeFieldsThroughIndexTablesButNeverCallAnIndexFunction)
{
    LuaInterface::execute(L,
                          "asked = 0 "
                          "local base = setmetatable({size = 3}, "
                          "{__index = function() asked = asked + 1 return 9 end}) "
                          "local defaults = setmetatable({name = 'd', count = 5}, {__index = base}) "
                          "fields = setmetatable({name = 'own'}, {__index = defaults}) "
                          "loop = {} setmetatable(loop, {__index = loop})",
                          "", "");
    StackBalance balance(L);
    lua_getglobal(L, "fields");
    ystr out;
    EXPECT_TRUE(LuaInterface::tryGetTableString(L, "count", out));
    EXPECT_EQ(out, "5");
    EXPECT_FALSE(LuaInterface::tryGetTableString(L, "missing", out));
    EXPECT_EQ(LuaInterface::getTableString(L, -1, "name"), "own");
    EXPECT_EQ(LuaInterface::getTableName(L, -1, "count"), "5");
    EXPECT_EQ(LuaInterface::getTableStringDefault(L, "count", "d"), "5");
    EXPECT_EQ(LuaInterface::getTableStringDefault(L, "missing", "d"), "d");
    EXPECT_EQ(LuaInterface::getTableFloat(L, "size"), 3.0f);
    EXPECT_EQ(LuaInterface::getTableFloatDefault(L, "count", 7.0f), 5.0f);
    EXPECT_EQ(LuaInterface::getTableFloatDefault(L, "missing", 7.0f), 7.0f);
    lua_pop(L, 1);
    lua_getglobal(L, "loop");
    EXPECT_EQ(LuaInterface::getTableStringDefault(L, "missing", "d"), "d");
    lua_pop(L, 1);
    EXPECT_EQ(protectedCall(L,
                            [](lua_State* s) {
                                lua_getglobal(s, "fields");
                                LuaInterface::getTableFloat(s, "missing");
                            }),
              "No key in Lua table: 'missing'");
    lua_getglobal(L, "asked");
    EXPECT_EQ(lua_tonumber(L, -1), 0);
    lua_pop(L, 1);
}

// ---- dotted paths ----

TEST_F(LuaTest, PushSymbolPushesEveryStepAndFailsThroughNonTables)
{
    StackBalance balance(L);
    EXPECT_EQ(LuaInterface::pushSymbol(L, "ui.missing"), 2);
    EXPECT_TRUE(lua_istable(L, -2));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);
    EXPECT_EQ(LuaInterface::pushSymbol(L, "nothing"), 1);
    lua_pop(L, 1);
    for (const char* path : {"ui.missing.x", "a.b"}) {
        try {
            LuaInterface::pushSymbol(L, path);
            ADD_FAILURE() << path;
        } catch (const yktypes::exception& e) {
            const std::string last = std::string(path).substr(std::string(path).rfind('.') + 1);
            EXPECT_THAT(std::string(e.getMessage()), EndsWith("] lua symbol not found: '" + std::string(path) +
                                                              "', failed at '" + last + "'"));
        }
    }
}

TEST_F(LuaTest, PathTestsAndGlobalStrings)
{
    LuaInterface::execute(L, "ui.OnStart = function() end; title = 'T'; count = 3; nested = {deep = {v = 'x'}}", "",
                          "");
    StackBalance balance(L);
    EXPECT_TRUE(LuaInterface::isFunction("ui.OnStart"));
    EXPECT_FALSE(LuaInterface::isFunction("ui.OnMissing"));
    EXPECT_TRUE(LuaInterface::isFunction("ui.print")); // through ui's fall-back to the globals
    EXPECT_TRUE(LuaInterface::symbolExists("nested.deep.v"));
    EXPECT_FALSE(LuaInterface::symbolExists("nested.none"));
    EXPECT_TRUE(LuaInterface::isTable(L, "nested.deep"));
    EXPECT_FALSE(LuaInterface::isTable(L, "title"));
    EXPECT_EQ(LuaInterface::getGlobalString("title"), "T");
    EXPECT_EQ(LuaInterface::getGlobalString("count"), "3");
    EXPECT_EQ(LuaInterface::fetchGlobalString("nested.deep.v"), "x");
    EXPECT_THROW(LuaInterface::symbolExists("none.x"), yktypes::exception);
    try {
        LuaInterface::getGlobalString("nested");
        ADD_FAILURE();
    } catch (const yktypes::exception& e) {
        EXPECT_THAT(std::string(e.getMessage()),
                    EndsWith("] getGlobalString: unable to fetch global lua string object 'nested', object is not a "
                             "string"));
    }
}

TEST_F(LuaTest, LookUpsThroughARaisingIndexAreProtected)
{
    LuaInterface::execute(L, "setmetatable(_G, {__index = function(t, k) error('undefined global ' .. k) end})",
                          "", "");
    StackBalance balance(L);
    yktypes::testing::LogCapture log("scripting warning");
    EXPECT_FALSE(LuaInterface::isFunction("ui.OnSceneChanged"));
    EXPECT_FALSE(LuaInterface::symbolExists("strictly"));
    EXPECT_FALSE(LuaInterface::isTable(L, "strictly"));
    ASSERT_EQ(log.messages().size(), 3u);
    EXPECT_THAT(log.messages()[0], EndsWith("undefined global OnSceneChanged"));
    EXPECT_THAT(log.messages()[1], EndsWith("undefined global strictly"));
    for (auto lookUp : {+[] { LuaInterface::getGlobalString("strictly"); },
                        +[] { LuaInterface::pushSymbol(luaState(), "strictly.x"); }}) {
        try {
            lookUp();
            ADD_FAILURE();
        } catch (const yktypes::exception& e) {
            EXPECT_THAT(std::string(e.getMessage()), EndsWith("undefined global strictly"));
        }
    }
}

TEST_F(LuaTest, HooksAreLookedUpRawThroughIndexTablesWithoutRunningAMetamethod)
{
    LuaInterface::execute(L,
                          "ui.OnStart = function() end; function globalHook() end; ui.notAFunction = 1; "
                          "asked = 0; proxy = setmetatable({}, {__index = function() asked = asked + 1 return print end}); "
                          "loop = {}; setmetatable(loop, {__index = loop}); "
                          "setmetatable(_G, {__index = function(t, k) error('undefined global ' .. k) end})",
                          "", "");
    StackBalance balance(L);
    yktypes::testing::LogCapture log("scripting warning");
    EXPECT_TRUE(LuaInterface::isHookFunction("ui.OnStart"));
    EXPECT_TRUE(LuaInterface::isHookFunction("ui.globalHook")); // through ui's fall-back to the globals
    EXPECT_FALSE(LuaInterface::isHookFunction("ui.OnSceneChanged"));
    EXPECT_FALSE(LuaInterface::hookExists("ui.OnSceneChanged"));
    EXPECT_FALSE(LuaInterface::isHookFunction("ui.notAFunction"));
    EXPECT_TRUE(LuaInterface::hookExists("ui.notAFunction"));
    EXPECT_FALSE(LuaInterface::isHookFunction("strictly.OnStart"));
    EXPECT_FALSE(LuaInterface::isHookFunction("ui.notAFunction.x"));
    EXPECT_FALSE(LuaInterface::isHookFunction("proxy.OnStart"));
    EXPECT_FALSE(LuaInterface::isHookFunction("loop.OnStart"));
    EXPECT_TRUE(log.messages().empty());
    lua_getglobal(L, "asked");
    EXPECT_EQ(lua_tonumber(L, -1), 0);
    lua_pop(L, 1);
    EXPECT_EQ(LuaInterface::rawHookLookup("ui", "it's"), "(rawget(ui, 'it\\'s') or rawget(_G, 'it\\'s'))");
}

// ---- registration ----

int answer(lua_State* L)
{
    lua_pushnumber(L, 42);
    return 1;
}

TEST_F(LuaTest, RegisterFunctionCreatesMissingTablesExtendsExistingOnesAndLeavesNoTemporary)
{
    LuaInterface::registerFunction(answer, "a.b.c");
    LuaInterface::registerFunction(answer, "string.answer");
    LuaInterface::registerFunction(answer, "plain");
    EXPECT_EQ(results("return a.b.c(), string.answer(), plain(), type(string.format), ___a___b___c, "
                      "___string___answer"),
              (std::vector<std::string>{"42", "42", "42", "function", "nil", "nil"}));
    EXPECT_EQ(lua_gettop(L), 0);
}

int counterNew(lua_State* L)
{
    // argument 1 is the class table
    auto* value = static_cast<double*>(lua_newuserdata(L, sizeof(double)));
    *value = luaL_optnumber(L, 2, 0);
    luaL_getmetatable(L, "Counter");
    lua_setmetatable(L, -2);
    return 1;
}

int counterGet(lua_State* L)
{
    lua_pushnumber(L, *static_cast<double*>(luaL_checkudata(L, 1, "Counter")));
    return 1;
}

int counterText(lua_State* L)
{
    lua_pushfstring(L, "Counter(%f)", *static_cast<double*>(luaL_checkudata(L, 1, "Counter")));
    return 1;
}

TEST_F(LuaTest, RegisterClassMakesConstructibleInstancesThatFindTheirMethods)
{
    static const tarvolua::Function methods[] = {{"get", counterGet, tarvolua::anyArguments("counter"), "the count"}};
    static const tarvolua::Function metamethods[] = {
        {"__tostring", counterText, tarvolua::anyArguments("counter"), "the count as text"}};
    LuaInterface::registerClass("Counter", methods, metamethods, true, counterNew);
    EXPECT_EQ(results("local c = Counter(3) return c:get(), tostring(c), getmetatable(c) == Counter, c"),
              (std::vector<std::string>{"3", "Counter(3)", "true", "Counter(3)"}));
    EXPECT_EQ(lua_gettop(L), 0);

    static const tarvolua::Function plain[] = {{"get", counterGet, tarvolua::anyArguments("counter"), "the count"}};
    LuaInterface::registerClass("Plain", plain, 1, nullptr, 0, false, nullptr);
    EXPECT_EQ(results("return type(Plain.get), getmetatable(Plain), (pcall(Plain))"),
              (std::vector<std::string>{"function", "nil", "false"}));
    EXPECT_EQ(lua_gettop(L), 0);
}

// ---- the guard ----

int destroyed = 0;
struct CountsItsDestruction {
    ~CountsItsDestruction() { ++destroyed; }
};

int thrower(lua_State* L)
{
    CountsItsDestruction local;
    const ystr what = LuaInterface::checkString(L, 1);
    if (what == "engine")
        throw yktypes::exception("engine failure 100%", "Scene.cpp", 7);
    if (what == "script")
        throw _LuaError("inner", "chunk", "LuaInterface.cpp", 9);
    if (what == "std")
        throw std::runtime_error("standard failure");
    LuaInterface::pushString(L, what);
    LuaInterface::pushString(L, "second");
    return 2;
}

const tarvolua::Function throwers[] = {
    {"t.thrower", thrower, tarvolua::anyArguments("what"), "raises what its argument names"},
};

int plainThrower(lua_State*)
{
    CountsItsDestruction local;
    throw yktypes::exception("plain failure", "Util.cpp", 3);
}

TEST_F(LuaTest, EngineExceptionsBecomeLuaErrorsWithTheirMessageAtTheCallingLine)
{
    LuaInterface::registerFunctions(throwers);
    LuaInterface::registerFunction(plainThrower, "t.plain");
    StackBalance balance(L);
    destroyed = 0;
    auto failure = [this](const std::string& call) {
        return result("local ok, e = pcall(function()\n" + call + "\nend) return e");
    };
    EXPECT_EQ(failure("t.thrower('engine')"), "[string \"\"]:2: [Scene.cpp:7] engine failure 100%");
    EXPECT_EQ(failure("t.thrower('std')"), "[string \"\"]:2: standard failure");
    EXPECT_EQ(failure("t.plain()"), "[string \"\"]:2: [Util.cpp:3] plain failure");
    EXPECT_EQ(failure("t.thrower('script')"), "[string \"\"]:2: inner\nContext: chunk\nC++ file: LuaInterface.cpp:9");
    EXPECT_EQ(failure("t.thrower(nil)"), "[string \"\"]:2: bad argument #1 to 'thrower' (string expected, got nil)");
    EXPECT_EQ(destroyed, 5); // every failing call unwound its locals
    EXPECT_EQ(results("return t.thrower('ok')"), (std::vector<std::string>{"ok", "second"}));

    // Run from the engine, the error reaches it as a script error.
    try {
        LuaInterface::execute(L, "t.thrower('engine')", "", "scene.lua");
        ADD_FAILURE();
    } catch (const _LuaError& e) {
        EXPECT_THAT(std::string(e.getMessage()),
                    MatchesRegex("<scene.lua>:1: <Scene.cpp:7> engine failure 100%\nstack traceback:.*"));
    }
}

// What stands behind a registered value: the entry (and its function) for one from a table, the C
// function alone for a plain one, nothing for a Lua function or a value.
TEST_F(LuaTest, RegisteredValuesNameTheirTableEntryAndFunction)
{
    LuaInterface::registerFunctions(throwers);
    LuaInterface::registerFunction(plainThrower, "t.plain");
    LuaInterface::execute(L, "t.script = function() end; t.number = 1", "", "");
    StackBalance balance(L);
    const auto lookUp = [this](const char* name, auto read) {
        lua_getglobal(L, "t");
        lua_getfield(L, -1, name);
        const auto found = read(L, -1);
        lua_pop(L, 2);
        return found;
    };
    EXPECT_EQ(lookUp("thrower", tarvolua::toEntry), &throwers[0]);
    EXPECT_EQ(lookUp("thrower", tarvolua::toFunction), &thrower);
    EXPECT_EQ(lookUp("plain", tarvolua::toEntry), nullptr);
    EXPECT_EQ(lookUp("plain", tarvolua::toFunction), &plainThrower);
    for (const char* other : {"script", "number", "missing"}) {
        EXPECT_EQ(lookUp(other, tarvolua::toEntry), nullptr) << other;
        EXPECT_EQ(lookUp(other, tarvolua::toFunction), nullptr) << other;
    }
}

// The functions the engine registers, as the reference lists them: each under every name a script
// reaches it by, and each naming every one of its arguments.
TEST_F(LuaTest, EveryRegisteredFunctionIsReachedAndNamesEachOfItsArguments)
{
    StackBalance balance(L);
    std::map<std::string, std::string> calls;
    for (const tarvolua::ReachedEntry& found : tarvolua::reachableEntries(L)) {
        EXPECT_EQ(std::string(tarvolua::findNamingFault(found.entry->arguments).c_str()), "") << found.name;
        calls[found.name] = tarvolua::formatCallSignature(found.name.c_str(), found.entry->arguments).c_str();
    }
    EXPECT_GT(calls.size(), 200u);
    EXPECT_EQ(calls["object.fade"], "object.fade(object, alpha 0-255, speed, [delay s])");
    EXPECT_EQ(calls["object.VideoObject.play"], "object.VideoObject.play(object)");
    // one entry under two names
    EXPECT_EQ(calls["__object__metatable.__newindex"], "__object__metatable.__newindex(object, property, value)");
    EXPECT_EQ(calls["object.setProperty"], "object.setProperty(object, property, value)");
    // a plain function, a Lua function and a value are no entries
    LuaInterface::registerFunction(plainThrower, "t.plain");
    LuaInterface::execute(L, "t.script = function() end; t.number = 1", "", "");
    for (const tarvolua::ReachedEntry& found : tarvolua::reachableEntries(L))
        EXPECT_NE(found.name.rfind("t.", 0), 0u) << found.name;
}

// The guard's prefix form: the text comes before the exception's message, and a prefix function runs
// only when the body fails.
int prefixCalls = 0;

int prefixed(lua_State* L)
{
    const ystr what = LuaInterface::checkString(L, 1);
    auto prefix = [] {
        ++prefixCalls;
        return ystr("while counting: ");
    };
    return tarvolua::guard(L, prefix, [&] {
        if (what == "engine")
            throw yktypes::exception("engine failure", "Scene.cpp", 7);
        if (what == "std")
            throw std::runtime_error("standard failure");
        return 0;
    });
}

int textPrefixed(lua_State* L)
{
    return tarvolua::guard(L, "Error while switching scene: ", []() -> int {
        throw yktypes::exception("no such scene", "Session.cpp", 8);
    });
}

TEST_F(LuaTest, ThePrefixFormPutsItsTextBeforeTheMessageAndMakesItOnlyOnAFailure)
{
    LuaInterface::registerFunction(prefixed, "t.prefixed");
    LuaInterface::registerFunction(textPrefixed, "t.textPrefixed");
    StackBalance balance(L);
    auto failure = [this](const std::string& call) {
        return result("local ok, e = pcall(function()\n" + call + "\nend) return e");
    };
    prefixCalls = 0;
    EXPECT_EQ(failure("t.prefixed('fine')"), "nil");
    EXPECT_EQ(prefixCalls, 0);
    EXPECT_EQ(failure("t.prefixed('engine')"), "[string \"\"]:2: while counting: [Scene.cpp:7] engine failure");
    EXPECT_EQ(failure("t.prefixed('std')"), "[string \"\"]:2: while counting: standard failure");
    EXPECT_EQ(prefixCalls, 2);
    EXPECT_EQ(failure("t.textPrefixed()"), "[string \"\"]:2: Error while switching scene: [Session.cpp:8] no such scene");
}

} // namespace
