// The UI root on the booted test game: start-up and its hooks, the frame, the idiom, window size,
// close, focus and low-memory events, and the ends of a start-up that cannot load the interface.

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lualib.h>
#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/texture.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Config.h>
#include <vorn/core/Profile.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Transitions.h>
#include <vorn/core/Vars.h>
#include <vorn/engine/Engine.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/UI.h>
#include <yktypes/log.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {

using vorn::testing::answerBoxesOnStderr;
using vorn::testing::EngineTest;

// Wraps the expression in tostring(), so each result arrives as text: a missing hook reads as
// "nil" and a boolean as "true". The empty string comes back only when the call hands over no
// values at all.
std::string lua(const std::string& expression)
{
    yarray<ystr> values;
    LuaInterface::executeWithResults("return tostring(" + expression + ")", "", values, "");
    return values.empty() ? "" : values[0];
}

// Executes statements for their effect on the running interpreter, such as replacing a hook in the
// ui table. Nothing is read back; lua() does that.
void run(const std::string& code)
{
    LuaInterface::execute(luaState(), code, "", "");
}

// The engine's UI with its state in reach of the tests, and the calls that other parts of the UI
// handle recorded.
class TestUI : public UI {
public:
    using UI::leftPointerPressed;
    using UI::loading;
    using UI::pendingEvents;
    using UI::root;
    using UI::touchCount;

    // Runs once the UI is made and before its init, on the running interpreter.
    static std::function<void(TestUI&)> onCreate;
    // Runs when init reports the interface loaded, before it finishes.
    static std::function<void(TestUI&)> onInterfaceLoaded;

    // The factory that SetUp registers. The hooks it installs pass their argument through
    // tostring(), so a progress of 0.25 is recorded as "OnUpdateLoading(0.25)". `trace or {}`
    // keeps a table that is already there.
    static UI* create()
    {
        auto* made = new TestUI();
        // The loading hooks record their calls in the test game's trace like its other hooks.
        run("trace = trace or {}\n"
            "for _, name in ipairs({'OnBeginLoading', 'OnFinishLoading', 'OnUpdateLoading'}) do\n"
            "  ui[name] = function(value) table.insert(trace, name .. '(' .. tostring(value) .. ')') end\n"
            "end");
        // Runs after the recording hooks are installed so that a test can replace them; the other
        // way round, the loop above would overwrite the test's hook. Calling an empty
        // std::function would throw, hence the check.
        if (onCreate)
            onCreate(*made);
        return made;
    }

    // Unlike onTouch, this does not pass the call on to UI, so a release leaves only its record.
    // The casts cut the fraction off the coordinates: 12.7 is recorded as 12.
    bool onPointerReleased(float x, float y, int button) override
    {
        calls.push_back("released " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " " +
                        std::to_string(button));
        return true;
    }
    // Recorded first and then forwarded, so the base class still does its touch handling and the
    // tests see its effect on later calls.
    void onTouch(const yarray<vtypes::Vector2>& touches) override
    {
        calls.push_back("touches " + std::to_string(touches.size()));
        UI::onTouch(touches);
    }
    // The callback runs ahead of the base class, while the interface still counts as loading. That
    // is the moment in which a test can send events that have to wait in pendingEvents. Other
    // chapters pass straight through.
    void onFinishLoading(const ystr& chapter) override
    {
        if (chapter == "ui" && onInterfaceLoaded)
            onInterfaceLoaded(*this);
        UI::onFinishLoading(chapter);
    }

    // One list for pointer, touch and save entries, because SavingProfile writes here too. The
    // tests can therefore compare the order across them, such as "touches 0" before "save".
    std::vector<std::string> calls;
};

std::function<void(TestUI&)> TestUI::onCreate;
std::function<void(TestUI&)> TestUI::onInterfaceLoaded;

// The static cast holds only while the current UI came from TestUI::create. It must not be used
// while a plain UI has taken that place, as `bare` does in the update test.
TestUI& testUI()
{
    return *static_cast<TestUI*>(ui());
}

// A profile that counts its saves into the UI's call list.
class SavingProfile : public Profile {
public:
    SavingProfile() : Profile("saving") {}
    // Writes no file and always reports success. The counter goes up even without a UI; only the
    // entry in the call list needs one.
    bool saveToFile() override
    {
        if (ui())
            testUI().calls.push_back("save");
        ++saves;
        return true;
    }
    int saves = 0;
};

// Records what the scene switch asks of a transition.
class RecordingTransition : public TransitionManager {
public:
    // Only records the request; no scene is switched. std::to_string prints six decimals, so a
    // duration of 0 appears as "0.000000" in the expected text.
    void start(const ystr& sceneName, float duration, const ystr& data) override
    {
        starts.push_back(std::string(sceneName) + " " + std::to_string(duration) + " '" + data + "'");
    }
    std::vector<std::string> starts;
};

// A scene whose root object the test gives it.
class RootedScene : public Scene {
public:
    // The root is assigned directly, without loading the scene file. It may be null for tests that
    // only need some scene to be active.
    RootedScene(Chapter* chapter, tarvoui::ImageBox* root) : Scene(chapter, "room", "room.scene") { rootObject = root; }
};

// Attaches an object of the interface dataset to the UI's root: the test game's way to put objects
// on screen until scripts can attach them.
int attachToRoot(lua_State* L)
{
    // luaL_checkstring raises a Lua error when the argument is not a string, so the lookup gets a
    // valid name. The 0 returned below tells Lua that there are no results.
    tarvoui::Object* object = tarvoui::getDataset("ui")->getObject(luaL_checkstring(L, 1));
    testUI().root->attachChild(object);
    return 0;
}

// Puts TestUI in place of the engine's UI but leaves start() to each test, so that a test can
// first set the window size, the configuration or the static callbacks.
class UIRootTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        setUIFactory(&TestUI::create);
    }
    void TearDown() override
    {
        // Must happen before the base teardown: the counting profile belongs to this fixture and
        // the scenes are locals of the tests, so neither pointer may stay in the engine. A failed
        // ASSERT can leave a test before it clears the active scene itself. Without a placeholder
        // the current profile is kept.
        if (started) {
            currentProfile() = placeholder ? placeholder : currentProfile();
            activeScene() = nullptr;
        }
        EngineTest::TearDown();
        // The callbacks are static and outlive the fixture; left set, they would run during the
        // next test's start-up.
        TestUI::onCreate = nullptr;
        TestUI::onInterfaceLoaded = nullptr;
    }
    // The counting profile becomes current; the placeholder comes back before teardown.
    SavingProfile& useSavingProfile()
    {
        // Call this at most once per test. A second call would store the counting profile as its
        // own placeholder, and teardown would then leave it current.
        placeholder = currentProfile();
        currentProfile() = &profile;
        return profile;
    }
    // Compares whole messages, so a line with additional text is not counted. scriptErrorLogged()
    // searches for a part of the message instead, but only in lines tagged "scripting".
    int countLogged(const std::string& message)
    {
        int count = 0;
        for (const std::string& line : log.messages())
            count += line == message;
        return count;
    }
    bool scriptErrorLogged(const std::string& text)
    {
        for (const auto& line : log.lines())
            if (line.tag == "scripting" && line.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    SavingProfile profile;
    // Null until useSavingProfile() is called, which is how TearDown knows whether there is a
    // profile to put back.
    Profile* placeholder = nullptr;
};

TEST_F(UIRootTest, StartUpCallsTheHooksInOrderAndBuildsTheRootWithItsViewport)
{
    // Set before start(), because the root, the viewport and the engine's viewport object all take
    // their rectangles from the window during start-up.
    window->width = 1024;
    window->height = 768;
    start();
    EXPECT_EQ(trace(), (std::vector<std::string>{"setup()", "OnBeginLoading(ui)", "init()", "OnFinishLoading(ui)"}));
    // The loading screen was drawn once before the interface loaded.
    EXPECT_EQ(ui()->getFrameCount(), 1);
    EXPECT_TRUE(ui()->isInitialized());
    EXPECT_FALSE(testUI().loading);

    // The cast gives null when the dataset is not a Chapter; the ASSERT then ends the test before
    // the pointer is used.
    auto* chapter = dynamic_cast<Chapter*>(tarvoui::getDataset("ui"));
    ASSERT_NE(chapter, nullptr);
    EXPECT_TRUE(chapter->isLoaded());
    EXPECT_TRUE(chapter->persistent);
    EXPECT_EQ(chapter->getTextEntry("title"), "Test Game");

    tarvoui::Object* root = testUI().root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(chapter->getRoot(), root);
    EXPECT_EQ(root->getFullName(), "ui.root");
    EXPECT_EQ(root->getClassName(), "Container");
    EXPECT_EQ(root->getRect(), vtypes::Rectangle(0, 0, 1024, 768));
    EXPECT_EQ(tarvoui::getViewport(), vtypes::Rectangle(0, 0, 1024, 768));

    ASSERT_NE(engineViewport(), nullptr);
    EXPECT_EQ(engineViewport()->getFullName(), "ui.vorn");
    EXPECT_EQ(engineViewport()->getParent(), root);
    EXPECT_EQ(engineViewport()->getRect(), vtypes::Rectangle(0, 0, 1024, 768));
    EXPECT_EQ(engineViewport()->getCenter(), vtypes::Vector2(0, 0));

    EXPECT_EQ(lua("ui.root_object.__name"), "ui.root");
    EXPECT_EQ(lua("vorn.viewport.__name"), "ui.vorn");
    EXPECT_EQ(lua("object.exists(vorn.viewport)"), "true");

    // The game's variables are fixed once the interface is up.
    EXPECT_TRUE(globalVariables().locked);
    EXPECT_THROW(VariableDictionary::createVariable("late", "", true), yktypes::exception);

    // Stopped here and not left to TearDown, so that the removal of the viewport and the dataset
    // can be checked.
    stop();
    EXPECT_EQ(engineViewport(), nullptr);
    EXPECT_EQ(tarvoui::datasets.count("ui"), 0u);
}

TEST_F(UIRootTest, InitWaitsForTheTexturesOfTheTreeAndSetsTheHoverDisplayByIdiom)
{
    // Wraps the script's own init: the original runs first, then the panel is attached. The panel
    // is thus in the tree before start-up ends, and its texture is among those that init has to
    // wait for.
    TestUI::onCreate = [](TestUI&) {
        lua_register(luaState(), "attachToRoot", attachToRoot);
        run("local init = ui.init; ui.init = function() init(); attachToRoot('panel') end");
    };
    start();
    tarvo::Texture* texture = tarvoui::getDataset("ui")->getTexture("panel")->getTexture();
    // Either state means that the wait is over: the texture is complete, or its data has arrived.
    // What must not remain is a queued load.
    EXPECT_TRUE(texture->isLoaded() || texture->isAsyncDataReady());
    EXPECT_FALSE(texture->isAsyncLoadQueued());
    // The test game targets the pc.
    EXPECT_TRUE(tarvoui::getShowHoverStates());
}

TEST_F(UIRootTest, HoverDisplayIsOffForOtherIdiomsAndForTouchInput)
{
    // The function given to start() changes the settings in time for start-up, so init already
    // sees the tablet target when it sets the hover display.
    start([] { cfgMap()["target"] = "tablet"; });
    EXPECT_FALSE(tarvoui::getShowHoverStates());
}

TEST_F(UIRootTest, ConfiguredSceneIsRequestedWithTheImmediateTransition)
{
    static RecordingTransition* recording = nullptr;
    TestUI::onCreate = [](TestUI&) {
        // The map holds plain pointers, so the old transition is deleted by hand before the
        // assignment drops it.
        delete transitions()[""];
        transitions()[""] = recording = new RecordingTransition();
    };
    start([] { cfgMap()["scene"] = "ch1.room1"; });
    EXPECT_EQ(recording->starts, (std::vector<std::string>{"ch1.room1 0.000000 ''"}));
}

TEST_F(UIRootTest, ResizeDuringInitIsDeliveredOnceWithTheFinalSize)
{
    TestUI::onInterfaceLoaded = [](TestUI& made) {
        // Three sizes are reported, but the window itself takes on only the last one. The queue
        // keeps the bare name "size" without numbers, so the three changes fold into a single
        // entry.
        auto& headless = static_cast<tarvoui::testing::HeadlessWindow&>(*tarvo::window);
        made.onWindowSizeChanged(1000, 700);
        made.onWindowSizeChanged(900, 650);
        headless.width = 1024;
        headless.height = 768;
        made.onWindowSizeChanged(1024, 768);
        EXPECT_EQ(made.pendingEvents, yarray<ystr>{"size"});
    };
    start();
    const std::vector<std::string> calls = trace();
    // rfind with position 0 can match only at the start of the text, which makes it a prefix test
    // that ignores the arguments of the call.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("OnWindowSizeChanged", 0) == 0; }),
              1);
    EXPECT_EQ(calls.back(), "OnWindowSizeChanged(1024,768)");
    EXPECT_TRUE(testUI().pendingEvents.empty());
    // Before init the root itself followed the window.
    EXPECT_EQ(testUI().root->getSize(), vtypes::Vector2(1024, 768));
    EXPECT_EQ(testUI().root->getScale(), vtypes::Vector2(1, 1));

    // Afterwards the script decides: the root is not touched.
    ui()->onWindowSizeChanged(640, 480);
    EXPECT_EQ(trace().back(), "OnWindowSizeChanged(640,480)");
    EXPECT_EQ(testUI().root->getSize(), vtypes::Vector2(1024, 768));
}

TEST_F(UIRootTest, WithoutTheSizeHookTheRootIsScaledToTheWindowAndTheWarningLoggedOnce)
{
    window->width = 1024;
    window->height = 768;
    start();
    run("ui.OnWindowSizeChanged = nil");
    // The scale is measured against the root's unchanged size and not against the previous scale:
    // 2048/1024 and 1536/768 give 2, then 512/1024 and 384/768 give 0.5. The second call also
    // shows that the warning is not repeated.
    ui()->onWindowSizeChanged(2048, 1536);
    EXPECT_EQ(testUI().root->getScale(), vtypes::Vector2(2, 2));
    EXPECT_EQ(testUI().root->getSize(), vtypes::Vector2(1024, 768));
    ui()->onWindowSizeChanged(512, 384);
    EXPECT_EQ(testUI().root->getScale(), vtypes::Vector2(0.5f, 0.5f));
    EXPECT_EQ(countLogged("Ignoring ui.onWindowSizeChanged call, function not defined"), 1);
}

// ---- the idiom ----

TEST_F(UIRootTest, IdiomFollowsTheTargetAndTheOverride)
{
    start();
    struct Case {
        const char* target;
        const char* override;  // the body of ui.getUIIdiomOverride, or null for none
        int idiom;
    };
    // The target must match exactly: "PC", an empty text and an unknown name all give mobile. An
    // override beats the target, and when it returns several values the first one counts, so 'pc',
    // 'tablet' gives pc.
    const Case cases[] = {
        {"pc", nullptr, UIIdiomPc},          {"tablet", nullptr, UIIdiomTablet},
        {"mobile", nullptr, UIIdiomMobile},  {"", nullptr, UIIdiomMobile},
        {"PC", nullptr, UIIdiomMobile},      {"gamepad", nullptr, UIIdiomMobile},
        {"pc", "return 'tablet'", UIIdiomTablet}, {"tablet", "return 'mobile'", UIIdiomMobile},
        {"mobile", "return 'pc', 'tablet'", UIIdiomPc},
    };
    for (const Case& c : cases) {
        cfgMap()["target"] = c.target;
        run(c.override ? std::string("ui.getUIIdiomOverride = function() ") + c.override + " end"
                       : "ui.getUIIdiomOverride = nil");
        // The idiom is kept for the length of a frame. Without a new draw, getUIIdiom() would
        // still give the answer of the previous case.
        ui()->draw();
        EXPECT_EQ(ui()->getUIIdiom(), c.idiom) << c.target << " " << (c.override ? c.override : "");
    }

    // One answer per drawn frame.
    run("ui.getUIIdiomOverride = nil");
    cfgMap()["target"] = "pc";
    ui()->draw();
    EXPECT_EQ(ui()->getUIIdiom(), UIIdiomPc);
    // The changed target stays invisible until the next draw, so code that asks several times
    // within a frame gets one consistent answer.
    cfgMap()["target"] = "tablet";
    EXPECT_EQ(ui()->getUIIdiom(), UIIdiomPc);
    ui()->draw();
    EXPECT_EQ(ui()->getUIIdiom(), UIIdiomTablet);
}

TEST_F(UIRootTest, FailingOverrideIsShownOnceRemovedAndLeavesTheFramesIdiom)
{
    start();
    // The three ways in which an override can fail: a value outside the list, no value at all, and
    // an error raised by the script.
    const struct {
        const char* body;
        const char* shown;
    } cases[] = {
        {"return 'console'",
         "ui.getUIIdiomOverride() returned invalid value 'console', valid values are 'pc', 'tablet' or 'mobile'."},
        {"return", "ui.getUIIdiomOverride() must return 1 string value."},
        {"error('no idiom here')", "no idiom here"},
    };
    for (const auto& c : cases) {
        // The frame is first settled on pc and the target then changed to tablet, so an answer of
        // pc after the failure can come only from the previous idiom and not from the
        // configuration.
        cfgMap()["target"] = "pc";
        ui()->draw();
        ASSERT_EQ(ui()->getUIIdiom(), UIIdiomPc);
        cfgMap()["target"] = "tablet";
        run(std::string("ui.getUIIdiomOverride = function() ") + c.body + " end");
        ui()->draw();
        // Taken after the draw, since the override runs only when the idiom is asked for. The
        // error is expected among the lines logged from here on, and only once although
        // getUIIdiom() is called twice.
        const size_t before = log.lines().size();
        EXPECT_EQ(ui()->getUIIdiom(), UIIdiomPc) << c.body;
        EXPECT_EQ(ui()->getUIIdiom(), UIIdiomPc) << c.body;
        EXPECT_EQ(lua("ui.getUIIdiomOverride"), "nil") << c.body;
        int shown = 0;
        const auto lines = log.lines();
        for (size_t i = before; i < lines.size(); ++i)
            shown += lines[i].tag == "scripting" && lines[i].message.find(c.shown) != std::string::npos;
        EXPECT_EQ(shown, 1) << c.body;
        // The override has removed itself by failing, so the next frame follows the configured
        // tablet.
        ui()->draw();
        EXPECT_EQ(ui()->getUIIdiom(), UIIdiomTablet) << c.body;
    }
}

TEST_F(UIRootTest, OverrideFailingAtTheVeryFirstEvaluationGivesTheConfiguredIdiom)
{
    // No earlier frame exists whose idiom could be kept, so the fallback here is the configured
    // target.
    TestUI::onCreate = [](TestUI&) { run("ui.getUIIdiomOverride = function() return 'phone' end"); };
    start();
    // init asked first, for the hover display: the configuration's pc.
    EXPECT_TRUE(tarvoui::getShowHoverStates());
    EXPECT_EQ(ui()->getUIIdiom(), UIIdiomPc);
    EXPECT_TRUE(scriptErrorLogged("returned invalid value 'phone'"));
}

// ---- modes ----

TEST_F(UIRootTest, DebugModeSwitchesDebugLogLinesOn)
{
    start([] { cfgMap()["debug_mode"] = "1"; });
    EXPECT_TRUE(ui()->isDebugMode());
    EXPECT_TRUE(yktypes::Log::isDebugEnabled());
    useSavingProfile();
    // Changed after start-up, and the next call answers from the new value: the modes are not
    // fixed at boot.
    cfgMap()["debug_mode"] = "0";
    EXPECT_FALSE(ui()->isDebugMode());
    EXPECT_FALSE(yktypes::Log::isDebugEnabled());
    EXPECT_FALSE(ui()->isDeveloperMode());
    cfgMap()["developer_mode"] = "1";
    EXPECT_TRUE(ui()->isDeveloperMode());
}

// ---- the frame ----

TEST_F(UIRootTest, UpdateNeedsTheDatasetAndDeselectsTheItemWhileTheSceneIsLocked)
{
    start();
    ui()->setSelectedItem("key");
    EXPECT_EQ(ui()->getSelectedItem(), "key");
    frames(1);
    EXPECT_EQ(ui()->getSelectedItem(), "key");
    session().sceneLocked = true;
    // Two rounds, each selecting the item anew, show that the lock clears the selection in every
    // frame and not just in the first one.
    for (int frame = 0; frame < 2; ++frame) {
        ui()->setSelectedItem("key");
        frames(1);
        EXPECT_EQ(ui()->getSelectedItem(), "") << frame;
    }
    session().sceneLocked = false;

    // Kept because constructing `bare` replaces the current UI. The inner block makes sure that
    // `bare` is destroyed before the pointers are put back.
    UI* running = ui();
    {
        UI bare;
        try {
            bare.update(0.1f);
            ADD_FAILURE() << "nothing raised";
        } catch (const yktypes::exception& e) {
            EXPECT_NE(e.getMessage().find("Error updating UI, dataset is NULL!"), std::string::npos);
            EXPECT_NE(e.getMessage().find(":570]"), std::string::npos);
        }
    }
    // The bare root took both the UI's and the script host's place while it lived.
    ui() = running;
    scriptHost() = running;
}

TEST_F(UIRootTest, QueuedEventsWaitWhileLoadingAndTheScriptErrorOfTheFrameHookIsShown)
{
    start();
    // Static because a member function of a local struct cannot use the automatic variables around
    // it. The reset below keeps a repeated run of the test from starting with the old count.
    static int ran = 0;
    ran = 0;
    struct Counting : tarvoui::Event {
        void execute(tarvoui::EventInfo*) override { ++ran; }
    } event;
    tarvoui::Dataset* dataset = tarvoui::getDataset("ui");
    testUI().loading = true;
    // The queue refers to an event on this test's stack, so it has to run before the test returns;
    // the frame after loading is switched off sees to that.
    dataset->queueCallback(&event, new tarvoui::EventInfo(dataset));
    frames(1);
    EXPECT_EQ(ran, 0);
    testUI().loading = false;
    frames(1);
    EXPECT_EQ(ran, 1);

    run("ui.update = function() error('frame hook broke') end");
    frames(1);
    EXPECT_TRUE(scriptErrorLogged("frame hook broke"));
}

TEST_F(UIRootTest, ChapterLoadingHooksNeedEachOtherAndProgressRedrawsOnlyWithItsHook)
{
    start();
    // The starting point for the counts below. The update with true draws one frame and the one
    // with false draws none; the beginning of ch1 then draws the second, hence frame + 2.
    const int frame = ui()->getFrameCount();
    ui()->onUpdateLoading(0.25f, true);
    EXPECT_EQ(trace().back(), "OnUpdateLoading(0.25)");
    EXPECT_EQ(ui()->getFrameCount(), frame + 1);
    ui()->onUpdateLoading(0.5f, false);
    EXPECT_EQ(ui()->getFrameCount(), frame + 1);

    ui()->onBeginLoading("ch1");
    EXPECT_EQ(trace().back(), "OnBeginLoading(ch1)");
    EXPECT_EQ(ui()->getFrameCount(), frame + 2);
    EXPECT_TRUE(testUI().loading);
    ui()->onFinishLoading("ch1");
    EXPECT_EQ(trace().back(), "OnFinishLoading(ch1)");
    EXPECT_FALSE(testUI().loading);

    // OnBeginLoading is still defined, yet it is not called once OnFinishLoading is gone. The
    // loading flag follows the begin and finish calls all the same, and the progress call draws
    // nothing without its hook, so trace and frame count stand still.
    run("ui.OnFinishLoading = nil; ui.OnUpdateLoading = nil");
    const size_t calls = trace().size();
    ui()->onBeginLoading("ch2");
    EXPECT_TRUE(testUI().loading);
    ui()->onUpdateLoading(0.75f, true);
    ui()->onFinishLoading("ch2");
    EXPECT_FALSE(testUI().loading);
    EXPECT_EQ(trace().size(), calls);
    EXPECT_EQ(ui()->getFrameCount(), frame + 2);

    // Outside the interface's own load a failing hook goes to the error screen.
    run("ui.OnFinishLoading = function() end; ui.OnBeginLoading = function() error('no loading screen') end");
    ui()->onBeginLoading("ch1");
    EXPECT_TRUE(scriptErrorLogged("no loading screen"));
}

// ---- window events ----

TEST_F(UIRootTest, CloseAsksTheHookOnlyWhenItMayBeCancelledAndSavesWhenItGoesAhead)
{
    start();
    SavingProfile& saving = useSavingProfile();
    // With true the hook is asked, and its refusal comes before any saving. With false, further
    // down, the hook is skipped and the profile saved.
    EXPECT_FALSE(ui()->onWindowClose(true));
    EXPECT_EQ(trace().back(), "OnWindowClose()");
    EXPECT_EQ(saving.saves, 0);

    const size_t calls = trace().size();
    EXPECT_TRUE(ui()->onWindowClose(false));
    EXPECT_EQ(saving.saves, 1);
    EXPECT_EQ(trace().size(), calls);

    run("ui.OnWindowClose = nil");
    // Without a hook nobody can refuse, so even a close that may be cancelled goes ahead and
    // saves.
    EXPECT_TRUE(ui()->onWindowClose(true));
    EXPECT_EQ(saving.saves, 2);
}

TEST_F(UIRootTest, FocusLossEndsInputUnderWaySavesAndTellsTheSceneHook)
{
    start();
    useSavingProfile();
    TestUI& root = testUI();
    // The state of a held press and two touches is set directly, without sending the input events
    // that would lead to it.
    root.leftPointerPressed = true;
    root.touchCount = 2;
    ui()->onFocusChanged(false);
    // The held press ends without a release: nothing is clicked (see the input tests).
    EXPECT_EQ(root.calls, (std::vector<std::string>{"touches 0", "save"}));
    EXPECT_FALSE(root.leftPointerPressed);
    // Without an active scene the hook is not called.
    EXPECT_NE(trace().back(), "OnFocusChanged(false)");

    root.calls.clear();
    root.leftPointerPressed = false;
    root.touchCount = 1;
    Chapter* chapter = dynamic_cast<Chapter*>(tarvoui::getDataset("ui"));
    // The scene needs no root here; that one is active is enough for the hook to be called.
    RootedScene scene(chapter, nullptr);
    activeScene() = &scene;
    ui()->onFocusChanged(false);
    EXPECT_EQ(root.calls, (std::vector<std::string>{"touches 0", "save"}));
    EXPECT_EQ(trace().back(), "OnFocusChanged(false)");

    root.calls.clear();
    // The first loss already ended the touch, so the second one only saves. Regaining the focus
    // adds neither a touch entry nor a save.
    ui()->onFocusChanged(false);
    EXPECT_EQ(root.calls, (std::vector<std::string>{"save"}));
    ui()->onFocusChanged(true);
    EXPECT_EQ(root.calls, (std::vector<std::string>{"save"}));
    EXPECT_EQ(trace().back(), "OnFocusChanged(true)");
    // The scene is a local object, so the engine must let go of it before the test returns.
    activeScene() = nullptr;
}

TEST_F(UIRootTest, FocusResumesOnlyTheAudioItSuspended)
{
    start();
    qoz::AudioManager& audio = *qoz::manager;
    ASSERT_FALSE(audio.isSuspended());
    ui()->onFocusChanged(false);
    EXPECT_TRUE(audio.isSuspended());
    ui()->onFocusChanged(true);
    EXPECT_FALSE(audio.isSuspended());

    // Suspended by someone else before the focus is lost. The UI has to notice that this was not
    // its doing and leave the audio suspended when the focus returns.
    audio.suspendAudio();
    ui()->onFocusChanged(false);
    ui()->onFocusChanged(true);
    EXPECT_TRUE(audio.isSuspended());
    // Undoes the test's own suspension, because the audio manager is reached through a global
    // pointer.
    audio.resumeAudio();
}

TEST_F(UIRootTest, LowMemoryWhileLoadingKeepsTheSceneTexturesFromIdling)
{
    start();
    tarvoui::Dataset* dataset = tarvoui::getDataset("ui");
    tarvoui::Texture* texture = dataset->getTexture("panel");
    // The scene destroys its root through its chapter.
    auto* sceneRoot = new tarvoui::ImageBox("scene_root", vtypes::Rectangle(0, 0, 4, 4));
    dataset->registerObjects(sceneRoot);
    // Ties the scene to the panel texture; this use is what makes the texture one of the scene's
    // own.
    sceneRoot->setImage(dataset->getImage("panel/frame"));
    RootedScene scene(dynamic_cast<Chapter*>(dataset), sceneRoot);
    activeScene() = &scene;

    // Ages the texture to 5 seconds without use, so that the drop to 0 after the warning can only
    // come from the handling of the warning.
    texture->load();
    texture->update(5.0f);
    ASSERT_FLOAT_EQ(texture->getUnusedTime(), 5.0f);
    testUI().loading = true;
    ui()->onLowMemoryWarning();
    EXPECT_FLOAT_EQ(texture->getUnusedTime(), 0.0f);
    EXPECT_EQ(countLogged("Low memory warning received"), 1);
    EXPECT_EQ(countLogged("cleanMemory() called, destroying unused resources..."), 1);
    testUI().loading = false;
    activeScene() = nullptr;
}

// ---- start-up that cannot go on ----

class UIRootDeathTest : public UIRootTest {
protected:
    // Boots a copy of the test game's settings and scripts beside an interface dataset of this text
    // (none when null).
    void bootWithInterface(const char* dataset)
    {
        // The files must exist before the working directory changes, and that change must precede
        // loadCfg() and systemInit(), which find the game through relative paths such as
        // data/ui/ui.dts.
        game.write("cfg/vorn.cfg", "title: Test Game\nwidth: 640\nheight: 480\naudio_mute: 1\n");
        if (dataset)
            game.write("data/ui/ui.dts", dataset);
        else
            game.mkdir("data");
        folder.reset(new yktypes::testing::WorkingDir(game.path));
        loadCfg(true);
        systemInit();
    }
    yktypes::testing::TempDir game;
};

TEST_F(UIRootDeathTest, MissingOrBrokenInterfaceDatasetEndsStartUpThroughTheFatalReport)
{
    // In this style the child process starts the test program afresh and runs the test again up to
    // the EXPECT_EXIT, so the child goes through SetUp as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* dataset;  // null: no file
        const char* shown;
    } cases[] = {
        {nullptr, "'data/ui/ui.dts' could not be opened"},
        {"<Dataset><Object type='Nothing' name='x' rect='0,0,1,1'/></Dataset>",
         "Unknown class detected in XML file: Nothing"},
        {"<Dataset><Object", "An error occcured parsing XML file 'data/ui/ui.dts'"},
    };
    for (const auto& c : cases) {
        // Reaching std::exit(0) means that start-up survived, and the wrong exit code fails the
        // test. The pattern is matched against the child's stderr, which is why the message boxes
        // are sent there first.
        EXPECT_EXIT(
            {
                answerBoxesOnStderr();
                bootWithInterface(c.dataset);
                std::exit(0);
            },
            ::testing::ExitedWithCode(EXIT_FAILURE),
            std::string("box title=<VORN ERROR!> icon=1 text=<.*") + c.shown);
    }
}

TEST_F(UIRootDeathTest, ScriptErrorInTheInterfacesLoadingHookEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Replaces the recording hook before the interface's own load. The same error during the load
    // of another chapter is only logged and the program goes on; here it has to end the process.
    TestUI::onCreate = [](TestUI&) { run("ui.OnBeginLoading = function() error('no loading screen') end"); };
    EXPECT_EXIT(
        {
            answerBoxesOnStderr();
            start();
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "box title=<Scripting Error!> icon=0 text=<.*no loading screen");
}

} // namespace
