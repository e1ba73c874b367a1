// The script class vspline.

#include <vorn/LuaInterface.h>

void LuaInterface::registerVsplineClass()
{
}
