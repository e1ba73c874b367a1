// The script namespace image.

#include <vorn/LuaInterface.h>

void LuaInterface::registerImageFunctions()
{
}
