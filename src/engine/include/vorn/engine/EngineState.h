#pragma once
// The live engine: the state of each layer below (the game model's, the objects', the interface's,
// the overlay's, the script namespaces') and what start-up keeps of its own (the window's event
// delegate, the mouse-as-touch button, the UI factory).
//
// Made on first use (a program prepares the engine before systemInit, which makes it, and with it each
// layer's state in order); teardown (systemDestroy) destroys it last, and its destructor destroys the
// layers' states in the reverse order. The next use makes a fresh engine.

#include <vorn/core/LiveState.h>
#include <vorn/engine/Engine.h>
#include <vorn/engine/EventDelegate.h>

namespace vorn {

struct EngineState {
    // Makes each layer's state that does not exist yet, bottom first.
    EngineState();
    // Destroys each layer's state, top first.
    ~EngineState();
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    VornTarvoEventDelegate eventDelegate;
    bool mousePressed = false;
    UIFactory uiFactory = nullptr;
};

// The live engine, made when there is none.
inline EngineState& engineState()
{
    return LiveState<EngineState>::get();
}
// Destroys the live engine, if any, with every layer's state.
void destroyEngineState();

} // namespace vorn
