/*
 * Tells whether a named Lua hook exists; without a Lua state, none does.
 */
#include <vorn/core/ScriptHost.h>

#include <vorn/core/LuaInterpreter.h>

namespace vorn {

bool ScriptHost::hasHook(const char* name)
{
    return luaState() && LuaInterface::isHookFunction(name);
}

} // namespace vorn
