/*
 * Gives callers the shared list inside bindingsState() itself, not a copy.
 */
#include <vorn/lua/BindingsState.h>

#include <vorn/lua/LuaInterface.h>

namespace vorn {

yarray<ystr>& pendingSoundPlays()
{
    return bindingsState().pendingSoundPlays;
}

} // namespace vorn
