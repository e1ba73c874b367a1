// The script additions to the debug table: scene scripts name the items and variables they use, and
// the developer panel's Scene tab lists them.

#include <vorn/DebugTabScene.h>
#include <vorn/LuaInterface.h>

namespace {

// Without the tab the argument is not even read.
int registerItem(lua_State* L)
{
    if (DebugTab_Scene* tab = DebugTab_Scene::instance)
        tab->registerItem(LuaInterface::toString(L, 1));
    return 0;
}

int registerVar(lua_State* L)
{
    if (DebugTab_Scene* tab = DebugTab_Scene::instance)
        tab->registerVar(LuaInterface::toString(L, 1));
    return 0;
}

} // namespace

void LuaInterface::registerDebugFunctions()
{
    registerFunction(guarded<registerItem>, "debug.registerItem");
    registerFunction(guarded<registerVar>, "debug.registerVar");
}
