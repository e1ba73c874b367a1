#pragma once
// What stands behind a script function registered from a table of tarvolua::Function entries.

#include <lua.h>

namespace tarvolua {

struct Function;

// The table entry behind the value at `index` when it was registered from a table of entries (its
// name, argument check and description); null for anything else.
const Function* toEntry(lua_State* L, int index);

// The C++ function behind the value at `index`: an entry's own function for one registered from a
// table, the C function itself for a plain one; null for anything else (a Lua function, a value).
lua_CFunction toFunction(lua_State* L, int index);

} // namespace tarvolua
