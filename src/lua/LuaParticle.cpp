// The script class object.Particle: restarts a particle object's system.

#include <vorn/LuaInterface.h>

#include <tarvouiparticle/particlebase.h>

#include "LuaLookup.h"

namespace LuaInterface {

// object.Particle.reset(object): every space of the object's particle system starts again. With
// anyParticle, every particle object is accepted (a particle-system object unbinds its users first);
// otherwise only particle objects that run their own system.
class reset : public LuaCppFunction {
public:
    explicit reset(bool anyParticle) : anyParticle(anyParticle) {}

protected:
    void execute() override
    {
        if (anyParticle)
            getObjectArg<tarvouiparticle::ParticleBase>(L, 1)->resetSystem();
        else
            getObjectArg<tarvouiparticle::Particle>(L, 1)->resetSystem();
    }

private:
    bool anyParticle;
};

int detail::resetParticle(lua_State* L, bool anyParticle)
{
    reset function(anyParticle);
    return function.call(L);
}

} // namespace LuaInterface

namespace {

int callReset(lua_State* L)
{
    return LuaInterface::detail::resetParticle(L, false);
}

} // namespace

void LuaInterface::registerParticleFunctions()
{
    registerFunction(callReset, "object.Particle.reset");
}
