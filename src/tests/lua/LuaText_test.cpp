// The script functions debug.registerItem and debug.registerVar, which feed the developer panel's
// Scene tab, and the script namespace text over the chapters' localized texts.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tarvoui/dataset.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Scene.h>
#include <vorn/debug/DebugTabScene.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/enginetesting.h>

using namespace vorn;

namespace {

using vorn::testing::EngineTest;
using vorn::testing::ScriptCase;
using vorn::testing::scriptOutcome;
using vorn::testing::scriptResult;

// The engine on the test game with the chapter ch1 loaded (its text "greeting" is "Hello") and the
// interface chapter "ui". No scene is active and there is no debug UI.
class TextTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        start();
        ch1 = getChapter("ch1");
        made.push_back(ch1);
        ch1->load();
        if (!tarvoui::datasets.count("ui"))
            made.push_back(new Chapter("data/ui/ui.dts"));
        // Framework messages carry their source position in brackets: unframed(f, ...) gives the error
        // of f(...) without it.
        scriptResult("function unframed(f, ...) local ok, e = pcall(f, ...) "
                     "return (tostring(e):gsub('%[[^%]]*%] ', '')) end");
    }
    void TearDown() override
    {
        activeScene() = nullptr;
        scene.reset();
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            delete *it;
        made.clear();
        EngineTest::TearDown();
    }
    // A scene of the chapter becomes the active one, without running anything.
    void activate(Chapter* chapter)
    {
        scene.reset(new Scene(chapter, "room", "room.scene"));
        activeScene() = scene.get();
    }

    Chapter* ch1 = nullptr;
    std::vector<tarvoui::Dataset*> made;
    std::unique_ptr<Scene> scene;
};

class TextScript : public TextTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(TextScript, GivesTheValueOrTheError)
{
    vorn::testing::StackBalance balance(luaState());
    // The cases run as without the debug UI's Scene tab (the UI's overlay makes one).
    DebugTab_Scene* const tab = DebugTab_Scene::instance();
    DebugTab_Scene::instance() = nullptr;
    EXPECT_EQ(scriptOutcome(GetParam().code), GetParam().expected) << GetParam().code;
    DebugTab_Scene::instance() = tab;
}

INSTANTIATE_TEST_SUITE_P(
    Text, TextScript,
    ::testing::Values(
        ScriptCase{"return text.exists('{0}')", "true"},
        ScriptCase{"return text.exists('{nosuch} and {0}')", "true"},
        ScriptCase{"return text.getText('greeting')", "Unable to get text key 'greeting', there's no active scene."},
        ScriptCase{"return text.exists('greeting')", "Unable to get text key 'greeting', there's no active scene."},
        ScriptCase{"return text.getText('ch1.greeting')", "Hello"},
        ScriptCase{"return text.exists('ch1.greeting')", "true"},
        ScriptCase{"return text.exists('ch1.nosuch')", "false"},
        ScriptCase{"return unframed(text.getText, 'nosuch.title')",
                   "Unable to get text key 'nosuch.title', Dataset 'nosuch' doesn't exist!"},
        ScriptCase{"return unframed(text.exists, 'no.such.title')",
                   "Unable to get text key 'no.such.title', Dataset 'no.such' doesn't exist!"},
        ScriptCase{"return text.getText()", "Error calling text.getText(string) with 0 arguments, function expects 1 "
                                            "arguments)"},
        ScriptCase{"return text.exists(12)", "Error calling text.exists(string), passed argument 1 as a number, "
                                             "expected string"},
        ScriptCase{"return text.getText(nil)", "C++ interface: Unable to convert nil to string at stack index 1"},
        ScriptCase{"return select('#', text.table(1, {}, nil))", "0"},
        ScriptCase{"return select('#', text.table())", "0"},
        // without the debug UI the registrations do nothing, whatever the argument
        ScriptCase{"debug.registerItem(nil) debug.registerVar({}) return 'nothing'", "nothing"},
        ScriptCase{"return type(debug.traceback)", "function"}));

TEST_F(TextTest, BareKeysAreTheActiveScenesChapters)
{
    activate(ch1);
    EXPECT_EQ(scriptOutcome("return text.getText('greeting')"), "Hello");
    EXPECT_EQ(scriptOutcome("return text.exists('greeting')"), "true");
    activate(nullptr);
    EXPECT_EQ(scriptOutcome("return text.getText('greeting')"),
              "Unable to get text key 'greeting', active scene's dataset isn't initialised.");
}

TEST_F(TextTest, ADottedKeyIsSplitAtItsLastDot)
{
    auto* dotted = new Chapter("data/chapters/a.b/a.b.datadef");
    made.push_back(dotted);
    ASSERT_EQ(dotted->getName(), "a.b");
    dotted->loadTexts("data/chapters/ch1/texts");
    EXPECT_EQ(scriptOutcome("return text.getText('a.b.greeting')"), "Hello");
    EXPECT_EQ(scriptOutcome("return text.exists('a.b.c')"), "false");
}

TEST_F(TextTest, ADatasetThatIsNoChapterIsRefused)
{
    made.push_back(new tarvoui::Dataset("", "plain"));
    EXPECT_EQ(scriptOutcome("return text.getText('plain.title')"),
              "text.getText: unable to get text key 'plain.title', dataset 'plain' is not a chapter.");
    EXPECT_EQ(scriptOutcome("return text.exists('plain.title')"),
              "text.exists: unable to get text key 'plain.title', dataset 'plain' is not a chapter.");
}

TEST_F(TextTest, SceneScriptsRegisterTheirItemsAndVariablesOnce)
{
    DebugTab_Scene tab;
    EXPECT_EQ(scriptOutcome("debug.registerItem(nil)"), "C++ interface: Unable to convert nil to string at stack "
                                                        "index 1");
    // No active scene: nothing.
    scriptResult("debug.registerItem('early')");
    // From the scene's own script run.
    activate(ch1);
    ASSERT_TRUE(scene->runScript("debug.registerItem('key') debug.registerItem('key') "
                                 "debug.registerVar('door_open') debug.registerVar(7)",
                                 false));
    EXPECT_EQ(tab.registeredItems, yarray<ystr>({"key"}));
    EXPECT_EQ(tab.registeredVars, yarray<ystr>({"door_open", "7"}));
    // While the tab rebuilds its lists: nothing.
    tab.refreshing = true;
    ASSERT_TRUE(scene->runScript("debug.registerItem('during_refresh')", false));
    tab.refreshing = false;
    // From a later callback, outside the script run: nothing.
    scriptResult("debug.registerItem('later') debug.registerVar('later')");
    EXPECT_EQ(tab.registeredItems, yarray<ystr>({"key"}));
    EXPECT_EQ(tab.registeredVars, yarray<ystr>({"door_open", "7"}));
}

} // namespace
