// The script class object.Particle: restarts a particle object's system.

#include <vorn/lua/LuaInterface.h>

#include <tarvouiparticle/particlebase.h>

namespace vorn {

namespace {
namespace luaparticle {

// object.Particle.reset(object): every space of the particle object's own system starts again.
int reset(lua_State* L)
{
    LuaInterface::getObjectArg<tarvouiparticle::Particle>(L, 1)->resetSystem();
    return 0;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"object.Particle.reset", reset, anyArguments("object"), "restarts a particle object's own system"},
};

} // namespace luaparticle
} // namespace

void LuaInterface::registerParticleFunctions()
{
    registerFunctions(luaparticle::scriptFunctions);
}

} // namespace vorn
