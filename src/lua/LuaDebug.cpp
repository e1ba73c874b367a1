// The script additions to the debug table: scene scripts name the items and variables they use, and
// the developer panel's Scene tab lists them.

#include <vorn/debug/DebugTabScene.h>
#include <vorn/lua/LuaInterface.h>

namespace vorn {

namespace {

// Without the tab the argument is not even read.
int registerItem(lua_State* L)
{
    if (DebugTab_Scene* tab = DebugTab_Scene::instance())
        tab->registerItem(LuaInterface::toString(L, 1));
    return 0;
}

int registerVar(lua_State* L)
{
    if (DebugTab_Scene* tab = DebugTab_Scene::instance())
        tab->registerVar(LuaInterface::toString(L, 1));
    return 0;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"debug.registerItem", registerItem, anyArguments("item"),
     "lists an item the scene script uses in the developer panel's Scene tab"},
    {"debug.registerVar", registerVar, anyArguments("variable"),
     "lists a variable the scene script uses in the developer panel's Scene tab"},
};

} // namespace

void LuaInterface::registerDebugFunctions()
{
    registerFunctions(scriptFunctions);
}

} // namespace vorn
