// The loading step on the booted test game: the share of the chapter and of the scene's textures it
// reports, the textures it queues, its time limit and its hooks; scenes built as in the scene tests.

#include <algorithm>

#include <lualib.h>
#include <tarvo/rendersystem.h>
#include <tarvo/texture.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/texture.h>
#include <videoplayer/TheoraFrameQueue.h>
#include <videoplayer/TheoraVideoClip.h>
#include <videoplayer/TheoraVideoFrame.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Profile.h>
#include <vorn/testing/fixturefile.h>
#include <vorn/testing/scenetesting.h>
#include <yktypes/testing/commalocale.h>

using namespace vorn;

namespace {

using vorn::testing::SceneBehaviourTest;
using vorn::testing::SceneTest;
using vorn::testing::ScriptedScene;
using vorn::testing::addBox;
using Trace = std::vector<std::string>;

// ---- the loading step ----

class LoadingTest : public SceneBehaviourTest {
protected:
    // An image of ch1 whose texture file is the named one (it need not exist).
    tarvoui::Image* makeImage(const ystr& name, const ystr& file)
    {
        tarvo::Texture* platform = tarvo::renderSystem->createTexture(true, file, tarvo::Texture::OnDemand);
        auto* texture = new tarvoui::Texture(file, platform, true);
        ch1->registerTexture(texture);
        auto* image = new tarvoui::Image(texture, name, vtypes::Rectangle(0, 0, 4, 4));
        ch1->registerImage(image);
        return image;
    }
};

// A scene "many" of ten boxes over ten textures of ch1, the first four of them loaded now.
class TenTexturesTest : public LoadingTest {
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        try { fillImages(); } catch (const yktypes::exception& e) { FAIL() << e.getMessage(); }
    }
    void fillImages()
    {
        const char* const files[] = {"data/chapters/ch1/room1.png", "data/chapters/ch1/room2.png",
                                     "data/chapters/ch2/hall.png", "data/chapters/ch2/it's a room.png"};
        // Copies of a background under other names, written for the test.
        const std::string copies = vorn::testing::fixturePath("game") + "/data/chapters/ch1/loadtest/";
        for (int i = 4; i < 10; ++i)
            vorn::testing::copyFixtureFile(vorn::testing::fixturePath("game") + "/" + files[0],
                                           copies + std::to_string(i) + ".png");
        for (int i = 0; i < 10; ++i) {
            const ystr file = i < 4 ? ystr(files[i]) : ystr::format("data/chapters/ch1/loadtest/%d.png", i);
            tarvoui::Image* image = i < 2 ? ch1->getImage(i == 0 ? "room1" : "room2")
                                          : makeImage(ystr::format("many%d", i), file);
            images.push_back(image);
            if (i < 4)
                image->getTexture()->getTexture()->load();
        }
        ScriptedScene* scene = addScene("many", "");
        scene->fill = [this](tarvoui::ImageBox* root) {
            for (size_t i = 0; i < images.size(); ++i)
                addBox(root, ystr::format("box%d", int(i)))->setImage(images[i]);
        };
    }
    int queuedOrLoaded()
    {
        int count = 0;
        for (tarvoui::Image* image : images) {
            tarvo::Texture* texture = image->getTexture()->getTexture();
            count += texture->isLoaded() || texture->isAsyncLoadQueued() || texture->isAsyncDataReady();
        }
        return count;
    }
    std::vector<tarvoui::Image*> images;
};

TEST_F(TenTexturesTest, AFirstLoadWithFourOfTenTexturesReadyReportsTheChapterShare)
{
    tarvo::systemInfo.cpuCores = 1;
    recordUiHooks({"OnUpdateLoading"});
    switchScene("ch1.many", "", 0.0f, "");
    frames(1);
    // 0.6 + 0.4 x 12 / 30: the chapter's part is done, four textures of ten are.
    EXPECT_EQ(trace(), (Trace{"OnUpdateLoading(0)", "OnUpdateLoading(0.76)"}));
}

TEST_F(TenTexturesTest, OneCoreQueuesOneTextureAFrameWhereSeveralPreloadAll)
{
    tarvo::systemInfo.cpuCores = 1;
    switchScene("ch1.many", "", 0.0f, "");
    EXPECT_EQ(queuedOrLoaded(), 4);
    frames(1);
    EXPECT_EQ(queuedOrLoaded(), 5);
    ASSERT_TRUE(finishLoading());

    tarvo::systemInfo.cpuCores = 4;
    switchTo("ch1.room1");
    for (tarvoui::Image* image : images)
        image->getTexture()->getTexture()->unload();
    switchScene("ch1.many", "", 0.0f, "");
    EXPECT_EQ(queuedOrLoaded(), 10);
}

TEST_F(LoadingTest, ASceneWithoutTexturesFinishesOnTheFirstStepReportingOneOnce)
{
    addScene("quiet", "");
    recordUiHooks({"OnUpdateLoading", "OnBeginInGameLoading", "OnFinishInGameLoading"});
    switchTo("ch1.room1");
    clearTrace();
    switchScene("ch1.quiet", "", 0.0f, "");
    frames(1);
    EXPECT_FALSE(ui()->isLoading());
    EXPECT_EQ(trace(), (Trace{"room1.OnDeactivate()", "OnBeginInGameLoading(ch1.room1,ch1.quiet,fade)",
                              "OnUpdateLoading(0)", "OnUpdateLoading(1)", "OnFinishInGameLoading()"}));
}

TEST_F(LoadingTest, AnInGameLoadEndsAfterThreeSecondsWhateverRemains)
{
    tarvoui::Image* never = makeImage("never", "data/chapters/ch1/never-there.png");
    ScriptedScene* scene = addScene("slow", "");
    scene->fill = [never](tarvoui::ImageBox* root) { addBox(root, "waiting")->setImage(never); };
    switchTo("ch1.room1");
    switchScene("ch1.slow", "", 0.0f, "");
    const float dt = 0.1f;
    int frame = 0;
    while (ui()->isLoading() && frame < 100) {
        frames(1, dt);
        ++frame;
    }
    EXPECT_NEAR(frame * dt, 3.0f, 0.15f);
    EXPECT_EQ(activeScene()->getFullName(), "ch1.slow");
    EXPECT_TRUE(activeScene()->getRootObject()->isVisible());
}

TEST_F(LoadingTest, OnBeginLoadingWithoutOnFinishLoadingGetsNeitherCall)
{
    LuaInterface::execute(luaState(), "ui.OnBeginLoading = function() table.insert(trace, 'begin') end", "", "");
    recordUiHooks({"OnBeginInGameLoading", "OnFinishInGameLoading"});
    switchTo("ch1.room1");
    switchTo("ch1.room2");
    // The chapter is loaded already: no chapter load begins, so OnBeginLoading is never asked.
    EXPECT_EQ(trace(), (Trace{"OnBeginInGameLoading(,ch1.room1,fade)", "room1.OnActivate()", "room1.OnDeactivate()",
                              "OnBeginInGameLoading(ch1.room1,ch1.room2,fade)", "OnFinishInGameLoading()",
                              "room2.OnActivate()"}));
    // A chapter load with only one of the two hooks calls neither.
    clearTrace();
    switchTo("ch2.hall");
    EXPECT_EQ(trace(), (Trace{"room2.OnDeactivate()", "hall.OnActivate()"}));
}

// A loading hook that asks for a switch at once, to a scene that does not exist in another chapter:
// scene._queued_switchScene waits in the queue, the load finishes its own scene, and the switch fails
// after it, naming the hook's line. A switch done at once inside the hook (past the queue, as engine
// code could) leaves no scene: the step ends there instead of finishing a scene that is gone. Either
// way the error screen's Continue goes back to the scene.
TEST_F(LoadingTest, ASwitchFromTheLastProgressHookLeavesTheStepWithItsOwnLoad)
{
    lua_register(luaState(), "switchAtOnce", vorn::testing::switchAtOnce);
    struct Case {
        const char* call;
        const char* sceneAfterTheLoad;
    };
    for (const Case& c : {Case{"scene._queued_switchScene('ch2.nosuch', 0, 'none')", "ch1.room2"},
                          Case{"switchAtOnce('ch2.nosuch')", ""}}) {
        SCOPED_TRACE(c.call);
        switchTo("ch1.room1");
        LuaInterface::execute(luaState(),
                              std::string("asked = false\nfunction ui.OnUpdateLoading(progress)\n"
                                          "  if progress == 1 and not asked then asked = true; ") +
                                  c.call + " end\nend",
                              "", "data/lib/loading.lua");
        log.clear();
        switchScene("ch1.room2", "", 0.0f, "");
        for (int i = 0; i < 600 && !ui()->isErrorShown() && ui()->isLoading(); ++i)
            frames(1);
        EXPECT_EQ(activeScene() ? std::string(activeScene()->getFullName()) : std::string(), c.sceneAfterTheLoad);
        frames(1);
        ASSERT_TRUE(ui()->isErrorShown());
        EXPECT_EQ(log.countContaining("<data/lib/loading.lua>:3: "), 1);
        EXPECT_EQ(log.countContaining("Scene 'nosuch' not found in chapter 'ch2'"), 1);
        ASSERT_TRUE(continueAfterTheError());
        EXPECT_FALSE(ui()->isErrorShown());
        ASSERT_NE(activeScene(), nullptr);
        EXPECT_EQ(activeScene()->getFullName(), "ch1.room2");
        LuaInterface::execute(luaState(), "ui.OnUpdateLoading = nil", "", "");
    }
}

// A switch asked for while a scene still loads (a first scene's first OnUpdate, a splash screen that
// moves on; or the last line of a scene's script) is carried out once the load is over, through its
// fade, and the loading step finishes the scene it loads. The splash waits on a texture that never
// loads; its load ends at the time limit in a long second frame, after the request was taken and
// before the fade turned black.
TEST_F(LoadingTest, ASwitchAskedForWhileASceneLoadsRunsWhenTheLoadIsOver)
{
    tarvoui::Image* never = makeImage("never", "data/chapters/ch1/never-there.png");
    struct Case {
        const char* request;
        Trace hooks;
    };
    const Case cases[] = {
        {"function OnUpdate() if not asked then asked = true; "
         "scene.switch({scene = 'ch1.room2', effect = 'fade', time = 0.5}) end end",
         {"splash.OnActivate()", "splash.OnDeactivate()", "room2.OnActivate()"}},
        {"scene.switch('room2')",
         {"room2.OnDeactivate()", "splash.OnActivate()", "splash.OnDeactivate()", "room2.OnActivate()"}},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const ystr name = ystr::format("splash%d", made++);
        ScriptedScene* splash = addScene(
            name, "traceSceneHooks(getfenv(1), 'splash', {'OnActivate', 'OnDeactivate'})\n" + ystr(c.request));
        splash->fill = [never](tarvoui::ImageBox* root) { addBox(root, "waiting")->setImage(never); };
        clearTrace();
        switchScene("ch1." + name, "", 0.0f, "");
        frames(1);
        frames(1, 3.0f);
        for (int i = 0; i < 600 && (ui()->isLoading() || session().pendingTransition ||
                                    !session().queuedLuaStatements.empty());
             ++i)
            frames(1);
        ASSERT_NE(activeScene(), nullptr);
        EXPECT_EQ(activeScene()->getFullName(), "ch1.room2");
        EXPECT_EQ(trace(), c.hooks);
        EXPECT_EQ(engineViewport()->getDataset()->tryGetObject("vorn_fade_transition_overlay"), nullptr);
        EXPECT_FALSE(ui()->isErrorShown());
    }
}

// A splash scene that moves on at once (from its OnActivate, or from its script, carried out after its
// load): the second fade starts from the black the first one left, so the splash never shows between
// the two fades.
TEST_F(LoadingTest, ASplashThatMovesOnStaysUnderTheBlackBetweenTheTwoFades)
{
    const char* const requests[] = {
        "function OnActivate() scene.switch({scene = 'ch1.room2', effect = 'fade', time = 0.5}) end",
        "scene.switch({scene = 'ch1.room2', effect = 'fade', time = 0.5})",
    };
    int made = 0;
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        switchTo("ch1.room1");
        const ystr name = ystr::format("router%d", made++);
        addScene(name, request);
        switchScene("ch1." + name, "fade", 0.5f, "");
        bool black = false;
        int lightest = 255;
        for (int i = 0; i < 600 && !(activeScene() && activeScene()->getFullName() == "ch1.room2"); ++i) {
            frames(1);
            auto* overlay = dynamic_cast<tarvoui::ImageBox*>(
                engineViewport()->getDataset()->tryGetObject("vorn_fade_transition_overlay"));
            const int alpha = overlay ? overlay->getColor().a : 0;
            black = black || alpha == 255;
            if (black)
                lightest = std::min(lightest, alpha);
        }
        ASSERT_TRUE(black);
        // At most a frame's step of the fade-out the load began before the request was taken.
        EXPECT_GE(lightest, 200);
        ASSERT_TRUE(finishLoading());
        for (int i = 0; i < 600 && session().pendingTransition; ++i)
            frames(1);
        EXPECT_EQ(engineViewport()->getDataset()->tryGetObject("vorn_fade_transition_overlay"), nullptr);
    }
}

// A game's own loading screen (a tips card, a progress bar of its own) shown while the engine loads for a
// switch: from each loading hook, from the target scene's script or from the target chapter's lib
// script. It shows over the engine's load and never ends it: the switch completes, its fade clears, and
// input and saves are taken again.
TEST_F(LoadingTest, AGamesOwnLoadingScreenDuringASwitchLeavesTheLoadToTheEngine)
{
    LuaInterface::execute(luaState(),
                          "function screenAt(here)\n"
                          "  if here == screenPlace and not screenShowing then\n"
                          "    screenShowing = true; screenCall(); screenShowing = false\n"
                          "  end\n"
                          "end\n"
                          "for _, hook in ipairs({'OnBeginInGameLoading', 'OnUpdateLoading', 'OnFinishInGameLoading',\n"
                          "                       'OnBeginLoading', 'OnFinishLoading'}) do\n"
                          "  ui[hook] = function() screenAt(hook) end\n"
                          "end\n"
                          "function ui.OnSceneChanged() table.insert(trace, 'OnSceneChanged') end",
                          "", "");
    struct Place {
        const char* name;
        const char* target;
        const char* scene;
    };
    const Place places[] = {
        {"OnBeginInGameLoading", "ch1.tips", "tips"}, {"OnUpdateLoading", "ch1.tips", "tips"},
        {"OnFinishInGameLoading", "ch1.tips", "tips"}, {"body", "ch1.tips", "tips"},
        {"OnBeginLoading", "ch2.hall", "hall"},        {"OnFinishLoading", "ch2.hall", "hall"},
        {"lib", "ch2.hall", "hall"},
    };
    for (const char* call : {"vorn.showLoadingScreen('tips')", "vorn.updateLoadingScreen(1)"}) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(call) + " from " + place.name);
            LuaInterface::execute(luaState(), "screenPlace = nil", "", "");
            switchTo("ch1.room1");
            // Leaving ch2 loaded ch1 again, without the test's scene.
            if (ch1->getScenes().find("tips") == ch1->getScenes().end())
                addScene("tips",
                         "traceSceneHooks(getfenv(1), 'tips', {'OnActivate', 'OnPointerPressed'})\nscreenAt('body')");
            LuaInterface::execute(luaState(),
                                  std::string("screenPlace = '") + place.name + "'; screenCall = function() " + call +
                                      " end",
                                  "", "");
            clearTrace();
            switchScene(place.target, "fade", 0.2f, "");
            for (int i = 0; i < 600 && (ui()->isLoading() || session().pendingTransition); ++i)
                frames(1);
            const std::string scene = place.scene;
            const Trace hooks = trace();
            EXPECT_NE(std::find(hooks.begin(), hooks.end(), scene + ".OnActivate()"), hooks.end());
            EXPECT_NE(std::find(hooks.begin(), hooks.end(), "OnSceneChanged"), hooks.end());
            EXPECT_FALSE(ui()->isLoading());
            EXPECT_EQ(session().pendingTransition, nullptr);
            EXPECT_EQ(engineViewport()->getDataset()->tryGetObject("vorn_fade_transition_overlay"), nullptr);
            clearTrace();
            press(120, 120);
            release(120, 120);
            const Trace input = trace();
            EXPECT_NE(std::find(input.begin(), input.end(), scene + ".OnPointerPressed()"), input.end());
            currentProfile()->syncIfAllowed();
            EXPECT_EQ(currentProfile()->getSyncRefusal(), "");
            EXPECT_FALSE(ui()->isErrorShown());
        }
    }
    LuaInterface::execute(luaState(), "screenPlace = nil", "", "");
}

// The game's progress reaches its own hook as the number it gave, also one that is not finite (the
// statement once read "-nan" as a name and failed in the engine's call), one beyond a float's range or
// precision (it once arrived as the float: 1e308 as infinity), and under a locale whose decimal point is
// a comma, which a script's os.setlocale may set. Nothing reaches the error screen.
TEST_F(LoadingTest, TheProgressReachesTheHookAsTheNumberTheGameGave)
{
    LuaInterface::execute(luaState(), "function ui.OnUpdateLoading(progress) seen = progress end", "", "");
    LuaInterface::execute(luaState(), "vorn.showLoadingScreen('tips')", "", "");
    const auto sameAsSeen = [](const std::string& progress) {
        yarray<ystr> results;
        LuaInterface::executeWithResults("seen = nil vorn.updateLoadingScreen(" + progress +
                                             ") local given = " + progress +
                                             " return (seen ~= seen and given ~= given) or "
                                             "(seen == given and 1 / seen == 1 / given)",
                                         "", results, "");
        return results == yarray<ystr>{"true"};
    };
    for (const char* progress : {"0/0", "1/0", "-1/0", "-0.0", "0.25", "-2", "1e308", "-1e308", "2^53+1", "2^53-1",
                                 "1/3", "1e-7"}) {
        EXPECT_TRUE(sameAsSeen(progress)) << progress;
        EXPECT_FALSE(ui()->isErrorShown()) << progress;
    }
    {
        const yktypes::testing::CommaDecimalLocale comma;
        if (comma.active())
            EXPECT_TRUE(sameAsSeen("0.25"));
    }
    EXPECT_FALSE(ui()->isErrorShown());
    LuaInterface::execute(luaState(), "vorn.updateLoadingScreen(1)", "", "");
}

} // namespace

// The loading step's count for videos: a video weighs three units, one for each buffering threshold
// its clip's frame queue passes, with a clip double whose queue the test fills.

namespace {

using vorn::testing::SceneBehaviourTest;
using vorn::testing::SceneTest;
using vorn::testing::ScriptedScene;
using vorn::testing::addBox;
using Trace = std::vector<std::string>;

// A clip without decoder: a queue of ten small frames, of which the test marks some ready.
class ClipDouble : public TheoraVideoClip {
public:
    ClipDouble() : TheoraVideoClip(nullptr, TheoraOutputMode::Bgra, 10, false)
    {
        width = 2;
        height = 2;
        stride = 2;
        createFrameQueue();
    }
    void fill(int ready)
    {
        TheoraMutex::ScopeLock lock(frameQueue->getMutex());
        int i = 0;
        for (TheoraVideoFrame* frame : frameQueue->getFrames())
            frame->ready = i++ < ready;
    }
    void executeSeek() override {}
    bool readData() override { return false; }
    float decodeAudio() override { return 0.0f; }
    void load(TheoraDataSource*) override {}
    void restart() override {}
    std::string getDecoderName() override { return "double"; }
    bool decodeNextFrame() override { return false; }
    void checkDecodedAudio() override {}
};

// An engine video holding the double: nothing plays, the loading step only counts its queue.
class BufferingVideo : public VornVideoObject {
public:
    BufferingVideo(int ready, bool seeking) : VornVideoObject("video", vtypes::Rectangle(0, 0, 2, 2))
    {
        auto* double_ = new ClipDouble;
        double_->fill(ready);
        if (seeking)
            double_->seekFrame = 0;
        clip = double_;
    }
    ~BufferingVideo() override
    {
        delete clip;
        clip = nullptr;
    }
    void update(float timeDelta) override { tarvoui::ImageBox::update(timeDelta); }
    void drawContent() override {}
};

// A scene of ch1 without background whose tree gets the video while it activates.
class VideoScene : public Scene {
public:
    VideoScene(Chapter* chapter, int& ready, bool& seeking)
        : Scene(chapter, "clips", "clips.scene"), ready(ready), seeking(seeking)
    {
        script = "";
    }
    ystr getScript() override
    {
        if (rootObject)
            rootObject->attachAndRegisterChild(new BufferingVideo(ready, seeking));
        return Scene::getScript();
    }
    void onActivate() override
    {
        skipDefaultBackground = true;
        Scene::onActivate();
    }
    int& ready;
    bool& seeking;
};

class LoadWeightTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Chapter* ch1 = getChapter("ch1");
        ch1->load();
        ch1->registerScene(new VideoScene(ch1, ready, seeking));
    }
    int ready = 0;
    bool seeking = false;
};

TEST_F(LoadWeightTest, AVideoCountsOneUnitForEachBufferingThresholdItsQueuePasses)
{
    struct Case {
        int ready;  // of ten frames
        bool seeking;
        Trace updates;  // after the first loading step of an in-game load
        bool loading;
    };
    const Case cases[] = {
        {0, false, {}, true},
        {3, false, {}, true},  // 30 % is not above the first threshold
        {4, false, {"OnUpdateLoading(0.333333)"}, true},
        {4, true, {}, true},  // a pending seek counts nothing
        {7, false, {"OnUpdateLoading(0.666667)"}, true},
        {9, false, {"OnUpdateLoading(0.666667)"}, true},
        {10, false, {"OnUpdateLoading(1)"}, false},
    };
    recordUiHooks({"OnUpdateLoading"});
    for (const Case& c : cases) {
        switchTo("ch1.room1");
        ready = c.ready;
        seeking = c.seeking;
        switchScene("ch1.clips", "", 0.0f, "");
        clearTrace();  // the switch's own report of 0
        frames(1);
        EXPECT_EQ(trace(), c.updates) << c.ready << " ready, seeking " << c.seeking;
        EXPECT_EQ(ui()->isLoading(), c.loading) << c.ready << " ready, seeking " << c.seeking;
        // A queue that never fills leaves the load to its time limit.
        ASSERT_TRUE(finishLoading());
    }
}

} // namespace
