#include <vorn/core/SceneListener.h>

#include <algorithm>

#include <yktypes/containers.h>

namespace {

yarray<SceneListener*> listeners;

} // namespace

void addSceneListener(SceneListener* listener)
{
    listeners.push_back(listener);
}

void removeSceneListener(SceneListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void notifyItemNamed(const ystr& name)
{
    for (SceneListener* listener : listeners)
        listener->onItemNamed(name);
}

void notifySceneLeaving()
{
    for (SceneListener* listener : listeners)
        listener->onSceneLeaving();
}

void notifySceneEntered()
{
    for (SceneListener* listener : listeners)
        listener->onSceneEntered();
}
