// The script namespace vars.

#include <vorn/LuaInterface.h>

void LuaInterface::registerVarsFunctions()
{
}
