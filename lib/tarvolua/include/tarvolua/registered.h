#pragma once
// What stands behind a script function registered from a table of tarvolua::Function entries.

#include <lua.h>

namespace tarvolua {

// The C++ function behind the value at `index`: an entry's own function for one registered from a
// table, the C function itself for a plain one; null for anything else (a Lua function, a value).
lua_CFunction toFunction(lua_State* L, int index);

} // namespace tarvolua
