// The script namespace profile.

#include <vorn/LuaInterface.h>

void LuaInterface::registerProfileFunctions()
{
}
