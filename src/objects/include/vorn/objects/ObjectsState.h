#pragma once
// What the engine's objects keep while the engine lives: the hidden objects' hit scale, the action
// maps' debug overlay switch, last pressed colour and one-time warning, and the inventory pane that
// follows the items with its slot names. Each is reached through the accessor its own header declares (hitScale(),
// actionMapDebugEnabled(), InventoryPane::watchedPane() …); this is their one owner.
//
// Made on first use and destroyed by teardown (systemDestroy), as the game model's state is.

#include <cstdint>

#include <tarvoui/watch.h>
#include <vorn/core/LiveState.h>

namespace vorn {

class InventoryPane;

struct ObjectsState {
    float hitScale = 1.0f;
    bool actionMapDebugEnabled = false;
    std::uint32_t pressedColor = 0;
    tarvoui::Watched<InventoryPane> watchedInventoryPane;
    int inventorySlotCounter = 0;
    // The action maps' debug overlay said once that a map was too large for its texture.
    bool warnedDebugTextureTooLarge = false;
};

// The live state, made when there is none.
inline ObjectsState& objectsState()
{
    return LiveState<ObjectsState>::get();
}
// Destroys the live state, if any; the next objectsState() makes a new one.
inline void destroyObjectsState()
{
    LiveState<ObjectsState>::destroy();
}

} // namespace vorn
