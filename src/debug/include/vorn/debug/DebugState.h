#pragma once
// What the developer overlay keeps while the engine lives, beyond one overlay object: the window
// title the status line is written after and the time to its next refresh, the Texture tab's blink
// count, and the Scene tab and multi-touch cursor that exist. Each is reached through the accessor its class declares (DebugUI::statusPrefix() …);
// this is their one owner.
//
// Made on first use and destroyed by teardown (systemDestroy), as the game model's state is.

#include <tarvoui/watch.h>
#include <vorn/core/LiveState.h>
#include <yktypes/ystr.h>

namespace vorn {

class DebugTab_Scene;
class MultiTouchDebugCursor;

struct DebugState {
    // The window title taken at the first status refresh, followed by ": ".
    ystr statusPrefix;
    // Seconds to the next status refresh.
    float statusTimer = 0.0f;
    // The Texture tab's updates over the RAM budget, for the blinking colour.
    int ramBlinkCounter = 0;
    // The Scene tab of the running overlay; null while there is none.
    DebugTab_Scene* sceneTab = nullptr;
    // The multi-touch cursor, watched: null while there is none and from the moment it is destroyed.
    tarvoui::Watched<MultiTouchDebugCursor> multiTouchCursor;
};

// The live state, made when there is none.
inline DebugState& debugState()
{
    return LiveState<DebugState>::get();
}
// Destroys the live state, if any; the next debugState() makes a new one.
inline void destroyDebugState()
{
    LiveState<DebugState>::destroy();
}

} // namespace vorn
