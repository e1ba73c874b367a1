#pragma once
// Scene transitions: what runs between the old and the new scene of a switch. The transition table
// (Engine.h) maps names to them.

#include <yktypes/ystr.h>

class TransitionManager {
public:
    virtual ~TransitionManager() = default;
    // Begins a switch to the scene (its full name) lasting about duration seconds.
    virtual void start(const ystr& sceneName, float duration, const ystr& data)
    {
        (void)sceneName;
        (void)duration;
        (void)data;
    }
    // Advances the transition; false once it has nothing left to do.
    virtual bool update(float dt)
    {
        (void)dt;
        return false;
    }
};

namespace Transitions {

// Switches at once.
class Immediate : public TransitionManager {};
// Fades the old scene out and the new one in.
class Fade : public TransitionManager {};

} // namespace Transitions
