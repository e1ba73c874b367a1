// The script namespace text.

#include <vorn/LuaInterface.h>

void LuaInterface::registerTextFunctions()
{
}
