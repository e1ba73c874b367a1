// The script namespace inventory.

#include <vorn/LuaInterface.h>

void LuaInterface::registerInventoryFunctions()
{
}
