// The script namespace vorn.

#include <vorn/LuaInterface.h>

void LuaInterface::registerVornFunctions()
{
}
