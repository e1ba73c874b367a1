#pragma once
// The inventory: the items the player carries, kept in the state variable "items" as their names
// joined by "," in the order they were added (an item carried twice stands there twice), so it is
// saved and restored with the profile. An item name is valid when the UI's dataset holds the image
// "items/<name>". The selected item is the UI root's; every change is told to the UI, whose hooks let
// the game react.

#include <tarvoui/exceptions.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace vorn {

// An item without its image.
class _ItemImageError : public tarvoui::_GenericException {
public:
    _ItemImageError(const ystr& item, int line);
};

namespace Inventory {

bool isItemValid(const ystr& item);
// False for an invalid item, even one standing in the list.
bool hasItem(const ystr& item);
// Occurrences of the item; an invalid item throws _ItemImageError.
int getItemCount(const ystr& item);
yarray<ystr> getItems();
// The saved items (the value of "items") without those no longer valid, which a game update may have
// removed; a warning naming source lists the ones dropped. Without a dataset to check them against,
// the items stand as saved.
ystr keepValidItems(const ystr& saved, const ystr& source);
// Appends one occurrence; an invalid item throws _ItemImageError and changes nothing.
void addItem(const ystr& item);
// Removes the last occurrence; deselects first when the selected item's last occurrence goes. An item
// not carried is ignored.
void removeItem(const ystr& item);
// Empties the list and deselects; no removal hooks run.
void clear();
// Selects through the UI ("" deselects); a non-empty invalid item throws _ItemImageError.
void selectItem(const ystr& item);
ystr getSelectedItem();
// The game's global "inv_use_item_<item>" is a function.
bool hasUseItemHandler(const ystr& item);
// Runs the game's use hook of the item, when there is one.
void useItem(const ystr& item);
// Runs the game's hook for the pair, in either order ("inv_combine_<a>_and_<b>"); without one the UI
// is told that using a failed.
void combineItems(const ystr& a, const ystr& b);

} // namespace Inventory

} // namespace vorn
