// The loading screen: the UI root tells the game's scripts when a load begins, how far it has come and
// when it is over, and its per-frame loading step drives the loading one texture a frame so that the
// screen the game draws keeps animating.

#include <vorn/ui/UI.h>

#include <tarvo/rendersystem.h>
#include <tarvo/texture.h>
#include <tarvo/textureloader.h>
#include <tarvo/timer.h>
#include <tarvo/window.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/texture.h>
#include <videoplayer/TheoraFrameQueue.h>
#include <videoplayer/TheoraVideoClip.h>
#include <videoplayer/TheoraVideoFrame.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Engine.h>
#include <vorn/core/LuaHook.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Transitions.h>
#include <vorn/objects/EngineObjects.h>
#include <yktypes/exceptions.h>

namespace vorn {

namespace {

// An in-game load may take this long, a chapter load longer; then the scene shows as it is.
constexpr float kInGameLoadLimit = 3.0f;
constexpr float kChapterLoadLimit = 10.0f;
// A fixed clock's wait for the textures the load started, in the texture loader's rounds of 0.0001 s:
// it only bounds a loader that never ends.
constexpr float kFixedClockTextureWait = 100.0f;
// Units of the progress count: a texture, and a video's three buffering thresholds.
constexpr int kTextureWeight = 3;
constexpr int kVideoWeight = 3;

bool hasChapterLoadHooks()
{
    return UI::hasHook("ui.OnBeginLoading") && UI::hasHook("ui.OnFinishLoading");
}

// The share of the clip's frame queue that is filled; 0 without a clip or while a seek is pending.
float bufferedShare(VornVideoObject* video)
{
    TheoraVideoClip* clip = video->getClip();
    if (!clip || clip->seekFrame.load() >= 0)
        return 0.0f;
    TheoraFrameQueue* queue = clip->getFrameQueue();
    if (!queue)
        return 0.0f;
    TheoraMutex::ScopeLock lock(queue->getMutex());
    const std::list<TheoraVideoFrame*>& frames = queue->getFrames();
    if (frames.empty())
        return 0.0f;
    int ready = 0;
    for (TheoraVideoFrame* frame : frames)
        if (frame->ready)
            ++ready;
    return float(ready) / float(frames.size());
}

} // namespace

void UI::startLoadState(float timeLimit)
{
    loadingTimeLeft = timeLimit;
    loadingProgress = 0.0f;
    loading = true;
}

void UI::endLoadState()
{
    loadingTimeLeft = 0.0f;
    loadingProgress = 1.0f;
    loading = false;
}

void UI::onBeginInGameLoading(const ystr& from, const ystr& to, const ystr& transition)
{
    startLoadState(kInGameLoadLimit);
    ++loadsBegun;
    callHook("ui.OnBeginInGameLoading", from, LuaInterface::spaced(to), LuaInterface::spaced(transition));
}

void UI::onFinishInGameLoading()
{
    endLoadState();
    callHook("ui.OnFinishInGameLoading");
}

void UI::onBeginLoading(const ystr& chapter)
{
    startLoadState(kChapterLoadLimit);
    ++loadsBegun;
    runBeginLoadingHooks(chapter);
}

void UI::onFinishLoading(const ystr& chapter)
{
    endLoadState();
    runFinishLoadingHooks(chapter);
}

void UI::onUpdateLoading(float progress, bool redraw)
{
    loadingProgress = progress;
    runUpdateLoadingHook(progress, redraw);
}

void UI::showGameLoadingScreen(const ystr& name, double progress, bool begin)
{
    // Over a load under way (a scene switch's, or the interface's own) the game's screen only shows: the
    // load and its state stay the engine's, and its loading step finishes it. Otherwise the screen is a
    // load of its own, begun and finished within the call, unless its hooks have let the engine begin
    // one meanwhile.
    const bool over = loading;
    const int begun = loadsBegun;
    const auto own = [&] { return !over && loadsBegun == begun; };
    if (begin) {
        if (own())
            startLoadState(kChapterLoadLimit);
        runBeginLoadingHooks(name);
    }
    const float loadProgress = static_cast<float>(progress);
    if (own())
        loadingProgress = loadProgress;
    runUpdateLoadingHook(progress, true);
    if (loadProgress != 1.0f)
        return;
    if (own())
        endLoadState();
    runFinishLoadingHooks(name);
}

void UI::runBeginLoadingHooks(const ystr& chapter)
{
    if (!hasChapterLoadHooks())
        return;
    // A failure while the interface itself loads ends the game.
    runLua(LuaInterface::hookStatement("ui.OnBeginLoading", {chapter}), chapter == "ui");
    redrawLoadingScreen();
}

void UI::runFinishLoadingHooks(const ystr& chapter)
{
    if (!hasChapterLoadHooks())
        return;
    runLua(LuaInterface::hookStatement("ui.OnFinishLoading", {chapter}));
    if (dataset)
        dataset->update(0.0f);
}

void UI::runUpdateLoadingHook(const LuaInterface::HookArgument& progress, bool redraw)
{
    if (!callHook("ui.OnUpdateLoading", progress))
        return;
    if (redraw)
        redrawLoadingScreen();
}

void UI::redrawLoadingScreen()
{
    if (dataset)
        dataset->update(0.0f);
    draw();
    // Presented as every frame is, so the driver gets the loading screen's frames as they are drawn.
    if (tarvo::renderSystem)
        tarvo::renderSystem->presentFrame();
    else if (tarvo::window)
        tarvo::window->flushFrame();
}

void UI::updateLoading(float dt)
{
    Scene* const scene = activeScene();
    if (!loading || !scene)
        return;
    // The loading hooks run game scripts. Whatever they did, the step goes on only with its own load:
    // the same scene, still active, and no load begun since (a switch, even to this scene, brings its
    // own load, which finishes it). Only the engine begins loads: a game's own loading screen shown
    // meanwhile leaves this one to the step.
    const Scene::Hold hold(scene);
    const int load = loadsBegun;
    const auto loadGoesOn = [&] { return !scene->isReleased() && activeScene() == scene && loadsBegun == load; };
    tarvoui::Object* sceneRoot = scene->getRootObject();

    // On a fixed clock the texture the last step started is in by this step, however busy the machine:
    // a load takes as many frames on any machine.
    if (tarvo::hasFixedClock() && tarvo::renderSystem)
        tarvo::renderSystem->waitForAsyncTextures(kFixedClockTextureWait);

    yarray<tarvoui::Texture*> textures;
    collectUsedTextures(sceneRoot, textures);
    int total = kTextureWeight * int(textures.size());
    int done = 0;
    bool started = tarvo::AsyncTextureLoader::isRunning();
    for (tarvoui::Texture* texture : textures) {
        tarvo::Texture* platform = texture->getTexture();
        if (platform && (platform->isLoaded() || platform->isAsyncDataReady())) {
            done += kTextureWeight;
        } else if (!started) {
            texture->loadAsync(true);
            started = true;
        }
    }
    const float base = previousScene() ? 0.0f : 0.6f;

    yarray<VornVideoObject*> videos;
    collectVideoObjects(sceneRoot, videos);
    total += kVideoWeight * int(videos.size());
    bool buffering = false;
    VornVideoObject* nextClip = nullptr;
    for (VornVideoObject* video : videos) {
        const float share = bufferedShare(video);
        done += int(share > 0.3f) + int(share > 0.6f) + int(share > 0.9f);
        if (share > 0.0f && share < 1.0f)
            buffering = true;
        if (!video->getClip() && !started && !nextClip)
            nextClip = video;
    }
    if (!buffering && nextClip)
        nextClip->createClip();

    const float progress = total == 0 ? 1.0f : base + (1.0f - base) * float(done) / float(total);
    // A load that is complete reports its 1 once, through the finish.
    if (progress != loadingProgress && progress < 1.0f) {
        onUpdateLoading(progress, false);
        if (!loadGoesOn())
            return;
    }

    bool finish = done == total;
    if (loadingTimeLeft > 0.0f) {
        loadingTimeLeft -= dt;
        if (loadingTimeLeft <= 0.0f) {
            loadingTimeLeft = 0.0f;
            finish = true;
        }
    }
    if (!finish)
        return;
    onUpdateLoading(1.0f, false);
    if (!loadGoesOn())
        return;
    if (previousScene())
        onFinishInGameLoading();
    else
        onFinishLoading(scene->getChapter()->getName());
    if (!loadGoesOn())
        return;
    try {
        if (session().pendingTransition)
            session().pendingTransition->onSceneLoaded();
        finishSceneSwitch();
    } catch (const yktypes::exception& e) {
        // The scene shows as far as it got (without its background, say) and the game goes on.
        showError(e.getMessage());
    }
}

} // namespace vorn
