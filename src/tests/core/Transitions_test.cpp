// Scene switches on the booted test game: the order of every hook inside a chapter and across
// chapters, the fade's timeline, redirects, the dead-link check, the particle textures and the
// queued script commands.

#include <algorithm>

#include <vorn/testing/scenetesting.h>

#include <tarvoui/container.h>
#include <tarvo/texture.h>
#include <tarvoui/imagebox.h>
#include <tarvouiparticle/particlebase.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Transitions.h>
#include <vorn/objects/EngineObjects.h>

using namespace vorn;

namespace {

using vorn::testing::NotificationRecorder;
using vorn::testing::SceneTest;
using Trace = std::vector<std::string>;

// The trace without the progress reports a load makes on its way (how many depends on the texture
// loader's threads); the fixed steps stay.
Trace withoutIntermediateProgress(Trace trace)
{
    static const char* const fixed[] = {"OnUpdateLoading(0)", "OnUpdateLoading(0.2)", "OnUpdateLoading(0.4)",
                                        "OnUpdateLoading(0.5)", "OnUpdateLoading(0.6)", "OnUpdateLoading(1)"};
    trace.erase(std::remove_if(trace.begin(), trace.end(),
                               [](const std::string& call) {
                                   return call.rfind("OnUpdateLoading(", 0) == 0 &&
                                          std::find(std::begin(fixed), std::end(fixed), call) == std::end(fixed);
                               }),
                trace.end());
    return trace;
}

class SceneSwitchTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        recorder = new NotificationRecorder();
        ui()->getDataset()->registerObjects(recorder);
    }
    NotificationRecorder* recorder = nullptr;
};

TEST_F(SceneSwitchTest, InsideAChapterTheHooksRunInOrderWithAnInGameLoad)
{
    switchTo("ch1.room1");
    recordUiHooks();
    clearTrace();
    switchTo("ch1.room2");
    EXPECT_EQ(withoutIntermediateProgress(trace()),
              (Trace{"OnSceneChanging(ch1.room2,ch1.room1)", "SceneChanging", "room1.OnDeactivate()",
                     "OnBeginInGameLoading(ch1.room1,ch1.room2,fade)", "OnUpdateLoading(0)",
                     "OnSceneActivating(ch1.room2)", "OnUpdateLoading(1)", "OnFinishInGameLoading()",
                     "room2.OnActivate()", "OnSceneActivated(ch1.room2)", "OnSceneChanged(ch1.room2,ch1.room1)",
                     "SceneChanged"}));
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room2");
    EXPECT_EQ(globalVariables().getVariable("active_scene").getValue(), "ch1.room2");
    EXPECT_EQ(globalVariables().getVariable("prev_scene").getValue(), "ch1.room1");
    EXPECT_TRUE(tarvoui::getDataset("ch1")->isLoaded());
    tarvoui::ImageBox* root = activeScene()->getRootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->getImageName(), "ch1.room2");
    EXPECT_EQ(root->getParent(), static_cast<tarvoui::Object*>(engineViewport()));
    EXPECT_EQ(lua("ch1.room2.root_object.__name"), "ch1.room2_sceneRootObject");
    EXPECT_EQ(lua("chapter.scene == ch1.room2"), "true");
    EXPECT_EQ(lua("ch1.room1"), "nil");
}

TEST_F(SceneSwitchTest, AcrossChaptersTheOldChapterUnloadsBeforeTheNewLoads)
{
    switchTo("ch1.room1");
    recordUiHooks();
    clearTrace();
    log.clear();
    switchTo("ch2.hall");
    EXPECT_EQ(withoutIntermediateProgress(trace()),
              (Trace{"OnSceneChanging(ch2.hall,ch1.room1)", "SceneChanging", "room1.OnDeactivate()",
                     "OnBeginLoading(ch2)", "OnUpdateLoading(0.2)", "OnUpdateLoading(0.4)", "OnUpdateLoading(0.5)",
                     "OnUpdateLoading(0.6)", "OnSceneActivating(ch2.hall)", "OnUpdateLoading(1)",
                     "OnFinishLoading(ch2)", "hall.OnActivate()", "OnSceneActivated(ch2.hall)",
                     "OnSceneChanged(ch2.hall,ch1.room1)", "SceneChanged"}));
    EXPECT_FALSE(tarvoui::getDataset("ch1")->isLoaded());
    EXPECT_EQ(lua("ch1"), "nil");
    EXPECT_EQ(lua("chapter == ch2"), "true");
    const auto& lines = log.messages();
    const auto at = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_LT(at("Unloading chapter ch1"), at("Loading chapter ch2"));
    EXPECT_EQ(previousScene(), nullptr);
}

TEST_F(SceneSwitchTest, NamesWithQuotesAndBlanksGoIntoTheScriptsAsLiterals)
{
    recordUiHooks({"OnSceneActivated"});
    switchTo("ch2.it's a room");
    EXPECT_EQ(trace(), (Trace{"SceneChanging", "it's a room.OnActivate()", "OnSceneActivated(ch2.it's a room)",
                              "SceneChanged"}));
    EXPECT_EQ(lua("ch2[\"it's a room\"].root_object.__name"), "ch2.it's a room_sceneRootObject");
    EXPECT_FALSE(ui()->isErrorShown());
}

TEST_F(SceneSwitchTest, SwitchingToTheActiveSceneKeepsItsChapterAndTextures)
{
    switchTo("ch1.room1");
    tarvoui::Dataset* ch1 = tarvoui::getDataset("ch1");
    clearTrace();
    log.clear();
    switchTo("ch1.room1");
    EXPECT_EQ(trace(), (Trace{"SceneChanging", "room1.OnDeactivate()", "room1.OnActivate()", "SceneChanged"}));
    EXPECT_EQ(tarvoui::getDataset("ch1"), ch1);
    EXPECT_EQ(log.countContaining("Unloading chapter"), 0);
    EXPECT_EQ(activeScene()->getRootObject()->getImageName(), "ch1.room1");
}

TEST_F(SceneSwitchTest, ARedirectFromOnSceneChangingLoadsTheOtherChapter)
{
    switchTo("ch1.room1");
    LuaInterface::execute(luaState(), "function ui.OnSceneChanging(target, from) return 'ch2.hall' end", "", "");
    clearTrace();
    switchTo("ch1.room2");
    EXPECT_EQ(activeScene()->getFullName(), "ch2.hall");
    EXPECT_EQ(trace(), (Trace{"SceneChanging", "room1.OnDeactivate()", "hall.OnActivate()", "SceneChanged"}));
    EXPECT_FALSE(tarvoui::getDataset("ch1")->isLoaded());
}

TEST_F(SceneSwitchTest, ABareNameBelongsToTheActiveChapter)
{
    switchTo("ch1.room1");
    switchTo("room2");
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room2");
}

TEST_F(SceneSwitchTest, AFadeOfOneSecondFollowsItsTimeline)
{
    switchTo("ch1.room1");
    recordUiHooks({"OnSceneTransitionBegan", "OnSceneTransitionEnded"});
    clearTrace();
    const float dt = 1.0f / 60.0f;
    switchScene("ch1.room2", "fade", 1.0f, "");
    ASSERT_NE(session().pendingTransition, nullptr);
    auto* fade = static_cast<Transitions::Fade*>(session().pendingTransition);
    tarvoui::ImageBox* overlay = fade->getOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getName(), "vorn_fade_transition_overlay");
    EXPECT_EQ(overlay->getZOrder(), 10000);
    EXPECT_EQ(overlay->getColor().a, 0);

    // The old scene runs while the overlay fades in over half a second.
    int frame = 0;
    while (overlay->getColor().a < 255 && frame < 100) {
        frames(1);
        ++frame;
        if (overlay->getColor().a < 255) {
            EXPECT_EQ(activeScene()->getFullName(), "ch1.room1");
        }
    }
    EXPECT_NEAR(frame * dt, 0.5f, 2.5f * dt);
    // The first opaque frame only shows the black overlay; the second one switches behind it.
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room1");
    EXPECT_EQ(trace(), (Trace{"OnSceneTransitionBegan(ch1.room2,fade,1)"}));
    frames(1);
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room2");
    ASSERT_TRUE(finishLoading());
    // Half a second of fade-out after the load, then the end.
    int fadeOut = 0;
    while (session().pendingTransition && fadeOut < 100) {
        frames(1);
        ++fadeOut;
    }
    EXPECT_NEAR(fadeOut * dt, 0.5f, 2.5f * dt);
    EXPECT_EQ(trace(), (Trace{"OnSceneTransitionBegan(ch1.room2,fade,1)", "SceneChanging", "room1.OnDeactivate()",
                              "room2.OnActivate()", "SceneChanged", "OnSceneTransitionEnded()"}));
    EXPECT_EQ(ui()->getDataset()->tryGetObject("vorn_fade_transition_overlay"), nullptr);
}

TEST_F(SceneSwitchTest, AFadeOfNoTimeChangesTheOverlayAtOnceWithItsHooksInOrder)
{
    switchTo("ch1.room1");
    recordUiHooks({"OnSceneTransitionBegan", "OnSceneTransitionEnded"});
    clearTrace();
    switchScene("ch1.room2", "fade", 0.0f, "");
    auto* fade = static_cast<Transitions::Fade*>(session().pendingTransition);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getOverlay()->getColor().a, 255);
    frames(1);
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room2");
    ASSERT_TRUE(finishLoading());
    frames(2);
    EXPECT_EQ(session().pendingTransition, nullptr);
    EXPECT_EQ(trace(), (Trace{"OnSceneTransitionBegan(ch1.room2,fade,0)", "SceneChanging", "room1.OnDeactivate()",
                              "room2.OnActivate()", "SceneChanged", "OnSceneTransitionEnded()"}));
}

// A request that replaces a fade still turning black (an immediate switch, or one refused at once)
// takes the fade's overlay away: nothing updates that fade any more, and its overlay stayed black over
// the game.
TEST_F(SceneSwitchTest, ARequestThatReplacesAFadeTakesItsOverlayAway)
{
    struct Case {
        const char* name;
        const char* effect;
        const char* sceneAfter;
    };
    for (const Case& c : {Case{"ch1.room1", "none", "ch1.room1"}, Case{"nosuch", "", "ch1.room2"}}) {
        SCOPED_TRACE(c.name);
        switchTo("ch1.room2");
        switchScene("ch1.room1", "fade", 0.5f, "");
        frames(2);
        ASSERT_NE(engineViewport()->getDataset()->tryGetObject("vorn_fade_transition_overlay"), nullptr);
        try {
            switchScene(c.name, c.effect, 0.0f, "");
        } catch (const yktypes::exception&) {
        }
        // A refused request leaves nothing of the fade it cut short for a later fade to begin from.
        EXPECT_EQ(session().abandonedFadeAlpha, 0);
        ASSERT_TRUE(finishLoading());
        frames(60);
        EXPECT_EQ(engineViewport()->getDataset()->tryGetObject("vorn_fade_transition_overlay"), nullptr);
        EXPECT_EQ(session().pendingTransition, nullptr);
        EXPECT_EQ(activeScene()->getFullName(), c.sceneAfter);
    }
}

// A script that asks for the same switch every frame while its fade runs (an event raised again and
// again) gets it on the fade's own time: the request repeated before the switch adds nothing. One asked
// for another scene, or over another time, still replaces the fade.
TEST_F(SceneSwitchTest, ASwitchAskedForAgainBeforeItRunsLetsTheFadeFinish)
{
    const std::string toRoom2 = "SceneChanging room1.OnDeactivate() room2.OnActivate() SceneChanged OnSceneTransitionEnded()";
    struct Case {
        const char* repeated;
        std::string trace;
    } const cases[] = {
        {"scene.switch('ch1.room2')", "OnSceneTransitionBegan(ch1.room2,fade,0.5) " + toRoom2},
        {"scene.switch('room2')", "OnSceneTransitionBegan(ch1.room2,fade,0.5) " + toRoom2},
        {"scene.switch('ch2.hall')",
         "OnSceneTransitionBegan(ch1.room2,fade,0.5) OnSceneTransitionBegan(ch2.hall,fade,0.5) SceneChanging "
         "room1.OnDeactivate() hall.OnActivate() SceneChanged OnSceneTransitionEnded()"},
        {"scene.switch({scene = 'ch1.room2', time = 0.4, effect = 'fade'})",
         "OnSceneTransitionBegan(ch1.room2,fade,0.5) OnSceneTransitionBegan(ch1.room2,fade,0.4) " + toRoom2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeated);
        switchTo("ch1.room1");
        recordUiHooks({"OnSceneTransitionBegan", "OnSceneTransitionEnded"});
        clearTrace();
        LuaInterface::execute(luaState(), "scene.switch('ch1.room2')", "", "");
        int frame = 0;
        for (; frame < 120 && activeScene()->getFullName() == "ch1.room1"; ++frame) {
            LuaInterface::execute(luaState(), c.repeated, "", "");
            frames(1);
        }
        // A quarter of a second of fade to black, plus the frames of a replaced one.
        EXPECT_LE(frame, 40);
        ASSERT_TRUE(finishLoading());
        for (int i = 0; i < 120 && session().pendingTransition; ++i)
            frames(1);
        EXPECT_EQ(session().pendingTransition, nullptr);
        EXPECT_EQ(lua("table.concat(trace, ' ')"), c.trace);
    }
}

TEST_F(SceneSwitchTest, AFailedFadeClearsItsOverlayAgain)
{
    switchTo("ch1.room1");
    switchScene("ch1.nosuch", "fade", 0.0f, "");
    frames(2);
    EXPECT_TRUE(ui()->isErrorShown());
    EXPECT_EQ(activeScene(), nullptr);
    ui()->onErrorContinueClicked(nullptr);
    frames(2);
    ASSERT_TRUE(finishLoading());
    frames(2);
    EXPECT_FALSE(ui()->isErrorShown());
    EXPECT_EQ(ui()->getDataset()->tryGetObject("vorn_fade_transition_overlay"), nullptr);
    EXPECT_EQ(session().pendingTransition, nullptr);
    // Continue went back to the scene the switch left.
    ASSERT_NE(activeScene(), nullptr);
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room1");
}

// A switch that fails after leaving the scene (here its chapter, unloaded, then a chapter that does not
// load) leaves no scene: Continue goes back to the scene it left, whose chapter loads again, and the
// game takes input again. A failed first switch has no scene to go back to: the screen stays.
TEST_F(SceneSwitchTest, ContinueAfterASwitchThatLeftNoSceneGoesBackToTheSceneItLeft)
{
    switchTo("ch1.room1");
    queueLuaStatement("scene._queued_switchScene('broken.anything', 0, '')");
    frames(2);
    ASSERT_TRUE(ui()->isErrorShown());
    EXPECT_EQ(activeScene(), nullptr);
    EXPECT_FALSE(tarvoui::getDataset("ch1")->isLoaded());
    ui()->getDataset()->getObject("vorn_ui_error_bg/continue")->triggerEvent("Click", nullptr);
    frames(2);
    ASSERT_TRUE(finishLoading());
    frames(2);
    EXPECT_FALSE(ui()->isErrorShown());
    ASSERT_NE(activeScene(), nullptr);
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room1");
    EXPECT_FALSE(ui()->isLoading());
    EXPECT_EQ(ui()->getDataset()->tryGetObject("vorn_fade_transition_overlay"), nullptr);
    // Failing again from there goes back there again.
    queueLuaStatement("scene._queued_switchScene('ch1.nosuch', 0, '')");
    frames(2);
    ASSERT_TRUE(ui()->isErrorShown());
    ui()->onErrorContinueClicked(nullptr);
    ASSERT_TRUE((frames(2), finishLoading()));
    ASSERT_NE(activeScene(), nullptr);
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room1");
}

// A switch a script asked for fails later (behind the fade, or in the queued statement of an
// immediate one): the error names the script's file and line and carries its traceback, as an error
// raised at the call would.
TEST_F(SceneSwitchTest, AFailedSwitchNamesTheScriptLineThatAskedForIt)
{
    for (const char* effect : {"fade", "none"}) {
        SCOPED_TRACE(effect);
        switchTo("ch1.room1");
        log.clear();
        LuaInterface::execute(luaState(),
                              std::string("local far = 'ch1.nosuch'\nscene.switch({scene = far, time = 0.1, effect = '") +
                                  effect + "'})\n",
                              "", "data/chapters/ch1/scenes/room1.scene");
        for (int i = 0; i < 120 && !ui()->isErrorShown(); ++i)
            frames(1);
        ASSERT_TRUE(ui()->isErrorShown());
        ASSERT_EQ(log.countContaining("Scripting Error: "), 1);
        std::string shown;
        for (const std::string& message : log.messages())
            if (message.find("Scripting Error: ") != std::string::npos)
                shown = message;
        for (const char* part :
             {"Scripting Error: <data/chapters/ch1/scenes/room1.scene>:2: Scene 'nosuch' not found in chapter 'ch1'\n"
              "stack traceback:\n\t<C>: in function 'switch'\n\t<data/chapters/ch1/scenes/room1.scene>:2: in main chunk",
              "\nContext: the switch to 'ch1.nosuch'\nC++ file: Chapter.cpp:"})
            EXPECT_NE(shown.find(part), std::string::npos) << shown;
        ui()->onErrorContinueClicked(nullptr);
        ASSERT_TRUE((frames(2), finishLoading()));
    }
}

TEST_F(SceneSwitchTest, ContinueAfterAFailedFirstSwitchKeepsTheErrorScreen)
{
    ASSERT_EQ(activeScene(), nullptr);
    queueLuaStatement("scene._queued_switchScene('ch1.nosuch', 0, '')");
    frames(2);
    ASSERT_TRUE(ui()->isErrorShown());
    log.clear();
    ui()->onErrorContinueClicked(nullptr);
    frames(2);
    EXPECT_TRUE(ui()->isErrorShown());
    EXPECT_NE(ui()->getDataset()->tryGetObject("vorn_ui_error_bg/quit"), nullptr);
    EXPECT_EQ(log.count("No scene to continue in after the failed scene switch; the error screen stays"), 1);
    // A scene shown later ends the stranded state: the screen goes as usual.
    ui()->getDataset()->destroyObjects(ui()->getDataset()->getObject("vorn_ui_error_bg"));
    switchTo("ch1.room1");
    ui()->showError("later");
    ui()->onErrorContinueClicked(nullptr);
    EXPECT_FALSE(ui()->isErrorShown());
}

// Debug mode is decided when the engine starts (the developer overlay asks at once).
class DebugSceneSwitchTest : public SceneSwitchTest {
protected:
    std::function<void()> configure() override
    {
        return [] { cfgMap()["debug_mode"] = "1"; };
    }
};

TEST_F(DebugSceneSwitchTest, InDebugModeAnInterfaceObjectUsingTheLeftChaptersImageStopsTheSwitch)
{
    switchTo("ch1.room1");
    auto* user = new tarvoui::ImageBox("user", vtypes::Rectangle(0, 0, 4, 4));
    ui()->getDataset()->registerObjects(user);
    ui()->getRootObject()->attachChild(user);
    user->setImage(tarvoui::getDataset("ch1")->getImage("room2"));
    EXPECT_THROW(
        {
            try {
                switchScene("ch2.hall", "", 0.0f, "");
            } catch (const yktypes::exception& e) {
                EXPECT_NE(std::string(e.getMessage()).find(
                              "Dead resource link detected while unloading chapter 'ch1': Object 'ui.user' is using "
                              "image 'ch1.room2'."),
                          std::string::npos);
                throw;
            }
        },
        yktypes::exception);
    EXPECT_TRUE(tarvoui::getDataset("ch1")->isLoaded());
}

TEST_F(SceneSwitchTest, QueuedCommandsSwitchAndResetAndReportTheirFailures)
{
    switchTo("ch1.room1");
    clearTrace();
    queueLuaStatement("scene._queued_reset('nosuch')");
    frames(1);
    EXPECT_EQ(log.count("queued_reset: failed to reset scene 'nosuch', scene not found in chapter 'ch1'"), 1);
    queueLuaStatement("scene._queued_reset('room1')");
    frames(1);
    EXPECT_EQ(trace(), (Trace{"room1.OnDeactivate()", "room1.OnActivate()"}));

    queueLuaStatement("scene._queued_switchScene('ch1.nosuch', 0, '')");
    frames(1);
    ASSERT_TRUE(ui()->isErrorShown());
    EXPECT_EQ(log.countContaining("Scripting Error: <data/chapters/ch1/scenes/room1.scene>:1: Error while switching "
                                  "scene: "),
              1);
    EXPECT_GE(log.countContaining("Scene 'nosuch' not found in chapter 'ch1'"), 1);
    ASSERT_TRUE(continueAfterTheError());

    queueLuaStatement("scene._queued_switchScene('ch1.room2', 0, '')");
    ASSERT_TRUE((frames(1), finishLoading()));
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room2");
}

TEST_F(SceneSwitchTest, AQueuedSwitchToAnotherChapterOutlivesTheSceneWhoseScriptRunsIt)
{
    // The queued statement runs in the active scene, whose chapter the switch unloads. The statements
    // after it wait for the end of the load it began.
    switchTo("ch1.room1");
    queueLuaStatement("scene._queued_switchScene('ch2.hall', 0, '')");
    queueLuaStatement("vorn.log('after the switch')");
    frames(1);
    if (ui()->isLoading())
        EXPECT_EQ(log.countContaining("after the switch"), 0);
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(activeScene()->getFullName(), "ch2.hall");
    EXPECT_FALSE(tarvoui::getDataset("ch1")->isLoaded());
    frames(1);
    EXPECT_EQ(log.countContaining("after the switch"), 1);
    switchTo("ch1.room1");
    EXPECT_EQ(activeScene()->getFullName(), "ch1.room1");
}

// A switch that a hook of an activation asks for directly would unload the chapter of the scene being
// activated while the activation goes on with it: it waits in the queue until the activation, and the
// scene's load, are over.
TEST_F(SceneSwitchTest, ASwitchAskedForWhileASceneActivatesRunsAfterTheActivation)
{
    struct Case {
        const char* name;
        const char* hook;
        Trace sceneHooks;
    };
    const Case cases[] = {
        {"ui.OnSceneActivating",
         "function ui.OnSceneActivating(name) if name == 'ch1.room2' then "
         "scene._queued_switchScene('ch2.hall', 0, '') end end",
         {"room1.OnDeactivate()", "room2.OnActivate()", "room2.OnDeactivate()", "hall.OnActivate()"}},
        {"OnActivate",
         "local traced = traceSceneHooks "
         "function traceSceneHooks(s, name, hooks) traced(s, name, hooks) if name == 'room2' then "
         "local activate = s.OnActivate "
         "s.OnActivate = function() activate() scene._queued_switchScene('ch2.hall', 0, '') end end end",
         {"room1.OnDeactivate()", "room2.OnActivate()", "room2.OnDeactivate()", "hall.OnActivate()"}},
    };
    for (const Case& c : cases) {
        switchTo("ch1.room1");
        LuaInterface::execute(luaState(), c.hook, "", "");
        clearTrace();
        switchTo("ch1.room2");
        frames(1);
        ASSERT_TRUE(finishLoading()) << c.name;
        ASSERT_NE(activeScene(), nullptr) << c.name;
        EXPECT_EQ(activeScene()->getFullName(), "ch2.hall") << c.name;
        EXPECT_FALSE(tarvoui::getDataset("ch1")->isLoaded()) << c.name;
        Trace hooks = trace();
        hooks.erase(std::remove_if(hooks.begin(), hooks.end(),
                                   [](const std::string& call) { return call.find('.') == std::string::npos; }),
                    hooks.end());
        EXPECT_EQ(hooks, c.sceneHooks) << c.name;
        LuaInterface::execute(luaState(), "ui.OnSceneActivating = nil", "", "");
    }
}

TEST_F(SceneSwitchTest, UnknownScenesChaptersAndTransitionsAreRefused)
{
    switchTo("ch1.room1");
    for (const char* name : {"ch1.nosuch", "nochapter.room", "room9", "ui.menu"})
        EXPECT_THROW(switchScene(name, "", 0.0f, ""), yktypes::exception) << name;
    EXPECT_THROW(switchScene("ch1.room2", "swirl", 0.0f, ""), yktypes::exception);
}

TEST_F(SceneSwitchTest, ASceneWithoutBackgroundShowsTheErrorAndTheGameGoesOn)
{
    recordUiHooks({"OnSceneActivated", "OnSceneChanged"});
    switchTo("ch1.bare");
    EXPECT_TRUE(ui()->isErrorShown());
    EXPECT_EQ(activeScene()->getFullName(), "ch1.bare");
    EXPECT_TRUE(activeScene()->getRootObject()->isVisible());
    EXPECT_EQ(trace(), (Trace{"SceneChanging", "OnSceneActivated(ch1.bare)", "OnSceneChanged(ch1.bare,)", "SceneChanged"}));
}

TEST_F(SceneSwitchTest, ABrokenSceneScriptShowsTheErrorAndSkipsTheBackground)
{
    switchScene("ch1.broken", "", 0.0f, "");
    // The error screen holds the game, the load included, until Continue.
    frames(2);
    EXPECT_TRUE(ui()->isErrorShown());
    EXPECT_TRUE(ui()->isLoading());
    ui()->onErrorContinueClicked(nullptr);
    ASSERT_TRUE(finishLoading());
    EXPECT_TRUE(activeScene()->skipDefaultBackground);
    EXPECT_EQ(log.countContaining("Scene scripting error: "), 1);
    EXPECT_EQ(activeScene()->getRootObject()->getImageName(), "");
    EXPECT_FALSE(ui()->isErrorShown());
}

TEST_F(SceneSwitchTest, ParticleTexturesThatNoTreeUsesAnyMoreAreUnloaded)
{
    for (bool interfaceUsesThem : {false, true}) {
        switchTo("ch1.room1");
        auto* sparks = new tarvouiparticle::Particle("sparks", vtypes::Rectangle(0, 0, 10, 10));
        activeScene()->getRootObject()->attachAndRegisterChild(sparks);
        sparks->setProperty("filepath", "particles/sparks.xml");
        yarray<tarvo::Texture*> textures;
        collectParticleTextures(sparks, textures);
        ASSERT_EQ(textures.size(), 1u);
        tarvouiparticle::Particle* kept = nullptr;
        if (interfaceUsesThem) {
            kept = new tarvouiparticle::Particle("keptSparks", vtypes::Rectangle(0, 0, 10, 10));
            ui()->getRootObject()->attachAndRegisterChild(kept);
            kept->setProperty("filepath", "../chapters/ch1/particles/sparks.xml");
        }
        textures[0]->load();
        ASSERT_TRUE(textures[0]->isLoaded());
        log.clear();
        switchTo("ch1.room2");
        EXPECT_EQ(log.count("Unloading 1 unused tarvoparticle textures"), interfaceUsesThem ? 0 : 1);
        EXPECT_EQ(textures[0]->isLoaded(), interfaceUsesThem);
        if (kept)
            ui()->getDataset()->destroyObjects(kept);
    }
}

} // namespace
