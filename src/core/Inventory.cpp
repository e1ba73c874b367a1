/*
 * Keeps the player's items as one comma-separated text in the global variable "items", while the
 * selected item lives in the script host. Queries split that text afresh, and changes write the
 * whole text back before the host is told. Which names count as items depends on the current
 * chapter's images. Using and combining items run Lua functions found by a name built from the
 * items.
 */
#include <vorn/core/Inventory.h>

#include <vorn/core/Chapter.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Vars.h>

#include <yktypes/log.h>

namespace vorn {

namespace {

Variable& itemsVariable()
{
    return globalVariables().getVariable("items");
}

bool sameText(const ystr& a, const ystr& b)
{
    return static_cast<const std::string&>(a) == static_cast<const std::string&>(b);
}

// Hooks are found by name in the globals table: an item name never becomes code.
// Runs Lua text for the game; a script error goes to the error screen.
void runHook(const ystr& code)
{
    try {
        LuaInterface::execute(luaState(), code, "", "");
    } catch (const _LuaError& e) {
        if (scriptHost())
            scriptHost()->showError(e.getMessage());
    }
}

ystr callIfFunction(const ystr& name)
{
    return "local f = _G[" + LuaInterface::stringLiteral(name) + "] if f ~= nil then f() end";
}

} // namespace

_ItemImageError::_ItemImageError(const ystr& item, int line)
    : tarvoui::_GenericException("_ItemImageError: item image '" + item + "' not found!", "Inventory", line)
{
}

namespace Inventory {

bool isItemValid(const ystr& item)
{
    // Without a script host or a dataset no item is valid, so hasItem() answers false and
    // addItem() throws.
    Chapter* dataset = scriptHost() ? scriptHost()->getDataset() : nullptr;
    return dataset && dataset->hasImage("items/" + item);
}

yarray<ystr> getItems()
{
    const ystr& value = itemsVariable().getValue();
    if (value.empty())
        return yarray<ystr>();
    return value.split(",");
}

ystr keepValidItems(const ystr& saved, const ystr& source)
{
    // With no dataset to check against, isItemValid() would reject every name and empty the
    // inventory, so the saved text passes unfiltered.
    if (saved.empty() || !scriptHost() || !scriptHost()->getDataset())
        return saved;
    ystr kept;
    ystr dropped;
    for (const ystr& item : saved.split(",")) {
        // With "old" undefined, "key,old,lamp" leaves "key,lamp" in kept and "old" in dropped;
        // order and duplicates survive.
        ystr& list = isItemValid(item) ? kept : dropped;
        list += (list.empty() ? "" : ",") + item;
    }
    if (!dropped.empty())
        yktypes::Log::warn("vorn", "Inventory: the saved items of '" + source + "' name items no longer defined, "
                                   "dropped: " + dropped);
    return kept;
}

bool hasItem(const ystr& item)
{
    if (!isItemValid(item))
        return false;
    for (const ystr& carried : getItems())
        if (sameText(carried, item))
            return true;
    return false;
}

int getItemCount(const ystr& item)
{
    if (!isItemValid(item))
        throw _ItemImageError(item, 43);
    int count = 0;
    for (const ystr& carried : getItems())
        if (sameText(carried, item))
            ++count;
    return count;
}

void addItem(const ystr& item)
{
    if (!isItemValid(item))
        throw _ItemImageError(item, 19);
    yktypes::Log::write("vorn", "Inventory: adding item " + item, 4);
    Variable& items = itemsVariable();
    // Duplicates are allowed: adding "key" to "key" stores "key,key", which getItemCount() counts
    // as 2. The variable is set before onItemAdded(), so the host already finds the new item.
    items.set(items.getValue().empty() ? item : items.getValue() + "," + item, false);
    if (scriptHost())
        scriptHost()->onItemAdded(item);
}

void removeItem(const ystr& item)
{
    if (!hasItem(item))
        return;
    // The selection is dropped only with the last copy, so the count is taken before the erase.
    if (sameText(getSelectedItem(), item) && getItemCount(item) == 1)
        selectItem("");
    yarray<ystr> items = getItems();
    // Searching from the end removes one copy, the latest: "key,lamp,key" becomes "key,lamp". The
    // condition tests i before decrementing it, so the unsigned index never wraps inside the body.
    for (std::size_t i = items.size(); i-- > 0;) {
        if (sameText(items[i], item)) {
            items.erase(items.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    ystr joined;
    for (std::size_t i = 0; i < items.size(); ++i)
        joined += (i ? "," : "") + items[i];
    itemsVariable().set(joined, false);
    yktypes::Log::write("vorn", "Inventory: removed item " + item, 4);
    if (scriptHost())
        scriptHost()->onItemRemoved(item);
}

// Unlike removeItem(), this makes no onItemRemoved() call for the items that go.
void clear()
{
    yktypes::Log::write("vorn", "Inventory: cleared all items", 4);
    if (scriptHost())
        scriptHost()->setSelectedItem("");
    itemsVariable().set("", false);
}

void selectItem(const ystr& item)
{
    // An empty name is allowed and means no selection; removeItem() relies on that.
    if (!item.empty() && !isItemValid(item))
        throw _ItemImageError(item, 88);
    if (scriptHost())
        scriptHost()->setSelectedItem(item);
}

ystr getSelectedItem()
{
    return scriptHost() ? scriptHost()->getSelectedItem() : ystr();
}

bool hasUseItemHandler(const ystr& item)
{
    return LuaInterface::isGlobalFunction("inv_use_item_" + item);
}

void useItem(const ystr& item)
{
    // Does nothing when the handler is missing; hasUseItemHandler() lets a caller find out
    // beforehand.
    runHook(callIfFunction("inv_use_item_" + item));
}

void combineItems(const ystr& a, const ystr& b)
{
    // Either order of the pair may have the handler: for "key" and "door",
    // inv_combine_key_and_door is tried first, then inv_combine_door_and_key. When neither is a
    // function, only the first item is reported as failed.
    const ystr forward = "inv_combine_" + a + "_and_" + b;
    const ystr backward = "inv_combine_" + b + "_and_" + a;
    if (LuaInterface::isGlobalFunction(forward))
        runHook(callIfFunction(forward));
    else if (LuaInterface::isGlobalFunction(backward))
        runHook(callIfFunction(backward));
    else if (scriptHost())
        scriptHost()->onUseItemFail(a);
}

} // namespace Inventory

} // namespace vorn
