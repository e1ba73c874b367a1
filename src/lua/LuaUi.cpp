// The script namespace ui.

#include <vorn/LuaInterface.h>

void LuaInterface::registerUiFunctions()
{
}
