// The script namespace util.

#include <vorn/LuaInterface.h>

void LuaInterface::registerUtilFunctions()
{
}
