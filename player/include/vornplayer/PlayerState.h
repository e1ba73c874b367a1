#pragma once
// What the player keeps while its UI root lives: the start scene the landing page stands in front of.
// It is reached through the accessor its own header declares (pendingStartScene(),
// vornplayer/VornPlayerBelmirKudrelUI.h); this is its one owner.
//
// Made on first use; the UI root destroys it when teardown (systemDestroy) deletes the root, so a
// later start begins afresh.

#include <vorn/core/LiveState.h>
#include <yktypes/ystr.h>

namespace vornplayer {

struct PlayerState {
    ystr pendingStartScene;
};

// The live state, made when there is none.
inline PlayerState& playerState()
{
    return vorn::LiveState<PlayerState>::get();
}
// Destroys the live state, if any; the next playerState() makes a new one.
inline void destroyPlayerState()
{
    vorn::LiveState<PlayerState>::destroy();
}

} // namespace vornplayer
