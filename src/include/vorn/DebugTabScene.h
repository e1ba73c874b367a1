#pragma once
// The developer panel's Scene tab as far as the rest of the engine reaches it: the item and variable
// names the active scene's script uses, which the tab lists. Scene scripts register them (the script
// functions debug.registerItem and debug.registerVar, the inventory and vars namespaces, hidden
// objects); the tab shows and edits them.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

class DebugTab_Scene {
public:
    // Makes the new tab the one the registrations reach.
    DebugTab_Scene();
    ~DebugTab_Scene();
    DebugTab_Scene(const DebugTab_Scene&) = delete;
    DebugTab_Scene& operator=(const DebugTab_Scene&) = delete;

    // The tab of the running debug UI; null while there is none.
    static DebugTab_Scene* instance;

    // Append the name once, and only while the active scene runs its own script and the tab is not
    // rebuilding its lists; otherwise nothing happens.
    void registerItem(const ystr& name);
    void registerVar(const ystr& name);
    // registerItem on the running tab, when there is one.
    static void recordItem(const ystr& name);

    // True while the tab rebuilds its lists.
    bool refreshing = false;
    // The names registered during the run, each once; never emptied.
    yarray<ystr> registeredItems;
    yarray<ystr> registeredVars;
};
