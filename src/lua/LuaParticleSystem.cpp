// The script class object.ParticleSystem: restarts the system of any particle object.

#include <vorn/LuaInterface.h>

#include "LuaLookup.h"

namespace {

int callReset(lua_State* L)
{
    return LuaInterface::detail::resetParticle(L, true);
}

} // namespace

void LuaInterface::registerParticleSystemFunctions()
{
    registerFunction(callReset, "object.ParticleSystem.reset");
}
