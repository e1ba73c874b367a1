// The script namespace cfg.

#include <vorn/LuaInterface.h>

void LuaInterface::registerCfgFunctions()
{
}
