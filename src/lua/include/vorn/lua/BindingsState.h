#pragma once
// What the script namespaces keep between calls while the engine lives. The sounds' pending plays are
// reached through pendingSoundPlays() (vorn/lua/LuaInterface.h); the rest is private to its namespace.
//
// Made on first use and destroyed by teardown (systemDestroy), as the game model's state is.

#include <vorn/core/LiveState.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace vorn {

struct BindingsState {
    // The qualified names of the sounds whose play a script scheduled and that have not started yet.
    yarray<ystr> pendingSoundPlays;
    // Set while object.create runs an animator's first update: its failures then throw for the caller.
    bool creatingAnimator = false;
    // The answer of the native message box being shown, set by its result callback.
    int messageBoxAnswer = 0;
    // The name the last vorn.showLoadingScreen gave; vorn.updateLoadingScreen finishes that screen.
    ystr loadingScreenName;
    // The calls of the deprecated scene.addDelayedCall so far; the first 99 are logged.
    int addDelayedCallWarnings = 0;
};

// The live state, made when there is none.
inline BindingsState& bindingsState()
{
    return LiveState<BindingsState>::get();
}
// Destroys the live state, if any; the next bindingsState() makes a new one.
inline void destroyBindingsState()
{
    LiveState<BindingsState>::destroy();
}

} // namespace vorn
