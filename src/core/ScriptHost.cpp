#include <vorn/core/ScriptHost.h>

#include <vorn/core/LuaInterpreter.h>

bool ScriptHost::hasHook(const char* name)
{
    return luaState() && LuaInterface::isHookFunction(name);
}
