#pragma once
// What the interface layer keeps while the engine lives: the UI root and the factory of the developer
// overlay it makes. The root is reached through ui() (vorn/ui/UI.h), the factory through
// set/getDeveloperOverlayFactory (vorn/ui/DeveloperOverlay.h); this is their one owner.
//
// Made on first use and destroyed by teardown (systemDestroy), as the game model's state is.

#include <vorn/core/LiveState.h>
#include <vorn/ui/DeveloperOverlay.h>

namespace vorn {

class UI;

struct UiState {
    UI* ui = nullptr;
    DeveloperOverlayFactory overlayFactory = nullptr;
};

// The live state, made when there is none.
inline UiState& uiState()
{
    return LiveState<UiState>::get();
}
// Destroys the live state, if any; the next uiState() makes a new one.
inline void destroyUiState()
{
    LiveState<UiState>::destroy();
}

} // namespace vorn
