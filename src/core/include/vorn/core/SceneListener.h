#pragma once
// Who follows the game from above without the game knowing it (the developer overlay's Scene tab)
// hears here of the item names the game refers to and of each run of a scene ending and beginning.

#include <yktypes/ystr.h>

namespace vorn {

class SceneListener {
public:
    // An item name the game referred to (a hidden object's item, an inventory call).
    virtual void onItemNamed(const ystr& name) = 0;
    // A reset or a change of the active scene begins, after the game's hook ran.
    virtual void onSceneLeaving() = 0;
    // The reset or change has ended, after the game's hook ran.
    virtual void onSceneEntered() = 0;

protected:
    virtual ~SceneListener() = default;
};

void addSceneListener(SceneListener* listener);
void removeSceneListener(SceneListener* listener);

// Tell every listener, in the order they were added.
void notifyItemNamed(const ystr& name);
void notifySceneLeaving();
void notifySceneEntered();

} // namespace vorn
