#pragma once
// Helpers the interpreter and the bindings share.

#include <lua.h>

#include <yktypes/ystr.h>

namespace LuaInterface::detail {

// The text of the string or number at index, without converting the value in place.
ystr copyText(lua_State* L, int index);

// Replaces the table on top of the stack by its field `key`, metamethods included, run protected.
// A metamethod that raises gives false, its text in `failure` and nil in place of the table.
bool getFieldProtected(lua_State* L, const ystr& key, ystr& failure);

} // namespace LuaInterface::detail
