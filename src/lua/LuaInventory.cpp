// The script namespace inventory: the items the player carries.

#include <vorn/DebugTabScene.h>
#include <vorn/Inventory.h>
#include <vorn/LuaInterface.h>

namespace {

using namespace LuaInterface;

// Checks the one item argument and reads it; the name is recorded for the developer panel when
// `record` is set.
ystr itemArg(lua_State* L, const char* functionName, bool record)
{
    luaAssertCallArgs(L, 1, functionName, "s");
    const ystr item = toString(L, 1);
    if (record)
        DebugTab_Scene::recordItem(item);
    return item;
}

// Runs an inventory operation; a missing item image and any other engine error become Lua errors.
template <class Body>
int operation(lua_State* L, const ystr& item, Body&& body)
{
    ystr message;
    try {
        return body();
    } catch (const _ItemImageError&) {
        message = "Item image '" + item + "' not found!";
    } catch (const yktypes::exception& e) {
        message = e.getMessage();
    }
    raiseError(L, message);
}

int isItemValid(lua_State* L)
{
    lua_pushboolean(L, Inventory::isItemValid(itemArg(L, "inventory.isItemValid", false)));
    return 1;
}

int hasItem(lua_State* L)
{
    const ystr item = itemArg(L, "inventory.hasItem", true);
    return operation(L, item, [&] {
        lua_pushboolean(L, Inventory::hasItem(item));
        return 1;
    });
}

int addItem(lua_State* L)
{
    const ystr item = itemArg(L, "inventory.addItem", true);
    return operation(L, item, [&] {
        Inventory::addItem(item);
        return 0;
    });
}

int removeItem(lua_State* L)
{
    const ystr item = itemArg(L, "inventory.removeItem", true);
    return operation(L, item, [&] {
        Inventory::removeItem(item);
        return 0;
    });
}

int getItemCount(lua_State* L)
{
    const ystr item = itemArg(L, "inventory.getItemCount", true);
    return operation(L, item, [&] {
        lua_pushnumber(L, Inventory::getItemCount(item));
        return 1;
    });
}

int clear(lua_State*)
{
    Inventory::clear();
    return 0;
}

} // namespace

void LuaInterface::registerInventoryFunctions()
{
    registerFunction(guarded<isItemValid>, "inventory.isItemValid");
    registerFunction(guarded<hasItem>, "inventory.hasItem");
    registerFunction(guarded<addItem>, "inventory.addItem");
    registerFunction(guarded<removeItem>, "inventory.removeItem");
    registerFunction(guarded<getItemCount>, "inventory.getItemCount");
    registerFunction(guarded<clear>, "inventory.clear");
}
