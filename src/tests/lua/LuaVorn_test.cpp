// The script namespace vorn: argument checks, logging, pause, the loading screen calls and delayed
// calls of text and functions on the booted test game.

#include <string>
#include <vector>

#include <vorn/testing/scenetesting.h>

#include <vorn/core/Session.h>
#include <vorn/ui/UI.h>

using namespace vorn;

namespace {

using vorn::testing::ScriptCase;
using vorn::testing::ScriptTest;

// Runs scripts against the vorn namespace, first as a table of calls with a fixed answer or error
// text, then on a booted game. There the tests use the hooks of the ui table, which write to a
// shared trace list, to see what a call set off and in which order. Clearing the trace between
// steps keeps the entries of one step out of the next. Delayed calls need frames() to let time
// pass before their effect can be seen.
INSTANTIATE_TEST_SUITE_P(
    Vorn, ScriptTest,
    ::testing::Values(
        ScriptCase{"return vorn.version", "3.5.0"},
        ScriptCase{"return vorn.isPaused()", "false"},
        ScriptCase{"return vorn.setLocalization()", "Error calling vorn.setLocalization(string) with 0 arguments, "
                                                    "function expects 1 arguments)"},
        ScriptCase{"return vorn.setLocalization({})", "Error calling vorn.setLocalization(string), passed argument "
                                                      "1 as a table, expected string"},
        ScriptCase{"return vorn.showLoadingScreen('a', 'b')", "Error calling vorn.showLoadingScreen([string]) "
                                                              "with 2 arguments, function expects 0 to 1 arguments)"},
        ScriptCase{"return vorn.updateLoadingScreen('x')", "Error calling vorn.updateLoadingScreen(number), passed "
                                                           "argument 1 as a string, expected number"},
        ScriptCase{"return vorn.delayedCall()", "error calling delayedCall(), must be called with either a string "
                                               "or a function argument, folowed by a float delay"},
        ScriptCase{"return vorn.delayedCall({}, 1)", "error calling delayedCall(), must be called with either a "
                                                     "string or a function argument, folowed by a float delay"},
        ScriptCase{"return vorn.delayedCall('x', 'soon')", "error calling delayedCall(), must be called with either "
                                                           "a string or a function argument, folowed by a float delay"},
        ScriptCase{"return vorn.delayedCall('x')", "error calling delayedCall(), must be called with either a "
                                                   "string or a function argument, folowed by a float delay"}));

// Adds a short way to run script text on the running game's Lua state; the tests read the effect
// from the log, the trace or the session.
class VornNamespaceTest : public vorn::testing::SceneTest {
protected:
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }
};

TEST_F(VornNamespaceTest, LogWritesOneScriptingLineForEachArgument)
{
    // Drops the lines written while the game started, so that the counts below concern the script.
    log.clear();
    run("vorn.log()");
    EXPECT_EQ(log.countContaining(""), 0);
    run("vorn.log('one', 2, nil)");
    std::vector<std::string> lines;
    // Other parts of the engine may write to the log too, so the lines are picked by their tag.
    // The trailing nil gets a line as well.
    for (const auto& line : log.lines())
        if (line.tag == "scripting")
            lines.push_back(line.message);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "2", "nil"}));
}

TEST_F(VornNamespaceTest, PauseTwiceChangesNothingTheSecondTime)
{
    recordUiHooks();
    // Set after recordUiHooks(), because the function writes into the trace table and replaces the
    // hook for this test.
    run("ui.OnGamePaused = function() table.insert(trace, 'paused') end");
    run("vorn.pause() vorn.pause()");
    EXPECT_TRUE(session().paused);
    // One entry for two calls: the second pause finds the session paused and does not call the
    // hook again.
    EXPECT_EQ(trace(), (std::vector<std::string>{"paused"}));
    EXPECT_EQ(lua("vorn.isPaused()"), "true");
    run("vorn.unpause() vorn.unpause()");
    EXPECT_FALSE(session().paused);
}

TEST_F(VornNamespaceTest, TheLoadingScreenFinishesWithTheNameItWasShownWith)
{
    recordUiHooks({"OnBeginLoading", "OnUpdateLoading", "OnFinishLoading"});
    run("vorn.showLoadingScreen('intro')");
    // Removes what showing the screen recorded, so the next comparison sees the update by itself.
    clearTrace();
    run("vorn.updateLoadingScreen(0.5)");
    EXPECT_EQ(trace(), (std::vector<std::string>{"OnUpdateLoading(0.5)"}));
    clearTrace();
    // Reaching 1 finishes the loading: the update hook comes first, then the finish hook with
    // 'intro', which was passed to showLoadingScreen() and not here.
    run("vorn.updateLoadingScreen(1)");
    EXPECT_EQ(trace(), (std::vector<std::string>{"OnUpdateLoading(1)", "OnFinishLoading(intro)"}));
}

TEST_F(VornNamespaceTest, DelayedFunctionsGetTheirArgumentsAndTextRunsGlobally)
{
    // The nil in the middle must not shorten the argument list, so the function also reports
    // select('#', ...), which is 3. The delay is given as the text '0.05' and is accepted as a
    // number.
    run("vorn.delayedCall(function(...) table.insert(trace, table.concat({tostring(select(1, ...)), "
        "tostring(select(2, ...)), tostring(select(3, ...)), select('#', ...)}, ',')) end, '0.05', 1, nil, 3)");
    run("vorn.delayedCall(\"table.insert(trace, 'text')\", 0.1)");
    // Two frames are too short for either delay; after eight more both have run, the shorter one
    // first.
    frames(2);
    EXPECT_TRUE(trace().empty());
    frames(8);
    EXPECT_EQ(trace(), (std::vector<std::string>{"1,nil,3,3", "text"}));
    // Each call removed itself.
    int calls = 0;
    for (tarvoui::BaseObject* child : ui()->getRootObject()->getChildren())
        calls += child->getClassName() == "DelayedCall";
    frames(2);
    // Starts the count again after two more frames, so that the check covers the children present
    // now.
    calls = 0;
    for (tarvoui::BaseObject* child : ui()->getRootObject()->getChildren())
        calls += child->getClassName() == "DelayedCall";
    EXPECT_EQ(calls, 0);
}

TEST_F(VornNamespaceTest, ANumberAsTheCodeRunsAsTextAndFailsWhenItRuns)
{
    // A number passes the argument check, unlike a table. The text 42 is no Lua statement, so the
    // failure appears when the call runs, within the three frames.
    run("vorn.delayedCall(42, 0)");
    frames(3);
    EXPECT_TRUE(ui()->isErrorShown());
}

} // namespace
