// The script namespace inventory: the items the player carries.

#include <vorn/core/Inventory.h>
#include <vorn/core/SceneListener.h>
#include <vorn/lua/LuaInterface.h>

namespace vorn {

namespace {
namespace luainventory {

using namespace LuaInterface;

// The one item argument (the table checks it); the name is recorded for the developer panel when
// `record` is set.
ystr itemArg(lua_State* L, bool record)
{
    const ystr item = toString(L, 1);
    if (record)
        notifyItemNamed(item);
    return item;
}

// Runs an inventory operation; a missing item image is named by the item (any other engine error
// reaches the guard).
template <class Body>
int operation(lua_State* L, const ystr& item, Body&& body)
{
    try {
        return body();
    } catch (const _ItemImageError&) {
    }
    raiseError(L, "Item image '" + item + "' not found!");
}

int isItemValid(lua_State* L)
{
    lua_pushboolean(L, Inventory::isItemValid(itemArg(L, false)));
    return 1;
}

int hasItem(lua_State* L)
{
    const ystr item = itemArg(L, true);
    return operation(L, item, [&] {
        lua_pushboolean(L, Inventory::hasItem(item));
        return 1;
    });
}

int addItem(lua_State* L)
{
    const ystr item = itemArg(L, true);
    return operation(L, item, [&] {
        Inventory::addItem(item);
        return 0;
    });
}

int removeItem(lua_State* L)
{
    const ystr item = itemArg(L, true);
    return operation(L, item, [&] {
        Inventory::removeItem(item);
        return 0;
    });
}

int getItemCount(lua_State* L)
{
    const ystr item = itemArg(L, true);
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

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"inventory.isItemValid", isItemValid, arguments(1, "s", "item"), "whether an item of that name is defined"},
    {"inventory.hasItem", hasItem, arguments(1, "s", "item"), "whether the player carries the item"},
    {"inventory.addItem", addItem, arguments(1, "s", "item"), "gives the player the item"},
    {"inventory.removeItem", removeItem, arguments(1, "s", "item"), "takes the item from the player"},
    {"inventory.getItemCount", getItemCount, arguments(1, "s", "item"), "how many of the item the player carries"},
    {"inventory.clear", clear, noArguments(), "empties the inventory"},
};

} // namespace luainventory
} // namespace

void LuaInterface::registerInventoryFunctions()
{
    registerFunctions(luainventory::scriptFunctions);
}

} // namespace vorn
