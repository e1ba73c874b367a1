// The script class vvec2.

#include <vorn/LuaInterface.h>

void LuaInterface::registerVvec2Class()
{
}
