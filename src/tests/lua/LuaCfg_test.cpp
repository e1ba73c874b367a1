// The script namespaces cfg and vars.

#include <vorn/testing/profiletesting.h>

using namespace vorn;
using namespace vorn::testing;

namespace {

// cfg and vars on an interpreter of their own.
class CfgVarsTest : public LuaTest {
protected:
    void SetUp() override
    {
        // cfg.load names the per-user folder after the title it reads when nothing named it before;
        // the test game's name keeps it where the engine tests of this binary look.
        nameUserFolder();
        LuaTest::SetUp();
        cfgMap()["volume"] = "75.5";
        cfgMap()["name"] = "abc";
        cfgMap()["cfg.volume"] = "50";
        cfgMap()["tarvo.vsync"] = "1";
        for (const auto& [name, value] : {std::pair<const char*, const char*>{"twelve", "12"},
                                          {"padded", "007"},
                                          {"version", "1.5.2"},
                                          {"table", "a variable named like a function"}})
            VariableDictionary::createVariable(name, value, true);
    }
};

const ScriptCase cfgVarsCases[] = {
    {"return cfg.volume", "75"},
    {"return cfg.name", "abc"},
    {"return cfg.print == print", "true"},
    {"cfg.undefined = 1", "Error setting cfg param 'undefined', param not defined in cfg file"},
    {"cfg.rawset('undefined', 'x') cfg.undefined = 2 return cfg.undefined", "2"},
    {"return cfg['sys:x']", ""},
    {"cfg['sys:x'] = true return cfg['sys:x']", "true"},
    {"cfg.name = 0.5 return cfg.name", "0"},
    {"local t = getmetatable(cfg).__serialize(cfg) return t.volume .. ',' .. tostring(t['cfg.volume']) .. ',' .. "
     "tostring(t['tarvo.vsync'])",
     "75.5,nil,nil"},
    // What the player's copy could not read back is refused when set, and the old value stays.
    {"cfg.name = 'a\\nb'", "cfg: unable to set cfg param 'name', a value cannot hold a line break or NUL"},
    {"cfg.name = 'a\\0b'", "cfg: unable to set cfg param 'name', a value cannot hold a line break or NUL"},
    {"cfg.rawset('cfg.a: b', 'x')", "cfg.rawset: unable to set cfg param 'cfg.a: b', a key cannot hold a line break, NUL or ': ', nor "
     "begin with '#', '[' or '--'"},
    {"cfg.rawset('cfg.k', 'a\\rb')", "cfg.rawset: unable to set cfg param 'cfg.k', a value cannot hold a line break or NUL"},
    {"pcall(function() cfg.name = 'a\\nb' end) return cfg.name", "abc"},
    {"cfg.rawset('a')", "Error calling cfg.rawset(string, string) with 1 arguments, function expects 2 arguments)"},
    {"return vars.twelve", "12"},
    {"return vars.padded + 1", "8"},
    {"return vars.version", "1.5.2"},
    {"return vars.missing", "Attempting to evaluate state variable $missing, variable not found."},
    {"vars.missing = 3", "Attempting to set state variable $missing: 3, variable not found."},
    {"vars.twelve = 13 return vars.twelve", "13"},
    {"vars.set('twelve', 14, true) return vars.twelve", "14"},
    {"return vars.exists('twelve'), vars.exists('missing')", "true"},
    // Refused like the line breaks the diff file cannot hold, the variable keeps its value: the text
    // reader of a saved profile stops at NUL.
    {"return (select(2, pcall(vars.set, 'twelve', 'a\\0b')):gsub('^%[Vars:%d+%] ', '')) .. ',' .. vars.twelve",
     "Unable to set variable 'twelve', a value cannot hold a line break or NUL,12"},
    {"return (select(2, pcall(function() vars.twelve = 'a\\nb' end)):gsub('^.*%] ', '')) .. ',' .. vars.twelve",
     "Unable to set variable 'twelve', a value cannot hold a line break or NUL,12"},
    {"return (select(2, pcall(vars.create, 'fresh', 'a\\0b')):gsub('^.*%] ', '')) .. ',' .. "
     "tostring(vars.exists('fresh'))",
     "VariableDictionary: Unable to create var 'fresh', a value cannot hold a line break or NUL.,false"},
    {"vars.create('twelve', 1)", "Unable to create new var 'twelve', var already exists."},
    {"vars.create('fresh', 1) return vars.fresh", "1"},
    {"return type(vars.table().padded) .. vars.table().padded", "string007"},
    {"return type(vars.table)", "function"},
    {"return getmetatable(vars).__serialize(vars).version", "1.5.2"},
};

class CfgVarsTableTest : public CfgVarsTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(CfgVarsTableTest, GivesTheValueOrTheError)
{
    StackBalance balance(L);
    EXPECT_EQ(outcome(GetParam().code), GetParam().expected) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(CfgAndVars, CfgVarsTableTest, ::testing::ValuesIn(cfgVarsCases));

TEST_F(CfgVarsTest, AssignedNumbersAndBooleansAreStoredAsTheirText)
{
    for (const auto& [code, text] : {std::pair<const char*, const char*>{"cfg.name = 1", "1"},
                                     {"cfg.name = 0.5", "0.5"},
                                     {"cfg.name = false", "false"}}) {
        EXPECT_EQ(outcome(code), "nil") << code;
        EXPECT_EQ(cfgMap()["name"], text) << code;
    }
}

// A variable's text, as a saved profile or vars.set('name', text) gives it, read through vars: a number
// (a "-", digits with one point at most, then an exponent after a digit) as the double its text reads
// as, in full; anything else as the text. Texts saved before read as they always have, those with an
// exponent (Lua's own text of 1e-5 or of 1e20) now as numbers.
TEST_F(CfgVarsTest, AVariablesTextReadsAsTheDoubleItWritesOrAsText)
{
    struct Case {
        const char* text;
        const char* number; // the Lua expression of the number read, or null: the text itself
    };
    const Case cases[] = {
        {"12", "12"},
        {"007", "7"},
        {"-2", "-2"},
        {"5.", "5"},
        {".5", "0.5"},
        {"-", "0"},
        {".", "0"},
        {"100000001", "100000001"},
        {"16777217", "16777217"},
        {"123456.789", "123456.789"},
        {"0.33333333333333", "0.33333333333333"},
        {"0.3333333333333333", "1/3"},
        {"1e-05", "1e-5"},
        {"1E5", "100000"},
        {"1e+20", "1e20"},
        {"-3.5e-12", "-3.5e-12"},
        {"9.007199254741e+15", "9007199254741000"},
        {"1e400", "1/0"},
        {"-1e400", "-1/0"},
        {"1e-400", "0"},
        {"000.12e400", "1/0"},
        {"120e-330", "0"},
        {"abc", nullptr},
        {"1.2.3", nullptr},
        {"+1", nullptr},
        {" 1", nullptr},
        {"1 ", nullptr},
        {"0x10", nullptr},
        {"1,5", nullptr},
        {"inf", nullptr},
        {"nan", nullptr},
        {"1e", nullptr},
        {"1e+", nullptr},
        {"e5", nullptr},
        {".e5", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        globalVariables().getVariable("twelve").set(c.text, true);
        const std::string expected = c.number ? std::string(c.number) : LuaInterface::stringLiteral(c.text);
        const std::string read =
            "local value = vars.twelve return type(value) .. ' ' .. tostring(value == " + expected + ")";
        EXPECT_EQ(outcome(read), std::string(c.number ? "number" : "string") + " true") << c.text;
    }
}

TEST_F(CfgVarsTest, EveryAcceptedSettingReadsBackTheSameFromThePlayersCopy)
{
    const char* const values[] = {"a: b", " padded ", "#not a comment", "[not a section]", "--", "\xC3\xA9t\xC3\xA9", ""};
    yktypes::testing::TempDir folder;
    for (const char* value : values) {
        lua_pushstring(L, value);
        lua_setglobal(L, "stored");
        ASSERT_EQ(outcome("cfg.rawset('cfg.kept', stored) cfg.rawset('kept', stored)"), "nil") << value;
        writeCfgFile(folder.path + "/vorn.cfg");
        EXPECT_EQ(parseCfg(folder.path + "/vorn.cfg", false)["kept"], value) << value;
    }
}

TEST_F(CfgVarsTest, VarsSetLogsUnlessSilentAndCreateIsRefusedOnceLocked)
{
    yktypes::testing::LogCapture log("vorn");
    EXPECT_EQ(outcome("vars.set('twelve', 13, true)"), "nil");
    EXPECT_FALSE(log.contains("$twelve"));
    EXPECT_EQ(outcome("vars.set('twelve', 14, nil)"), "nil");
    EXPECT_TRUE(log.hasLine("$twelve: '14' (was '13')"));
    globalVariables().locked = true;
    EXPECT_EQ(outcome("vars.create('late', 1)"),
              "[Vars:289] Unable to create new variable, dictionary locked. You can only create variables on system "
              "init.");
    EXPECT_NE(outcome("vars.exists()").find("exists(string)"), std::string::npos);
    EXPECT_EQ(outcome("vars.revertToProfile()"), "No profile is current before start-up");
}

TEST_F(CfgVarsTest, CfgLoadReadsTheFilesAgainAndReportsAFailure)
{
    cfgMap().clear();
    EXPECT_EQ(outcome("cfg.load() return cfg.title"), "Test Game");
    yktypes::testing::TempDir broken;
    broken.write("cfg/vorn.cfg", "title: Broken\nthis line is no setting\n");
    yktypes::testing::WorkingDir inside(broken.path);
    EXPECT_NE(outcome("cfg.load()").find("Failed reading config file"), std::string::npos);
}

} // namespace
