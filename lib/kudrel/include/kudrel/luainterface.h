#pragma once
// The script table "kudrel": the More-Games screen and the rating link for game scripts.

#include <yktypes/ystr.h>

struct lua_State;

namespace tarvoui {
class BaseObject;
}

namespace kudrel {

// Makes a new table with createMoreGamesScreen, showMoreGamesScreen, destroyMoreGamesScreen,
// getRateLink and rateApp and stores it as the global "kudrel" of the state, replacing any earlier one.
void registerLuaInterface(lua_State* L);

// The object or animator named by stack index 1: a full name ("dataset.object") or an object table
// whose "__name" holds one. Raises a Lua error when it cannot be resolved.
tarvoui::BaseObject* luaToBaseObject(lua_State* L);
// The object (else the animator) of that full name; raises a Lua error when there is none.
tarvoui::BaseObject* findObjectByFullName(lua_State* L, const ystr& fullName);

} // namespace kudrel
