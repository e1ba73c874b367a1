#pragma once
// The interpreter's state as the boundary keeps it, and the levels of the code that runs on it.
//
// Game code runs where no call is written as well: a finalizer of the game's (a userdata's __gc) at
// any allocation of Lua's, a number turned into text among them; a metamethod at any read or write of
// a table that is not raw; an error handler (xpcall's, the traceback) where an error is raised. A state
// made by newState makes those places harmless for every function registered on it at once:
//  - Its collector runs only while game code runs. A registered function's body holds it, so no
//    finalizer of the game's runs inside one; from the first instruction of game code after it, or of
//    a call of game code (GameCall), the collector runs again, unless the game stopped it itself:
//    collectgarbage("stop") holds until the game says "restart".
//  - Each registered function's body (FunctionBody) and each call of game code (GameCall) is one level
//    deeper than the code it runs in. Game code that a body reaches, by whatever door, is so always
//    deeper than the code that called the function; the engine tells them apart by the level.
// A state made otherwise (luaL_newstate) has neither: its level is always 0.

#include <lua.h>

namespace tarvolua {

// What a state made by newState keeps of the boundary (its allocator's data).
struct Gate;

// A new state whose collector is held until game code runs. Null when there is no memory for it.
lua_State* newState();
// Closes a state made by newState or otherwise (the finalizers left run, as lua_close runs them).
void closeState(lua_State* L);
// Replaces the base library's collectgarbage by one that keeps the game's "stop" and "restart" across
// the holds of the engine's functions, and debug.sethook by one that first lets the collector run again
// where a hook of the boundary's was to. Called once the base and debug libraries are open.
void keepGameCollectorControl(lua_State* L);

// The level the running code is at: 0 outside every registered function and call of game code.
int level(lua_State* L);

// One level deeper from its start to its end, with the collector held for engine code or let run for
// game code; the level and the collector as they were afterwards.
class Level {
public:
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

protected:
    Level(lua_State* L, bool gameRuns);
    ~Level();

private:
    Gate* gate_;
    lua_State* state_;
    bool gameRan_ = false;
};

// A registered function's body: one level deeper, the collector held.
class FunctionBody : private Level {
public:
    explicit FunctionBody(lua_State* L) : Level(L, false) {}
};

// A call of game code (lua_pcall of it): one level deeper, the collector running from its first
// instruction unless the game stopped it.
class GameCall : private Level {
public:
    explicit GameCall(lua_State* L) : Level(L, true) {}
};

} // namespace tarvolua
