// The script namespace object.

#include <vorn/LuaInterface.h>

void LuaInterface::registerObjectFunctions()
{
}
