// The script class object.VideoObject.

#include <vorn/LuaInterface.h>

void LuaInterface::registerVideoObjectFunctions()
{
}
