// The script additions to the debug table: scene scripts name the items and variables they use, and
// the developer panel's Scene tab lists them.

#include <vorn/debug/DebugTabScene.h>
#include <vorn/lua/LuaInterface.h>

namespace vorn {

namespace {
namespace luadebug {

// Without the tab the argument is not even read. The tab is taken again once it is: turning a number
// into text allocates, and game code may run there.
int registerItem(lua_State* L)
{
    if (!DebugTab_Scene::instance())
        return 0;
    const ystr item = LuaInterface::toString(L, 1);
    if (DebugTab_Scene* tab = DebugTab_Scene::instance())
        tab->registerItem(item);
    return 0;
}

int registerVar(lua_State* L)
{
    if (!DebugTab_Scene::instance())
        return 0;
    const ystr variable = LuaInterface::toString(L, 1);
    if (DebugTab_Scene* tab = DebugTab_Scene::instance())
        tab->registerVar(variable);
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

} // namespace luadebug
} // namespace

void LuaInterface::registerDebugFunctions()
{
    registerFunctions(luadebug::scriptFunctions);
}

} // namespace vorn
