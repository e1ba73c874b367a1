// The script namespace scene.

#include <vorn/LuaInterface.h>

void LuaInterface::registerSceneFunctions()
{
}
