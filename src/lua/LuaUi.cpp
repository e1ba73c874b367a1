// The script namespace ui.

#include <vorn/LuaInterface.h>
#include <vorn/UI.h>

UI* LuaInterface::getUI(lua_State* L)
{
    if (!ui)
        raiseError(L, "Lua function needs to access the UI instance, but UI hasn't been initialised yet.");
    return ui;
}

namespace {

using namespace LuaInterface;

// ---- the selected inventory item ----

// ui.selectItem(item): "" deselects. The item need not be carried.
int selectItem(lua_State* L)
{
    luaAssertCallArgs(L, 1, "selectItem", "s");
    getUI(L)->setSelectedItem(toString(L, 1));
    return 0;
}

// ui.getSelectedItem(): "" when none is selected.
int getSelectedItem(lua_State* L)
{
    return pushString(L, getUI(L)->getSelectedItem());
}

} // namespace

void LuaInterface::registerUiFunctions()
{
    // The selected inventory item.
    registerFunction(guarded<selectItem>, "ui.selectItem");
    registerFunction(guarded<getSelectedItem>, "ui.getSelectedItem");
}
