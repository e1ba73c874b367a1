// The script class object.Particle.

#include <vorn/LuaInterface.h>

void LuaInterface::registerParticleFunctions()
{
}
