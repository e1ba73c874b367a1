#pragma once
// What stands behind a script function registered from a table of tarvolua::Function entries.

#include <string>
#include <vector>

#include <lua.h>

namespace tarvolua {

struct Function;

// An entry reached from the globals, and the dotted name it was reached by.
struct ReachedEntry {
    std::string name;
    const Function* entry;
};

// The table entry behind the value at `index` when it was registered from a table of entries (its
// name, argument check and description); null for anything else.
const Function* toEntry(lua_State* L, int index);

// The C++ function behind the value at `index`: an entry's own function for one registered from a
// table, the function a single registered function guards (pushGuarded), the C function itself for a
// plain one; null for anything else (a Lua function, a value).
lua_CFunction toFunction(lua_State* L, int index);

// Whether the value at `index` is a function the registrar made: from a table of entries, or a single
// one through pushGuarded. Each runs as a registered function's body, under the guard.
bool isRegistered(lua_State* L, int index);

// Every function registered from a table of entries that the globals reach, under the shortest dotted
// name of each place that holds it: breadth first, each table walked once, its string keys in order.
std::vector<ReachedEntry> reachableEntries(lua_State* L);

} // namespace tarvolua
