// The script class object.Particle: restarts a particle object's system.

#include <vorn/LuaInterface.h>

#include <tarvouiparticle/particlebase.h>


namespace {

// object.Particle.reset(object): every space of the particle object's own system starts again.
int reset(lua_State* L)
{
    LuaInterface::getObjectArg<tarvouiparticle::Particle>(L, 1)->resetSystem();
    return 0;
}

} // namespace

void LuaInterface::registerParticleFunctions()
{
    registerFunction(guarded<reset>, "object.Particle.reset");
}
