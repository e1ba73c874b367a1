/*
 * Keeps raw listener pointers in the core state and calls them in the order they were added.
 * Adding does not check for duplicates, so a listener added twice is called twice, while one
 * removal drops both entries. The notify functions walk the live list, not a copy of it.
 */
#include <vorn/core/SceneListener.h>

#include <algorithm>

#include <vorn/core/CoreState.h>
#include <yktypes/containers.h>

namespace vorn {

namespace {

yarray<SceneListener*>& listeners()
{
    return coreState().sceneListeners;
}

} // namespace

void addSceneListener(SceneListener* listener)
{
    listeners().push_back(listener);
}

void removeSceneListener(SceneListener* listener)
{
    // A listener that outlives the engine's state has nothing left to leave.
    CoreState* state = LiveState<CoreState>::find();
    if (!state)
        return;
    yarray<SceneListener*>& list = state->sceneListeners;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

void notifyItemNamed(const ystr& name)
{
    for (SceneListener* listener : listeners())
        listener->onItemNamed(name);
}

void notifySceneLeaving()
{
    for (SceneListener* listener : listeners())
        listener->onSceneLeaving();
}

void notifySceneEntered()
{
    for (SceneListener* listener : listeners())
        listener->onSceneEntered();
}

} // namespace vorn
