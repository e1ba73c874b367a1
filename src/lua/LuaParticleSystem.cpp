// The script class object.ParticleSystem: restarts the system of any particle object.

#include <vorn/LuaInterface.h>

#include <tarvouiparticle/particlebase.h>

namespace {

// object.ParticleSystem.reset(object): any particle object's system starts again (a particle-system
// object unbinds its users first).
int reset(lua_State* L)
{
    LuaInterface::getObjectArg<tarvouiparticle::ParticleBase>(L, 1)->resetSystem();
    return 0;
}

} // namespace

void LuaInterface::registerParticleSystemFunctions()
{
    registerFunction(guarded<reset>, "object.ParticleSystem.reset");
}
