// The script namespace font.

#include <vorn/LuaInterface.h>

void LuaInterface::registerFontFunctions()
{
}
