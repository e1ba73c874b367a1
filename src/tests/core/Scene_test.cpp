// Scenes on the booted test game: hooks, input, pause, deactivation, reset with retained objects,
// the scene factory, texture release on small machines and the zoom limit.

#include <vorn/testing/scenetesting.h>
#include <tarvo/texture.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/texture.h>
#include <vorn/core/Chapter.h>
#include <lualib.h>
#include <yktypes/testing/logcapture.h>

using namespace vorn;

namespace {

using vorn::testing::SceneBehaviourTest;
using vorn::testing::SceneTest;
using vorn::testing::ScriptedScene;
using vorn::testing::addBox;
using Trace = std::vector<std::string>;

// The signature matches what the sceneFactories() table stores. The last argument is ignored and
// the script is fixed, so a true madeByFactory in the scene's table proves that the scene came
// through this function.
Scene* makeTypedScene(Chapter* chapter, const ystr& name, const ystr&)
{
    return new ScriptedScene(chapter, name, "madeByFactory = true");
}


TEST_F(SceneBehaviourTest, ASceneWithoutHooksActivatesUpdatesAndTakesInput)
{
    addScene("quiet", "");
    switchTo("ch1.quiet");
    frames(3);
    // The empty script defines no hook, so each of these calls has to cope with finding nothing to
    // run.
    everyPointerHook();
    EXPECT_FALSE(ui()->isErrorShown());
    EXPECT_EQ(activeScene()->getFullName(), "ch1.quiet");
}

TEST_F(SceneBehaviourTest, AGameWhoseGlobalsRaiseOnUnknownNamesRunsItsHooksWithoutTheErrorScreen)
{
    // The strict-globals idiom: reading a global nobody defined raises. The engine's own look-ups for
    // hooks the game does not define must not. A hook defined globally is still the scene's.
    LuaInterface::execute(luaState(),
                          "function OnAltPointerPressed(b) table.insert(trace, 'global.OnAltPointerPressed(' .. b .. ')') "
                          "end setmetatable(_G, {__index = function(t, k) error('undefined global ' .. tostring(k), 2) "
                          "end})",
                          "", "");
    addScene("quiet", "");
    switchTo("ch1.quiet");
    frames(3);
    everyPointerHook();
    EXPECT_FALSE(ui()->isErrorShown());
    // The quiet scene defines no hook of its own, so this one entry comes from the global
    // function. The other pointer look-ups hit the raising __index without showing the error
    // screen.
    EXPECT_EQ(trace(), (Trace{"global.OnAltPointerPressed(2)"}));

    // room1 brings hooks of its own: the same look-up must now find them in the scene while
    // unknown globals still raise.
    switchTo("ch1.room1");
    clearTrace();
    frames(2);
    activeScene()->onPointerCanceled(2);
    EXPECT_FALSE(ui()->isErrorShown());
    EXPECT_EQ(trace(), (Trace{"room1.OnPointerCanceled(2)"}));
    EXPECT_EQ(lua("sceneUpdates.room1 >= 2"), "true");
}

TEST_F(SceneBehaviourTest, InputReachesTheHooksAndACancelFallsBackToTheRelease)
{
    switchTo("ch1.room1");
    clearTrace();
    EXPECT_TRUE(activeScene()->onPointerPressed());
    EXPECT_TRUE(activeScene()->onAltPointerPressed(3));
    EXPECT_TRUE(activeScene()->onAltPointerReleased(3));
    // room1's trace is not compared here, since clearTrace() below drops it. This test checks the
    // return values; the next one checks the calls.
    activeScene()->onPointerCanceled(2);
    // room2 has OnPointerReleased only: the left press's cancel reaches it, the right one's does not.
    switchTo("ch1.room2");
    clearTrace();
    // The right button goes first on purpose: if its cancel fell back to the release as well, the
    // trace would hold two entries instead of one.
    activeScene()->onPointerCanceled(2);
    activeScene()->onPointerCanceled(1);
    EXPECT_EQ(trace(), (Trace{"room2.OnPointerReleased()"}));
}

TEST_F(SceneBehaviourTest, HooksAndTheirArgumentsAsTheScriptSeesThem)
{
    switchTo("ch1.room1");
    clearTrace();
    activeScene()->onPointerPressed();
    activeScene()->onAltPointerPressed(3);
    activeScene()->onAltPointerReleased(3);
    activeScene()->onPointerCanceled(2);
    activeScene()->onPointerReleased();
    // room1 has OnPointerCanceled, so the cancel does not fall back to the release: the single
    // OnPointerReleased entry comes from the explicit last call.
    EXPECT_EQ(trace(), (Trace{"room1.OnPointerPressed()", "room1.OnAltPointerPressed(3)",
                              "room1.OnAltPointerReleased(3)", "room1.OnPointerCanceled(2)",
                              "room1.OnPointerReleased()"}));
}

TEST_F(SceneBehaviourTest, AHookStatementIsCompiledOnceAndFailsAsWritten)
{
    // The statement calling OnUpdate is compiled once: every frame's call comes from the same chunk.
    addScene("counting", "callers = {} function OnUpdate(dt) callers[debug.getinfo(2, 'f').func] = dt end");
    switchTo("ch1.counting");
    frames(3);
    // The keys of callers are the functions that called OnUpdate (level 2 of debug.getinfo). A
    // statement compiled anew in each frame would be a new function each time and leave three keys
    // after three frames; one chunk leaves one.
    EXPECT_EQ(lua("(function() local n = 0 for _ in pairs(ch1.counting.callers) do n = n + 1 end return n end)()"),
              "1");

    // A failing hook reports what its statement, written with its arguments, reports run as text.
    addScene("failing", "function OnUpdate(dt) seen = dt error('update broke ' .. dt) end "
                        "function OnAltPointerPressed(b) error('press ' .. b, 2) end");
    switchTo("ch1.failing");
    // Opened after the switch, so the messages counted below come from the four calls that follow.
    yktypes::testing::LogCapture log("vorn");
    activeScene()->onUpdate(0.1f);
    // The same call as plain text, with the step written to six decimals, so its error must equal
    // the one from the hook call before it.
    activeScene()->runScript("if " + sceneHookDefined("OnUpdate") + " then OnUpdate(0.100000) end", true);
    activeScene()->onAltPointerPressed(4);
    activeScene()->runScript("if " + sceneHookDefined("OnAltPointerPressed") + " then OnAltPointerPressed(4) end",
                             true);
    std::vector<std::string> errors;
    for (const std::string& message : log.messages())
        if (message.rfind("Scene scripting error: ", 0) == 0)
            errors.push_back(message);
    // The errors arrive in call order: hook, text, hook, text. So 0 pairs with 1 and 2 with 3, and
    // the indexing below needs all four to exist.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_EQ(errors[2], errors[3]);
    EXPECT_NE(errors[0].find("update broke 0.1\n"), std::string::npos) << errors[0];
    EXPECT_NE(errors[2].find("<data/chapters/ch1/scenes/failing.scene>:1: press 4"), std::string::npos) << errors[2];
    // The script must get 0.1 as the decimal text gives it. 0.1f widened to a double is about
    // 0.1000000015 and would fail this comparison.
    EXPECT_EQ(lua("ch1.failing.seen == 0.1"), "true");
}

TEST_F(SceneBehaviourTest, APausedSessionDoesNotUpdateTheScene)
{
    switchTo("ch1.room1");
    frames(2);
    const std::string before = lua("sceneUpdates.room1");
    // Setting the flag directly leaves out setSessionPaused() and its hooks, so the flag alone has
    // to stop the updates.
    session().paused = true;
    frames(3);
    EXPECT_EQ(lua("sceneUpdates.room1"), before);
    session().paused = false;
    frames(1);
    // The counter must move again after one frame, which shows that the pause held it and that the
    // scene was still able to update.
    EXPECT_NE(lua("sceneUpdates.room1"), before);
}

TEST_F(SceneBehaviourTest, OnDeactivateRunsAfterTheObjectsAreGoneWhileTheTableStillExists)
{
    // The results go to _G because a plain assignment lands in the scene's own table, which is
    // gone by the time the test reads them.
    addScene("leaving", "function OnDeactivate() _G.sawTable = root_object ~= nil; "
                        "_G.sawRoot = object.exists(root_object) end");
    switchTo("ch1.leaving");
    switchTo("ch1.room1");
    EXPECT_EQ(lua("sawTable"), "true");
    EXPECT_EQ(lua("sawRoot"), "false");
    EXPECT_EQ(lua("ch1.leaving"), "nil");
}

TEST_F(SceneBehaviourTest, AResetKeepsTheRetainedObjectsTheScriptTakesBack)
{
    // The script runs at the activation, when no such object exists yet, and again in the reset,
    // when x__retain is waiting to be taken back.
    ScriptedScene* scene = addScene("keeper", "takeRetained('x__retain')");
    switchTo("ch1.keeper");
    tarvoui::ImageBox* root = scene->getRootObject();
    tarvoui::ImageBox* kept = addBox(root, "x__retain");
    addBox(kept, "plainChild");
    // This name ends in the mark but hangs below a kept object. Kept objects come back without
    // their children, so it goes like plainChild.
    addBox(kept, "z__retain");
    // This one carries the mark directly under the root, so it is retained, but the script does
    // not ask for it and the reset destroys it.
    addBox(root, "__retain");
    addBox(root, "retain");
    addBox(root, "_retain");
    // An unusual alpha, checked after the reset together with the pointer, shows that the object
    // itself survived and was not built again.
    kept->setAlpha(7);
    recordUiHooks({"OnSceneResetting", "OnSceneReset", "OnSceneActivated"});
    clearTrace();

    scene->reset();
    EXPECT_EQ(trace(), (Trace{"OnSceneResetting()", "OnSceneActivated(ch1.keeper)", "OnSceneReset()"}));
    // The root is emptied and used again, not replaced, so pointers to it stay valid across a
    // reset.
    EXPECT_EQ(scene->getRootObject(), root);
    ASSERT_EQ(ch1->tryGetObject("x__retain"), kept);
    EXPECT_EQ(kept->getParent(), static_cast<tarvoui::Object*>(root));
    EXPECT_EQ(kept->getColor().a, 7);
    EXPECT_TRUE(kept->getChildren().empty());
    for (const char* gone : {"plainChild", "z__retain", "__retain", "retain", "_retain"})
        EXPECT_EQ(ch1->tryGetObject(gone), nullptr) << gone;
    EXPECT_TRUE(scene->retainedObjects.empty());
    // A reset counts as leaving the scene for itself, so prev_scene names the same scene.
    EXPECT_EQ(globalVariables().getVariable("prev_scene").getValue(), "ch1.keeper");
}

TEST_F(SceneBehaviourTest, AResetOutlivesScriptsThatDestroyItsRootOrAKeptObject)
{
    // The script attacks the reset twice: OnDeactivate tries to destroy the root, and the rerun
    // script destroys the kept object while it is retained. In the first run resetting is still
    // nil, so that branch is skipped. select(2, ...) picks the message out of pcall's results.
    ScriptedScene* scene = addScene("breaker", "if resetting then object.destroy('kept__retain') end "
                                               "function OnDeactivate() _G.refusal = select(2, pcall(object.destroy, "
                                               "root_object)) end");
    switchTo("ch1.breaker");
    tarvoui::ImageBox* root = scene->getRootObject();
    addBox(root, "kept__retain");
    // Set after the activation and after the box exists, so that the destroy call runs in the
    // reset and finds its object.
    LuaInterface::execute(luaState(), "resetting = true", "", "");
    scene->reset();
    EXPECT_EQ(lua("refusal"),
              "object.destroy(): 'ch1.breaker_sceneRootObject' is kept by the engine and cannot be destroyed.");
    EXPECT_EQ(scene->getRootObject(), root);
    EXPECT_EQ(ch1->tryGetObject("kept__retain"), nullptr);
    EXPECT_TRUE(scene->retainedObjects.empty());
    // Two more frames, since a pointer left to the destroyed box could also do its harm after the
    // reset has returned.
    frames(2);
    EXPECT_FALSE(ui()->isErrorShown());
}

TEST_F(SceneBehaviourTest, RetainingTakesExactlyTheNamesEndingInTheMark)
{
    ScriptedScene* scene = addScene("marks", "");
    switchTo("ch1.marks");
    const struct {
        const char* name;
        bool retained;
    } cases[] = {{"__retain", true}, {"door__retain", true}, {"_retain", false}, {"__retainX", false},
                 {"retain", false}};
    for (const auto& c : cases)
        addBox(scene->getRootObject(), c.name);
    // Called without a reset, so that the map can be read before a script takes objects back or
    // the rest is destroyed.
    scene->retainObjects(scene->getRootObject());
    for (const auto& c : cases)
        EXPECT_EQ(scene->retainedObjects.count(c.name) == 1, c.retained) << c.name;
    // No reset follows that would clear the map, so the two boxes it holds are destroyed here.
    scene->destroyRetainedObjects();
}

TEST_F(SceneBehaviourTest, AttachToActiveSceneRegistersInTheChapter)
{
    auto* loose = new tarvoui::ImageBox("loose", vtypes::Rectangle(0, 0, 1, 1));
    // No scene is active yet. The refused object stays with the caller, and the same pointer is
    // attached below.
    EXPECT_THROW(attachToActiveScene(loose), yktypes::exception);
    switchTo("ch1.room1");
    attachToActiveScene(loose);
    EXPECT_EQ(loose->getDataset(), static_cast<tarvoui::Dataset*>(ch1));
    EXPECT_EQ(loose->getParent(), static_cast<tarvoui::Object*>(activeScene()->getRootObject()));
}

TEST_F(SceneBehaviourTest, SceneTypesComeFromTheFactoryTable)
{
    EXPECT_THROW(createScene("nosuch.scene", ch1, "x", "x.nosuch.scene"), yktypes::exception);
    sceneFactories()["typed.scene"] = &makeTypedScene;
    Scene* scene = createScene("typed.scene", ch1, "typed", "typed.typed.scene");
    // The entry is needed for the one createScene() call; it is removed at once so that the type
    // does not linger in the table.
    sceneFactories().erase("typed.scene");
    ch1->registerScene(scene);
    switchTo("ch1.typed");
    // What a scene script assigns at its top level goes into the scene's table and does not leak
    // into the globals.
    EXPECT_EQ(lua("madeByFactory"), "nil");
    EXPECT_EQ(lua("ch1.typed.madeByFactory"), "true");
}

TEST_F(SceneBehaviourTest, AMissingSceneFileShowsTheErrorAndRunsAnEmptyScript)
{
    auto* scene = new Scene(ch1, "ghost", "ghost.scene");
    ch1->registerScene(scene);
    EXPECT_EQ(scene->getScript(), "");
    EXPECT_TRUE(ui()->isErrorShown());
    ui()->onErrorContinueClicked(nullptr);
    // The failed read is not remembered as an empty script: the second call tries the file again
    // and brings the error screen back after Continue closed it.
    EXPECT_EQ(scene->getScript(), "");
    EXPECT_TRUE(ui()->isErrorShown());
}

TEST_F(SceneBehaviourTest, LeavingAtLessThan1024MbReleasesTheScenesTextures)
{
    for (int ram : {2048, 512}) {
        tarvo::systemInfo.ram = ram;
        switchTo("ch1.room1");
        tarvo::Texture* texture = ch1->getTexture("room1.png")->getTexture();
        // Loaded by hand and asserted, so that the check after the switch measures the release and
        // not a texture that was never loaded.
        texture->load();
        ASSERT_TRUE(texture->isLoaded());
        switchTo("ch1.room2");
        // 2048 keeps the texture and 512 releases it. The limit itself, 1024, would count as
        // enough memory.
        EXPECT_EQ(texture->isLoaded(), ram >= 1024) << ram;
    }
}

// The zoom limit is the scene table's value.
TEST_F(SceneTest, TheLimitIsTheScenesValueReadAgainOnEveryCall)
{
    // Without an active scene there is no table to read, and room1 after it has no limit set: both
    // have to give 1.
    EXPECT_EQ(getMaxZoomScale(), 1.0f);
    switchTo("ch1.room1");
    EXPECT_EQ(getMaxZoomScale(), 1.0f);
    // The field is written straight into the table and nothing is told about it, so the new value
    // shows only if the next call reads it again.
    LuaInterface::execute(luaState(), "chapter.scene.__maxZoomScale = 2.5", "", "");
    EXPECT_EQ(getMaxZoomScale(), 2.5f);
    // A value that does not read as a number, or lies below 1, allows no zoom.
    LuaInterface::execute(luaState(), "chapter.scene.__maxZoomScale = 'lots'", "", "");
    EXPECT_EQ(getMaxZoomScale(), 1.0f);
    LuaInterface::execute(luaState(), "chapter.scene.__maxZoomScale = 0.5", "", "");
    EXPECT_EQ(getMaxZoomScale(), 1.0f);
}

} // namespace
