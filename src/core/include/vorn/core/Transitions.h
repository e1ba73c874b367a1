#pragma once
// Scene transitions: what the player sees while a scene switch runs. Every transition ends up in
// TransitionManager::switchScene, which tears the old scene down, loads the new chapter when needed,
// activates the new scene (deferred) and starts the loading phase; the UI's loading step later calls
// the pending transition's onSceneLoaded and finishSceneSwitch. The transition table (Engine.h) maps
// names to them.

#include <tarvoui/watch.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvo {
class Texture;
}
namespace tarvoui {
class ImageBox;
class Object;
}

namespace vorn {

class TransitionManager {
public:
    virtual ~TransitionManager() = default;
    // Stores the target (a full name) and the duration and resets the clock.
    virtual void start(const ystr& sceneName, float duration, const ystr& data);
    // Advances the clock (0.01 instead of dt right after a switch); true while it runs.
    virtual bool update(float dt);
    // The new scene has finished loading.
    virtual void onSceneLoaded() {}
    // Another switch request replaces this transition, which gets no more updates.
    virtual void abandon() {}

    // The switch to targetScene; raises its errors to the caller, with the steps before the failing
    // one in effect. An engine error of a switch a script asked for becomes a script error that starts
    // with the place of the request and carries its traceback (see setRequest).
    void switchScene();
    // Where a script asked for the switch about to start: callerTraceback's text at the request, ""
    // when no script did. It holds until the switch has run.
    void setRequest(const ystr& traceback) { request = traceback; }

    const ystr& getTargetScene() const { return targetScene; }
    float getDuration() const { return duration; }
    float getElapsed() const { return elapsed; }
    // Whether the switch of the transition started last has begun (switchScene); until then it still
    // leads to targetScene, the full name it was started with.
    bool hasSwitched() const { return switched; }

protected:
    ystr targetScene;
    float duration = 0.0f;
    float elapsed = 0.0f;
    bool firstFrame = false;
    bool switched = false;

private:
    void performSwitch();
    ystr request;
};

// The end of a switch: the new scene becomes visible, gets OnActivate and its default background, and
// the UI and every dataset hear that the scene changed.
void finishSceneSwitch();

// The textures of the particle systems in the tree (the object included), each once, appended; with
// cachedOnly only those the particle library's cache keeps.
void collectParticleTextures(tarvoui::Object* object, yarray<tarvo::Texture*>& list, bool cachedOnly = false);
// Removes every occurrence of each texture of `other` from `list`; the number removed.
int removeAll(yarray<tarvo::Texture*>& list, const yarray<tarvo::Texture*>& other);

namespace Transitions {

// Switches at once, inside start.
class Immediate : public TransitionManager {
public:
    void start(const ystr& sceneName, float duration, const ystr& data) override;
    bool update(float dt) override;
};

// Fades a black overlay in over half the duration, switches behind it, and fades it out over the
// other half once the new scene has loaded.
class Fade : public TransitionManager {
public:
    ~Fade() override;
    void start(const ystr& sceneName, float duration, const ystr& data) override;
    bool update(float dt) override;
    void onSceneLoaded() override;
    void abandon() override;

    tarvoui::ImageBox* getOverlay() const { return overlay; }

private:
    float fadeSpeed = 0.0f;
    // The fade's overlay, made here but the game's to destroy: watched, and let go when it goes.
    tarvoui::Watched<tarvoui::ImageBox> overlay;
    bool opaqueSeen = false;

    // Fades the overlay's alpha towards the value, at once when the duration leaves no time for it.
    void fadeOverlay(float alpha);
    // Takes the overlay, while it lives, off the viewport and out of its dataset.
    void removeOverlay();
};

} // namespace Transitions

} // namespace vorn
