// The script namespace sound.

#include <vorn/LuaInterface.h>

void LuaInterface::registerSoundFunctions()
{
}
