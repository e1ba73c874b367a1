// The script class object.ParticleSystem: restarts the system of any particle object.

#include <vorn/lua/LuaInterface.h>

#include <tarvouiparticle/particlebase.h>

namespace vorn {

namespace {
namespace luaparticlesystem {

// object.ParticleSystem.reset(object): any particle object's system starts again (a particle-system
// object unbinds its users first).
int reset(lua_State* L)
{
    LuaInterface::getObjectArg<tarvouiparticle::ParticleBase>(L, 1)->resetSystem();
    return 0;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"object.ParticleSystem.reset", reset, anyArguments("object"), "restarts any particle object's system"},
};

} // namespace luaparticlesystem
} // namespace

void LuaInterface::registerParticleSystemFunctions()
{
    registerFunctions(luaparticlesystem::scriptFunctions);
}

} // namespace vorn
