// The script namespace sys.

#include <vorn/LuaInterface.h>

void LuaInterface::registerSysFunctions()
{
}
