#include <vorn/lua/BindingsState.h>

#include <vorn/lua/LuaInterface.h>

yarray<ystr>& pendingSoundPlays()
{
    return bindingsState().pendingSoundPlays;
}
