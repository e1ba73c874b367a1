/*
 * Adds item and variable names to the tab's lists, skipping repeats and names arriving while no
 * scene script runs or the tab refreshes.
 */
#include <vorn/DebugTabScene.h>

#include <vorn/Scene.h>

DebugTab_Scene* DebugTab_Scene::instance = nullptr;

namespace {

void registerName(const DebugTab_Scene& tab, yarray<ystr>& names, const ystr& name)
{
    if (!activeScene || !activeScene->scriptRunning || tab.refreshing)
        return;
    if (!names.contains(name))
        names.push_back(name);
}

} // namespace

DebugTab_Scene::DebugTab_Scene()
{
    instance = this;
}

DebugTab_Scene::~DebugTab_Scene()
{
    // A later tab may hold the pointer; destroying an older one must leave it.
    if (instance == this)
        instance = nullptr;
}

void DebugTab_Scene::registerItem(const ystr& name)
{
    registerName(*this, registeredItems, name);
}

void DebugTab_Scene::recordItem(const ystr& name)
{
    // With no current tab the name is dropped.
    if (instance)
        instance->registerItem(name);
}

void DebugTab_Scene::registerVar(const ystr& name)
{
    registerName(*this, registeredVars, name);
}
