// The script namespace scene and the action-map object on the booted test game: queued switches and
// resets, action-map objects made by scripts, colour look-ups, clicks, double clicks, item drops and
// the shapes of objects without a map.

#include <string>
#include <vector>

#include <vorn/testing/scenetesting.h>

#include <tarvoui/container.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Session.h>
#include <vorn/objects/ActionMapObject.h>
#include <vorn/ui/UI.h>

using namespace vorn;

namespace {
namespace luascenetest {

using vorn::testing::ScriptCase;
using vorn::testing::ScriptTest;
using Trace = std::vector<std::string>;

// Without an active scene.
INSTANTIATE_TEST_SUITE_P(
    SceneWithoutScene, ScriptTest,
    ::testing::Values(
        ScriptCase{"return scene.getFullName()", "(Unknown Scene)"},
        ScriptCase{"return scene.getName() .. '|' .. scene.getChapterName()", "|"},
        ScriptCase{"return scene.reset()", "scene.reset: no active scene"},
        ScriptCase{"return scene.setBackground('x')", "scene.setBackground: no active scene"},
        ScriptCase{"return scene.ActionMap('doors')", "scene.ActionMap: no active scene"},
        ScriptCase{"return scene.ActionMap()", "ActionMap() expecting action map name, and optionally a table "
                                               "with x,y,w,h,parent params. got 0 params instead"},
        ScriptCase{"return scene.getActionMapColorAt(1, 2)", "scene.getActionMapColorAt: no active scene"},
        ScriptCase{"return scene.getActionMapColorAt(1)", "Error calling scene.getActionMapColorAt(number, number, "
                                                          "[object], [boolean]) with 1 arguments, function expects "
                                                          "2 to 4 arguments)"},
        ScriptCase{"return scene.delayedCall('x', 1)", "Unable to execute scene.delayedCall, scene root object is "
                                                       "NULL."},
        ScriptCase{"return scene.addDelayedCall('x', 1)", "scene.addDelayedCall: no active scene"},
        ScriptCase{"return scene.switch('room1')", "Can't switch to 'room1', active_scene is null therefore scene "
                                                   "name must have a chapter prefix"},
        ScriptCase{"return scene.switch('ui.menu')", "Unable to switch scene to UI chapter (ui.menu), not "
                                                     "permitted."},
        ScriptCase{"return scene.switch({scene = 'ch1.room1'})", "No key in Lua table: time"},
        ScriptCase{"return scene.switch(setmetatable({scene = 'ch1.room1'}, "
                   "{__index = function() error('asked') end}))",
                   "No key in Lua table: time"},
        ScriptCase{"return scene.isLocked()", "false"},
        ScriptCase{"return scene.isTransitionActive()", "false"}));

class SceneNamespaceTest : public vorn::testing::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        switchTo("ch1.room1");
        clearTrace();
    }
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }
    std::vector<std::string> queued()
    {
        return std::vector<std::string>(session().queuedLuaStatements.begin(), session().queuedLuaStatements.end());
    }
    // A press and a release at a window point, then a frame that runs the queued action.
    void click(float x, float y)
    {
        tarvoui::setCursorPosition(vtypes::Vector2(x, y));
        ui()->getRootObject()->onMouseDown(1);
        ui()->getRootObject()->onMouseUp(1);
        frames(1);
    }
    ActionMapObject* makeMap(const std::string& options)
    {
        run("amp = scene.ActionMap('doors', " + options + ")");
        return dynamic_cast<ActionMapObject*>(LuaInterface::findObject(luaState(), lua("amp.__name")));
    }
};

TEST_F(SceneNamespaceTest, SwitchesQueueOneLiteralStatementEachUnlessRepeated)
{
    run("scene.switch('room2') scene.switch('room2')");
    EXPECT_EQ(queued(), (Trace{"scene._queued_switchScene('room2', 0.5, 'fade')"}));
    session().queuedLuaStatements.clear();
    run("scene.switch('room2') scene.switch({scene = \"ch2.it's a room\", time = 'x', effect = 'none'}) "
        "scene.switch('room2')");
    EXPECT_EQ(queued().size(), 3u);
    EXPECT_EQ(queued()[1], "scene._queued_switchScene('ch2.it\\'s a room', 0, 'none')");
    EXPECT_EQ(lua("select(2, pcall(scene.switch, 'nowhere'))"),
              "Can't switch to 'nowhere', scene not found in chapter 'ch1'");
    // A name is read whole: cut at its NUL byte it would name another scene.
    session().queuedLuaStatements.clear();
    EXPECT_EQ(lua("select(2, pcall(scene.switch, 'room2\\0x'))"),
              "C++ interface: Unable to use 'room2\\000x' as a name, it holds a NUL byte");
    EXPECT_EQ(lua("select(2, pcall(scene.switch, {scene = 'ch1.room2\\0', time = 0, effect = 'none'}))"),
              "C++ interface: Unable to use 'ch1.room2\\000' as a name, it holds a NUL byte");
    EXPECT_EQ(lua("select(2, pcall(scene._queued_switchScene, 'ch1.room2\\0', 0, ''))"),
              "C++ interface: Unable to use 'ch1.room2\\000' as a name, it holds a NUL byte");
    EXPECT_EQ(queued(), Trace{});
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room1");
}

// A game's defaults: setmetatable(t, {__index = defaults}).
TEST_F(SceneNamespaceTest, ASwitchTableSeesTheFieldsItsIndexTablesHold)
{
    run("local defaults = setmetatable({time = 0.25}, {__index = {effect = 'none'}}) "
        "scene.switch(setmetatable({scene = 'ch1.room2'}, {__index = defaults}))");
    EXPECT_EQ(queued(), (Trace{"scene._queued_switchScene('ch1.room2', 0.25, 'none')"}));
}

TEST_F(SceneNamespaceTest, ResetsQueueALiteralStatementAndAnUnknownSceneOnlyLogs)
{
    run("scene.reset() scene.reset()");
    EXPECT_EQ(queued().back(), "scene._queued_reset('room1')");
    session().queuedLuaStatements.clear();
    log.clear();
    queueLuaStatement("scene._queued_reset('gone')");
    frames(1);
    EXPECT_EQ(log.countContaining("queued_reset: failed to reset scene 'gone', scene not found in chapter 'ch1'"),
              1);
}

// The functions the queued commands call act at once only for the statement the session's queue runs.
// Called by a script (a scene's script, a hook or handler inside the engine's own calls), they wait in
// the queue as scene.reset and scene.switch do, and a switch that then fails names the call.
TEST_F(SceneNamespaceTest, TheQueuedFunctionsCalledByAScriptWaitForTheQueue)
{
    run("scene._queued_reset('room1') scene._queued_switchScene('ch1.room2', 0.25, 'none')");
    EXPECT_EQ(queued(), (Trace{"scene._queued_reset('room1')", "scene._queued_switchScene('ch1.room2', 0.25, 'none')"}));
    EXPECT_EQ(trace(), Trace{});
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room1");
    frames(1);
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(trace(), (Trace{"room1.OnDeactivate()", "room1.OnActivate()", "room1.OnDeactivate()",
                              "room2.OnActivate()"}));
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room2");

    LuaInterface::execute(luaState(), "\nscene._queued_switchScene('ch1.nosuch', 0, 'none')\n", "",
                          "data/chapters/ch1/scenes/room2.scene");
    EXPECT_FALSE(ui()->isErrorShown());
    frames(1);
    ASSERT_TRUE(ui()->isErrorShown());
    EXPECT_EQ(log.countContaining("Scripting Error: <data/chapters/ch1/scenes/room2.scene>:2: Scene 'nosuch' not "
                                  "found in chapter 'ch1'"),
              1);
}

// A game that wraps a queued function (to log it, say) runs its wrapper with the statement's turn. An
// engine function the wrapper calls runs the game's hooks as calls of their own: a queued function
// called from such a hook queues itself, however it is wrapped, and the wrapper still acts at once
// when the engine function has returned.
struct TurnCase {
    std::string name;
    const char* setup;  // run before the statement (the pane the count hook belongs to, the items)
    const char* call;   // the engine function the wrapper calls
    const char* hook;   // defines the hook that call runs, its body "act()"
    bool wrapsReset;    // the statement is the wrapped reset and the hook switches to another chapter;
                        // else the statement is the wrapped switch to room2 and the hook resets room1
};

std::vector<TurnCase> turnCases()
{
    struct Site {
        const char* name;
        const char* setup;
        const char* call;
        const char* hook;
    };
    const char* const pane = "object.create('InventoryPane', 'pane', 'ui.panel', {w = 500, h = 100})";
    const char* const countHook = "function item_lamp_count() act() end";
    const Site sites[] = {
        {"CountHookInAddItem", pane, "inventory.addItem('lamp')", countHook},
        {"CountHookInSetProperty",
         "inventory.addItem('lamp') pane = object.create('InventoryPane', 'pane', 'ui.panel', {w = 500, h = 100})",
         "object.setProperty(pane, 'allowItemUseButton', false)", countHook},
        {"CountHookInCreate", "inventory.addItem('lamp')", pane, countHook},
        {"OnItemAdded", "", "inventory.addItem('lamp')", "function ui.OnItemAdded() act() end"},
        {"StartDialog", "function ui.displayDialogReplies() end", "dialog.start('choices')",
         "function ui.startDialog() act() end"},
        {"OnGamePaused", "", "vorn.pause()", "function ui.OnGamePaused() act() end"},
        {"CanSaveGame", "", "profile.save()", "function ui.canSaveGame() act() return 1 end"},
        {"OnLocalizationChanged", "", "vorn.setLocalization('de')", "function ui.OnLocalizationChanged() act() end"},
    };
    std::vector<TurnCase> cases;
    for (bool wrapsReset : {true, false})
        for (const Site& site : sites)
            cases.push_back({std::string(site.name) + (wrapsReset ? "_WrappedResetSwitches" : "_WrappedSwitchResets"),
                             site.setup, site.call, site.hook, wrapsReset});
    return cases;
}

void PrintTo(const TurnCase& c, std::ostream* out)
{
    *out << c.name;
}

class QueuedTurnTest : public SceneNamespaceTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(QueuedTurnTest, AQueuedFunctionCalledFromAHookInsideTheWrapperQueuesItself)
{
    const TurnCase& c = GetParam();
    const std::string wrapped = c.wrapsReset ? "_queued_reset" : "_queued_switchScene";
    run(std::string(c.setup) + "\n" + c.hook +
        "\nresets = 0 hooked = 0 function ui.OnSceneReset() resets = resets + 1 end\n"
        "function act() hooked = hooked + 1 " +
        (c.wrapsReset ? "scene._queued_switchScene('ch2.hall', 0, 'none')" : "scene._queued_reset('room1')") +
        " end\n"
        "local original = scene." + wrapped + "\n"
        "scene." + wrapped + " = function(...) "
        "  if not during then "
        "    callError = select(2, pcall(function() " + c.call + " end)) "
        "    during = (hooked > 0 and 'hooked in ' or 'not hooked in ') .. scene.getFullName() .. ', ' .. resets .. "
        "    ' resets'"
        "  end "
        "  return original(...) "
        "end");
    queueLuaStatement(c.wrapsReset ? "scene._queued_reset('room1')"
                                   : "scene._queued_switchScene('ch1.room2', 0, 'none')");
    frames(1);
    ASSERT_TRUE(finishLoading());
    frames(1);
    EXPECT_EQ(lua("callError"), "nil");
    EXPECT_EQ(lua("during"), "hooked in ch1.room1, 0 resets");
    EXPECT_FALSE(ui()->isErrorShown());
    // Then the wrapper's own call, then the hook's, from the queue.
    EXPECT_EQ(activeScene()->getFullName(), c.wrapsReset ? "ch2.hall" : "ch1.room2");
    if (c.wrapsReset)
        EXPECT_EQ(lua("resets"), "1");
    else
        EXPECT_EQ(log.countContaining("queued_reset: dropped the reset of scene 'ch1.room1'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Sites, QueuedTurnTest, ::testing::ValuesIn(turnCases()),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

TEST_F(SceneNamespaceTest, AQueuedResetOfASceneLeftMeanwhileIsDroppedWithALogLine)
{
    // The scene asks for its own reset as it is left for another scene of its chapter: the reset waits
    // for the switch to end, and by then the scene is no longer the one shown.
    run("ch1.room1.OnDeactivate = function() scene.reset() end");
    log.clear();
    switchTo("ch1.room2");
    frames(3);
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room2");
    EXPECT_EQ(globalVariables().getVariable("active_scene").getValue(), "ch1.room2");
    EXPECT_EQ(log.countContaining("queued_reset: dropped the reset of scene 'ch1.room1', no longer the active scene "
                                  "('ch1.room2')"),
              1);
    EXPECT_EQ(log.countContaining("Unable to find environment"), 0);
}

TEST_F(SceneNamespaceTest, ActionMapObjectsStretchTheMapAndAnswerColourLookups)
{
    ActionMapObject* map = makeMap("{w = 200, h = 100, zorder = 7, environment = 'envtable', bogus = 1}");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getParent(), static_cast<tarvoui::Object*>(activeScene()->getRootObject()));
    EXPECT_EQ(map->getZOrder(), 7);
    EXPECT_EQ(map->getProperty("environment"), "envtable");
    EXPECT_EQ(map->getName().substr(0, 3), "amp");
    EXPECT_EQ(map->getProperty("file"), "doors");
    EXPECT_EQ(map->getProperty("colors"), "FF0000");
    EXPECT_EQ(map->getProperty("raw_color:150,50"), "FF0000FF");
    EXPECT_EQ(map->getProperty("raw_color:250,50"), "00000000");
    EXPECT_EQ(map->getProperty("color_rect:FF0000"), "0,0,3,3");
    EXPECT_EQ(lua("scene.getActionMapColorAt(150, 50)"), "FF0000");
    EXPECT_EQ(lua("'<' .. scene.getActionMapColorAt(500, 500) .. '>'"), "<000000>");
    EXPECT_EQ(lua("scene.getActionMapColorAt(10, 10, amp, true)"), "FF0000");
    EXPECT_EQ(lua("select(2, pcall(scene.ActionMap, 'nomap'))").find("Unable to create ActionMapObject, "), 0u);
    map->setProperty("center:FF0000", "1,2");
    EXPECT_EQ(map->getProperty("center:FF0000"), "1,2");
    EXPECT_THROW(map->setProperty("center:FF0000", "1"), yktypes::exception);
    EXPECT_THROW(map->setProperty("shape", "star"), yktypes::exception);
}

TEST_F(SceneNamespaceTest, AClickRunsTheColoursHandlerAndADoubleClickOnlyItsEvent)
{
    ActionMapObject* map = makeMap("{w = 200, h = 200}");
    ASSERT_NE(map, nullptr);
    run("_FF0000 = {function() table.insert(trace, 'red') end}");
    click(50, 50);
    EXPECT_EQ(trace(), (Trace{"red"}));
    static int doubleClicks = 0;
    doubleClicks = 0;
    map->registerEvent("DoubleClick_FF0000", new tarvoui::CallbackEvent([](tarvoui::EventInfo*) { ++doubleClicks; }));
    frames(36);  // 0.6 s: two single clicks
    click(50, 50);
    EXPECT_EQ(trace(), (Trace{"red", "red"}));
    frames(18);  // 0.3 s: a double click
    click(50, 50);
    EXPECT_EQ(trace(), (Trace{"red", "red"}));
    EXPECT_EQ(doubleClicks, 1);
    click(300, 300);  // colour 0: not taken
    EXPECT_EQ(trace(), (Trace{"red", "red"}));
}

TEST_F(SceneNamespaceTest, AnItemDroppedOnARegionAsksItsHandler)
{
    makeMap("{w = 200, h = 200}");
    run("_FF0000 = {function() table.insert(trace, 'used') return true end, allow_items = 1}");
    ui()->setSelectedItem("it's key");
    click(50, 50);
    EXPECT_EQ(trace(), (Trace{"used"}));
    EXPECT_EQ(ui()->getSelectedItem(), "it's key");
    run("_FF0000 = {function() end} ui.OnUseItemFail = function(item) table.insert(trace, 'fail ' .. item) end");
    frames(40);
    click(50, 50);
    EXPECT_EQ(trace(), (Trace{"used", "fail it's key"}));
    EXPECT_EQ(ui()->getSelectedItem(), "");
}

TEST_F(SceneNamespaceTest, ShapesWithoutAMapCoverTheirRectangleOrEllipse)
{
    auto* object = static_cast<ActionMapObject*>(ActionMapObject::create("shape", vtypes::Rectangle(0, 0, 100, 50)));
    activeScene()->getChapter()->registerObjects(object);
    activeScene()->getRootObject()->attachChild(object);
    object->setProperty("color", "00FF00");
    object->setProperty("shape", "ellipse");
    EXPECT_EQ(object->getProperty("raw_color:99,25"), "00FF00FF");
    EXPECT_EQ(object->getProperty("raw_color:100,25"), "00000000");
    object->setProperty("shape", "rect");
    EXPECT_EQ(object->getProperty("raw_color:0,0"), "00FF00FF");
    EXPECT_EQ(object->getProperty("shape"), "rect");
    EXPECT_EQ(object->getProperty("colors"), "00FF00");
    EXPECT_EQ(object->getProperty("color_rect"), "0,0,100,50");
    // Select mode: the parent is hit only where the child's colour is.
    tarvoui::Object* root = activeScene()->getRootObject();
    object->setProperty("select_mode", "1");
    EXPECT_EQ(root->pointInsideCallback, &ActionMapObject::isPointInsideCallback);
    EXPECT_TRUE(ActionMapObject::isPointInsideCallback(root, 10, 10));
    EXPECT_FALSE(ActionMapObject::isPointInsideCallback(root, 150, 10));
    object->setProperty("select_mode", "0");
    EXPECT_EQ(root->pointInsideCallback, nullptr);
}

} // namespace luascenetest
} // namespace
