// The script additions to the string table.

#include <vorn/LuaInterface.h>

void LuaInterface::registerStringFunctions()
{
}
