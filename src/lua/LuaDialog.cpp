// The script namespace dialog.

#include <vorn/LuaInterface.h>

void LuaInterface::registerDialogFunctions()
{
}
