// "cfg/vars.local", the developer's local variable overrides: applied at UI initialisation in debug mode
// only, junk lines in it skipped and a file with a line no variable can take refused whole; and the
// overlay leaves input alone outside debug mode.

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <vorn/DebugUIConsole.h>
#include <vorn/Vars.h>
#include <vorn/testing/debugtesting.h>
#include <yktypes/testing/tempdir.h>

namespace {

using namespace vorn::testing;

// The test game in a folder of its own, with its data and configuration linked in and a
// "cfg/vars.local" beside them.
class VarsLocalTest : public EngineTest {
protected:
    void startWith(const std::string& varsLocal, bool debug)
    {
        const std::string game = fixturePath("game");
        ASSERT_EQ(symlink((game + "/data").c_str(), (gameFolder.path + "/data").c_str()), 0);
        ASSERT_EQ(mkdir((gameFolder.path + "/cfg").c_str(), 0700), 0);
        for (const char* name : {"vorn.cfg", "vorn.cfg.local", "achievements.cfg"})
            ASSERT_EQ(symlink((game + "/cfg/" + name).c_str(), (gameFolder.path + "/cfg/" + name).c_str()), 0);
        if (!varsLocal.empty())
            std::ofstream(gameFolder.path + "/cfg/vars.local", std::ios::binary) << varsLocal;
        folder.reset(new yktypes::testing::WorkingDir(gameFolder.path));
        ASSERT_TRUE(loadCfg(true));
        cfgMap["debug_mode"] = debug ? "1" : "0";
        systemInit();
        started = true;
    }
    std::string valueOf(const char* name)
    {
        try {
            return globalVariables.getVariable(name).getValue();
        } catch (const yktypes::exception&) {
            return "(none)";
        }
    }
    // The line reached the log under "vorn" through the console's listener, which is in place from the
    // start of a debug run on.
    bool reachedConsole(const std::string& text)
    {
        for (const ystr& line : overlay().console->getPendingLines())
            if (line == "[vorn] " + text)
                return true;
        return false;
    }
    bool logged(const std::string& text)
    {
        for (const auto& line : log.lines())
            if (line.tag == "vorn" && line.message == text)
                return true;
        return reachedConsole(text);
    }

    yktypes::testing::TempDir gameFolder;
};

TEST_F(VarsLocalTest, TheOverridesApplyInDebugModeAsChangesOfTheRunningGame)
{
    startWith("crc: ignore\nlocal_door: open\nlocal_count: 3\n", true);
    EXPECT_TRUE(reachedConsole("Loading local variable diff from cfg/vars.local"));
    EXPECT_EQ(valueOf("local_door"), "open");
    EXPECT_EQ(valueOf("local_count"), "3");
    EXPECT_FALSE(globalVariables.getVariable("local_door").isDefault());
}

TEST_F(VarsLocalTest, APlayersRunIgnoresTheOverridesAndTheKeys)
{
    startWith("local_door: open\n", false);
    EXPECT_FALSE(logged("Loading local variable diff from cfg/vars.local"));
    EXPECT_EQ(valueOf("local_door"), "(none)");

    // Input passes the overlay unchanged.
    DebugUI& debug = overlay();
    EXPECT_TRUE(debug.onKeyDown(KeySpace));
    EXPECT_FALSE(debug.timeWarp);
    EXPECT_TRUE(debug.onKeyUp(KeyF1));
    EXPECT_FALSE(debug.isPanelVisible());
    EXPECT_TRUE(debug.onPointerReleased(2));
    EXPECT_EQ(debug.getCursorName(), "");
    float dt = 0.5f;
    debug.timeWarp = true;
    debug.update(dt);
    EXPECT_FLOAT_EQ(dt, 0.5f);
    debug.timeWarp = false;
}

TEST_F(VarsLocalTest, NothingIsLoggedWithoutTheFile)
{
    startWith("", true);
    EXPECT_FALSE(logged("Loading local variable diff from cfg/vars.local"));
}

TEST_F(VarsLocalTest, JunkLinesAreSkippedWithoutStoppingTheGame)
{
    startWith("local_door: open\nno separator here\n\xff\xfe: \x80\nlocal_after: x\n", true);
    EXPECT_EQ(valueOf("local_door"), "open");
    EXPECT_EQ(valueOf("local_after"), "x");
    EXPECT_TRUE(ui->isInitialized());
    frames(2);
}

TEST_F(VarsLocalTest, ALineNoVariableCanTakeRefusesTheWholeFileWithoutStoppingTheGame)
{
    static const char junk[] = "local_door: open\nlocal_bad: a\0b\nlocal_after: x\n";
    startWith(std::string(junk, sizeof(junk) - 1), true);
    EXPECT_EQ(valueOf("local_door"), "(none)");
    EXPECT_TRUE(ui->isInitialized());
    frames(2);
}

} // namespace
