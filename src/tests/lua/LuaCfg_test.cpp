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
