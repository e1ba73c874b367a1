/*
 * Moves the game from one scene to another, either at once or behind a black overlay that fades in
 * and out. A transition's start() records the target; Immediate switches right there, while Fade
 * waits for a later update() to find its overlay opaque. Both go through switchScene(), which runs
 * performSwitch() and records what a failure leaves behind. performSwitch() leaves the old scene,
 * swaps chapters if needed and activates the new scene. finishSceneSwitch() then shows it and
 * sends the closing events, and Fade::onSceneLoaded() lets the overlay clear.
 */
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Transitions.h>

#include <exception>
#include <utility>

#include <merok/renderer.h>
#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <tarvo/systeminfo.h>
#include <tarvo/texture.h>
#include <tarvoparticle/system.h>
#include <tarvoparticle/tarvoparticle.h>
#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/texture.h>
#include <tarvouiparticle/particlebase.h>
#include <tarvovideo/videoobject.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Engine.h>
#include <vorn/core/ErrorLine.h>
#include <vorn/core/LuaError.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/PlayingLoopSound.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

namespace vorn {

namespace {

const char* const kLogTag = "vorn";
const char* const kOverlayName = "vorn_fade_transition_overlay";

void info(const ystr& message)
{
    yktypes::Log::write(kLogTag, message, 4);
}

// An unknown variable reads as an empty string.
ystr variableValue(const char* name)
{
    return globalVariables().hasVariable(name) ? globalVariables().getVariable(name).getValue() : ystr();
}

// The overlay the fade made, while it lives and the viewport's dataset still holds it under its name.
tarvoui::ImageBox* liveOverlay(tarvoui::ImageBox* overlay)
{
    if (!overlay || !engineViewport() || !engineViewport()->getDataset())
        return nullptr;
    // The stored pointer is compared but not followed, so it may belong to an overlay that has
    // already been destroyed.
    return engineViewport()->getDataset()->tryGetObject(kOverlayName) == overlay ? overlay : nullptr;
}

} // namespace

// ---- helpers ----

void collectParticleTextures(tarvoui::Object* object, yarray<tarvo::Texture*>& list, bool cachedOnly)
{
    // Results are added to what the list already holds, without duplicates, so several calls can
    // build up one list.
    yarray<tarvouiparticle::ParticleBase*> objects;
    collectParticleObjects(object, objects);
    for (tarvouiparticle::ParticleBase* particles : objects) {
        tarvoparticle::System* system = particles->getSystem();
        if (!system)
            continue;
        for (const auto& entry : system->getTextures()) {
            if (cachedOnly && !entry.second->cached)
                continue;
            tarvo::Texture* texture = entry.second->texture;
            if (texture && !list.contains(texture))
                list.push_back(texture);
        }
    }
}

// Drops every occurrence of the other list's textures and returns how many entries went: {A, B, A}
// without {A} leaves {B} and returns 2.
int removeAll(yarray<tarvo::Texture*>& list, const yarray<tarvo::Texture*>& other)
{
    int removed = 0;
    for (tarvo::Texture* texture : other)
        for (int i = int(list.size()) - 1; i >= 0; --i)
            if (list[i] == texture) {
                // Walking from the back, an erase shifts just the entries already checked.
                list.erase(list.begin() + i);
                ++removed;
            }
    return removed;
}

// ---- the base ----

void TransitionManager::start(const ystr& sceneName, float time, const ystr&)
{
    targetScene = sceneName;
    duration = time;
    elapsed = 0.0f;
    firstFrame = false;
    switched = false;
    session().abandonedFadeAlpha = 0;
}

// Returns true while time is left. With a duration of 1 and 0.95 elapsed, a step of 0.1 gives
// 1.05, is cut to 1 and returns false; without that cut the exact comparison below could miss the
// end.
bool TransitionManager::update(float dt)
{
    // performSwitch() sets this flag. The step after it counts as 0.01, so a long load does not
    // use up the duration in one go.
    if (firstFrame) {
        firstFrame = false;
        dt = 0.01f;
    }
    elapsed += dt;
    if (elapsed > duration)
        elapsed = duration;
    return elapsed != duration;
}

void TransitionManager::switchScene()
{
    // Set before the work, so that Fade::update() does not try a failed switch again and
    // isRequestUnderway() stops matching repeated requests against this transition.
    switched = true;
    const SceneChangeScope changing;
    // After a failed switch the scene to go back to stays the one the game was in before it.
    const ystr before = activeScene() ? activeScene()->getFullName()
                                    : (session().switchFailed ? session().sceneBeforeFailedSwitch : ystr());
    // Copies for the error text: performSwitch() cuts targetScene down to the bare scene name, and
    // the member request is cleared so that it cannot be blamed for a later switch.
    const ystr requestedBy = request;
    const ystr target = targetScene;
    request.clear();
    const auto failed = [&before] {
        // A scene left behind by a failed switch is no longer active: nothing updates it or sends
        // it input without its table and objects.
        if (activeScene() && !activeScene()->getRootObject())
            activeScene() = nullptr;
        // If the old scene is still active with its root object, the game simply stays there and
        // no failure is recorded.
        if (!activeScene()) {
            session().switchFailed = true;
            session().sceneBeforeFailedSwitch = before;
        }
    };
    try {
        performSwitch();
    } catch (const yktypes::exception& e) {
        failed();
        // An engine error of a switch a script asked for is an error of that script; a script's own
        // error keeps the place it carries.
        if (requestedBy.empty() || dynamic_cast<const _LuaError*>(&e))
            throw;
        throw scriptRequestError(e, requestedBy, "the switch to '" + target + "'");
    } catch (...) {
        failed();
        throw;
    }
    session().switchFailed = false;
    session().sceneBeforeFailedSwitch.clear();
}

void TransitionManager::performSwitch()
{
    firstFrame = true;
    // Compared here, while targetScene still holds the full 'chapter.scene' name that active_scene
    // is checked against.
    const bool targetDiffers = variableValue("active_scene") != targetScene;

    ystr chapterName;
    ystr sceneName;
    if (!targetScene.split(".", chapterName, sceneName))
        throw yktypes::exception("TransitionManager: unable to switch the scene, scene name format is incorrect, "
                                 "expecting 'chapter.scene', got '" +
                                     targetScene + "'",
                                 "TransitionManager", gameErrorLine(86));
    targetScene = sceneName;
    Chapter* chapter = getChapter(chapterName);

    const ystr redirect = scriptHost() ? scriptHost()->onSceneChanging(chapter->getName() + "." + targetScene) : ystr();
    tarvoui::notifyEvent("SceneChanging");
    if (!redirect.empty()) {
        ystr redirectChapter;
        ystr redirectScene;
        // The hook may send the switch elsewhere. A redirect that does not split into chapter and
        // scene is ignored, and the original target stands.
        if (redirect.split(".", redirectChapter, redirectScene)) {
            targetScene = redirectScene;
            chapter = getChapter(redirectChapter);
        }
    }
    // Read before the new scene is activated; it serves both prev_scene and the loading hook
    // below.
    const ystr leaving = variableValue("active_scene");
    if (globalVariables().hasVariable("prev_scene"))
        globalVariables().getVariable("prev_scene").set(leaving, false);

    yarray<tarvo::Texture*> unusedParticleTextures;
    previousScene() = activeScene();
    if (previousScene()) {
        // Only the particle library's cache keeps textures beyond their systems, which the
        // deactivation deletes: the others go with them.
        collectParticleTextures(previousScene()->getRootObject(), unusedParticleTextures, true);
        previousScene()->deactivate(targetDiffers);
    }
    // Particle textures the interface still uses; they are taken off the unload list further down.
    yarray<tarvo::Texture*> interfaceParticleTextures;
    if (scriptHost())
        collectParticleTextures(scriptHost()->getRootObject(), interfaceParticleTextures);

    const ystr targetFullName = chapter->getName() + "." + targetScene;
    // Remembered now because load() comes later, and the choice of loading hooks and the load
    // itself must agree.
    const bool loadNeeded = !chapter->isLoaded();
    if (scriptHost()) {
        if (loadNeeded) {
            scriptHost()->onBeginLoading(chapter->getName());
        } else {
            scriptHost()->onBeginInGameLoading(leaving, targetFullName, "fade");
            scriptHost()->onUpdateLoading(0.0f, true);
        }
    }

    // The old chapter goes before the new one loads, so the two need not be in memory together. A
    // persistent chapter, or a switch within one chapter, skips this.
    if (previousScene() && previousScene()->getChapter() != chapter && !previousScene()->getChapter()->persistent) {
        Chapter* oldChapter = previousScene()->getChapter();
        tarvoui::processEvents();
        if (scriptHost() && scriptHost()->isDebugMode()) {
            // In debug mode, an interface object still using one of the chapter's images stops the
            // switch here, before unload() takes the image away.
            const ystr user = describeForeignImageUser(oldChapter, scriptHost()->getRootObject());
            if (!user.empty())
                throw yktypes::exception("Dead resource link detected while unloading chapter '" +
                                             oldChapter->getName() + "': " + user,
                                         "TransitionManager", gameErrorLine(135));
        }
        oldChapter->unload();
        // Both pointers lead to a scene of the chapter just unloaded, so neither may be used
        // again.
        previousScene() = nullptr;
        activeScene() = nullptr;
        if (merok::renderer)
            merok::renderer->clearCache();
        if (qoz::manager)
            qoz::manager->clearMemory();
        tarvoparticle::clearCache();
    }

    if (loadNeeded) {
        if (scriptHost())
            scriptHost()->onUpdateLoading(0.2f, true);
        chapter->load();
        if (scriptHost())
            scriptHost()->onChapterLoaded(chapter);
    }

    // Points the Lua global 'chapter' at the new chapter before activate(), so that the scene's
    // hooks already see it.
    LuaInterface::execute(luaState(), "_G.chapter = _G[" + LuaInterface::stringLiteral(chapter->getName()) + "]", "",
                          "");

    Scene* scene = chapter->getScene(targetScene);
    activeScene() = scene;
    // Covers the scene while its hooks run, since isReleased() is still asked of it after they may
    // have let it go.
    const Scene::Hold hold(scene);
    scene->activate(true);
    // The activation's hooks may have let go of the scene; the switch then ends here.
    if (scene->isReleased() || activeScene() != scene)
        return;

    yarray<tarvo::Texture*> sceneParticleTextures;
    collectParticleTextures(scene->getRootObject(), sceneParticleTextures);
    // What remains was used by the old scene alone: with {A, B, C} collected from it, B in the
    // interface and C in the new scene, only A is unloaded.
    removeAll(unusedParticleTextures, interfaceParticleTextures);
    removeAll(unusedParticleTextures, sceneParticleTextures);
    if (!unusedParticleTextures.empty()) {
        info(ystr::format("Unloading %d unused tarvoparticle textures", int(unusedParticleTextures.size())));
        for (tarvo::Texture* texture : unusedParticleTextures)
            texture->unload();
    }

    const tarvo::SystemInfo machine = tarvo::getSystemInfo();
    // Loading ahead is an extra for machines with more than one core and enough memory: 2 cores
    // with a ram value of 256 skip it.
    if (machine.cpuCores > 1 && machine.ram >= 512 && scene->getRootObject()) {
        yarray<tarvoui::Texture*> textures;
        collectUsedTextures(scene->getRootObject(), textures);
        for (tarvoui::Texture* texture : textures)
            texture->loadAsync(true);
        yarray<tarvovideo::VideoObject*> videos;
        tarvoui::collectObjectsOfType(scene->getRootObject(), videos);
        for (tarvovideo::VideoObject* video : videos)
            if (!video->getClip())
                video->createClip();
    }
}

// Second half of a switch, working on whatever scene is active; with none it does nothing.
void finishSceneSwitch()
{
    Scene* scene = activeScene();
    if (!scene)
        return;
    const SceneChangeScope changing;
    const Scene::Hold hold(scene);
    tarvoui::ImageBox* root = scene->getRootObject();
    if (root)
        root->setVisible(true);
    scene->onActivate();
    // OnActivate may have let go of the scene (or of its root); what follows is for that scene only.
    if (scene->isReleased() || activeScene() != scene)
        return;
    // Fetched again because the script may have replaced or dropped the root during onActivate().
    root = scene->getRootObject();
    // A missing background leaves the scene without one; the rest of the switch still happens and
    // the error is raised at the end.
    std::exception_ptr backgroundError;
    if (!scene->skipDefaultBackground && root) {
        try {
            root->setImageByName(scene->getName());
        } catch (const yktypes::exception&) {
            // Only a yktypes exception is held back until the hooks and the SceneChanged event
            // have gone out; other exceptions leave at once.
            backgroundError = std::current_exception();
        }
    }
    if (scriptHost()) {
        scriptHost()->onSceneActivated(scene->getFullName());
        scriptHost()->onSceneChanged();
    }
    tarvoui::notifyEvent("SceneChanged");
    if (backgroundError)
        std::rethrow_exception(backgroundError);
}

// ---- immediate ----

namespace Transitions {

// The whole switch happens inside start(), so its errors reach whoever called start().
void Immediate::start(const ystr& sceneName, float time, const ystr& data)
{
    TransitionManager::start(sceneName, time, data);
    switchScene();
}

bool Immediate::update(float)
{
    // Already over when first asked, so the session's switchScene() does not store it as the
    // pending transition.
    return false;
}

// ---- fade ----

Fade::~Fade()
{
    // A fade cut short at teardown takes its overlay with it.
    try {
        // An exception leaving a destructor would end the program, so the error is logged instead.
        removeOverlay();
    } catch (const yktypes::exception& e) {
        yktypes::Log::error(kLogTag, e.getMessage());
    }
}

void Fade::removeOverlay()
{
    tarvoui::ImageBox* box = liveOverlay(overlay);
    // Cleared first, so a second call finds nothing to remove even if the destruction below
    // throws.
    overlay = nullptr;
    if (!box)
        return;
    if (box->getParent())
        box->getParent()->detachChild(box);
    box->getDataset()->destroyObjects(box);
}

void Fade::abandon()
{
    // Cut short by another switch: the new one shows its scene without this fade's black overlay. A
    // fade it starts takes over the overlay's alpha, so the screen does not light up between the two.
    if (tarvoui::ImageBox* box = liveOverlay(overlay))
        session().abandonedFadeAlpha = box->getColor().a;
    // Comes after the alpha was read, since this destroys the box it is read from.
    removeOverlay();
}

void Fade::fadeOverlay(float alpha)
{
    if (!overlay)
        return;
    // A zero duration has no usable speed, so the alpha is set directly, after stopping any fade
    // that could still change it.
    if (duration > 0.0f) {
        overlay->fadeAlpha(alpha, fadeSpeed);
        return;
    }
    overlay->stopFadeAlpha();
    overlay->setAlpha(static_cast<unsigned char>(alpha));
}

void Fade::start(const ystr& sceneName, float time, const ystr& data)
{
    // Taken out before TransitionManager::start() below resets it to 0.
    const unsigned char startAlpha = std::exchange(session().abandonedFadeAlpha, 0);
    switched = false;
    if (scriptHost())
        scriptHost()->onSceneTransitionBegan(sceneName, "fade", time);
    TransitionManager::start(sceneName, time, data);

    // Leaving a chapter that is not persistent: its looping sounds fade out over half the time.
    if (activeScene() && activeScene()->getChapter()) {
        Chapter* leaving = activeScene()->getChapter();
        ystr targetChapter;
        ystr targetScene;
        sceneName.split(".", targetChapter, targetScene);
        if (targetChapter != leaving->getName() && !leaving->persistent)
            PlayingLoopSound::fadeOutAll(leaving, time * 0.5f);
    }

    overlay = nullptr;
    opaqueSeen = false;
    if (!engineViewport() || !engineViewport()->getDataset())
        return;
    tarvoui::Dataset* dataset = engineViewport()->getDataset();
    // liveOverlay() finds the overlay by its name, so an older box must give that name up first.
    if (tarvoui::Object* leftover = dataset->tryGetObject(kOverlayName))
        dataset->destroyObjects(leftover);

    auto* box = new tarvoui::ImageBox(
        kOverlayName, vtypes::Rectangle(0.0f, 0.0f, engineViewport()->getWidth(), engineViewport()->getHeight()));
    try {
        dataset->registerObjects(box);
    } catch (...) {
        // Registration failed, so the dataset does not own the box and it must be deleted here.
        delete box;
        throw;
    }
    box->setZOrder(10000);
    box->anchorLeft = box->anchorRight = box->anchorTop = box->anchorBottom = true;
    box->setImageByName("0x000000");
    // Normally 0; after an abandoned fade, the darkness that fade had reached.
    box->setAlpha(startAlpha);
    engineViewport()->attachChild(box);
    overlay = box;

    // One over half the duration, as the fade to black and the fade back each get half: a duration
    // of 0.5 gives 4.
    fadeSpeed = duration > 0.0f ? 2.0f / duration : 0.0f;
    fadeOverlay(255.0f);
}

// Steps by the overlay's state: while it animates, wait; at 255, switch once and then wait for
// onSceneLoaded(); at 0, clean up and finish. Returning false makes updateSession() drop the
// transition.
bool Fade::update(float)
{
    overlay = liveOverlay(overlay);
    if (!overlay)
        return false;
    if (overlay->isAnimated())
        return true;
    const unsigned char alpha = overlay->getColor().a;
    if (alpha == 255) {
        // The first update that sees full black only notes it, leaving a frame to be drawn before
        // the switch blocks. With a zero duration the first update lands here and the second one
        // switches.
        if (!opaqueSeen) {
            opaqueSeen = true;
            return true;
        }
        if (!switched) {
            try {
                switchScene();
            } catch (...) {
                // No loading phase follows a failed switch: the overlay clears again instead of
                // staying black.
                fadeOverlay(0.0f);
                // Leaving updateSession() this way keeps the transition pending, so later updates
                // follow the overlay down to 0 and end it normally.
                throw;
            }
        }
        return true;
    }
    if (alpha == 0) {
        removeOverlay();
        if (scriptHost())
            scriptHost()->onSceneTransitionEnded();
        return false;
    }
    return true;
}

void Fade::onSceneLoaded()
{
    // Checked again because the switch ran scripts and unloading since the last update, and the
    // overlay may be gone; fadeOverlay() then does nothing.
    overlay = liveOverlay(overlay);
    fadeOverlay(0.0f);
}

} // namespace Transitions

} // namespace vorn
