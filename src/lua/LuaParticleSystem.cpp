// The script class object.ParticleSystem.

#include <vorn/LuaInterface.h>

void LuaInterface::registerParticleSystemFunctions()
{
}
