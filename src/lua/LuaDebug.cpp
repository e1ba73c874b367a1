// The script additions to the debug table.

#include <vorn/LuaInterface.h>

void LuaInterface::registerDebugFunctions()
{
}
