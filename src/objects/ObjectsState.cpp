/*
 * Gives named access to single fields of the state held by objectsState(); each function returns a
 * reference, so a caller's write changes the value that other callers see.
 */
#include <vorn/objects/ObjectsState.h>

#include <vorn/objects/ActionMapObject.h>
#include <vorn/objects/HiddenObject.h>
#include <vorn/objects/InventoryPane.h>

namespace vorn {

float& hitScale()
{
    return objectsState().hitScale;
}

bool& actionMapDebugEnabled()
{
    return objectsState().actionMapDebugEnabled;
}

uint32_t& pressedColor()
{
    return objectsState().pressedColor;
}

tarvoui::Watched<InventoryPane>& InventoryPane::watchedPane()
{
    return objectsState().watchedInventoryPane;
}

int& InventoryPane::slotCounter()
{
    return objectsState().inventorySlotCounter;
}

} // namespace vorn
