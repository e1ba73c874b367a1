#pragma once
// Scene transitions: what runs between the old and the new scene of a switch. The transition table
// (Engine.h) maps names to them.

class TransitionManager {
public:
    virtual ~TransitionManager() = default;
};

namespace Transitions {

// Switches at once.
class Immediate : public TransitionManager {};
// Fades the old scene out and the new one in.
class Fade : public TransitionManager {};

} // namespace Transitions
