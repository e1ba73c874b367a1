#pragma once
// The interpreter's state as the boundary keeps it, and the levels of the code that runs on it.
//
// The game's Lua is plain Lua 5.1: the boundary stops, restarts and steps no collector, sets no debug
// hook and wraps none of Lua's own functions. Game code therefore runs where no call is written as
// well: a finalizer of the game's (a userdata's __gc) wherever Lua allocates (a string pushed, a table
// made, a number turned into text, an error message built); a metamethod at any read or write of a
// table that is not raw; an error handler (xpcall's, the traceback) where an error is raised. Engine
// code treats each such place as a call of game code (vorn/core/LuaHook.h, rule 4).
//
// Each registered function's body (FunctionBody) and each call of game code (GameCall) is one level
// deeper than the code it runs in, so game code that a body reaches, by whatever door, is always deeper
// than the code that called the function: the engine tells them apart by the level. A state made by
// newState counts the levels (in its allocator's data: the allocator is luaL_newstate's); a state made
// otherwise (luaL_newstate) is always at level 0.

#include <cstddef>

#include <lua.h>

namespace tarvolua {

// A new state that counts levels, with Lua's own allocator. Null when there is no memory.
lua_State* newState();
// Closes a state made by newState or otherwise (the finalizers left run, as lua_close runs them).
void closeState(lua_State* L);

// The level the running code is at: 0 outside every registered function and call of game code.
int level(lua_State* L);

namespace detail {

// What a state made by newState keeps: its allocator's data.
struct Levels {
    int level = 0;
};

// The allocator of a state made by newState (realloc and free, as luaL_newstate's), whose data is its
// levels.
void* allocate(void* data, void* block, size_t oldSize, size_t size);

inline Levels* levelsOf(lua_State* L)
{
    void* data = nullptr;
    return lua_getallocf(L, &data) == &allocate ? static_cast<Levels*>(data) : nullptr;
}

} // namespace detail

// One level deeper from its start to its end.
class Level {
public:
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

protected:
    explicit Level(lua_State* L) : Level(detail::levelsOf(L)) {}
    explicit Level(detail::Levels* levels) : levels_(levels)
    {
        if (levels_)
            ++levels_->level;
    }
    ~Level()
    {
        if (levels_)
            --levels_->level;
    }

private:
    detail::Levels* levels_;
};

// A registered function's body: one level deeper.
class FunctionBody : private Level {
public:
    explicit FunctionBody(lua_State* L) : Level(L) {}
    // With the levels of the function's state read when it was made (detail::levelsOf).
    explicit FunctionBody(detail::Levels* levels) : Level(levels) {}
};

// A call of game code (lua_pcall of it): one level deeper.
class GameCall : private Level {
public:
    explicit GameCall(lua_State* L) : Level(L) {}
};

} // namespace tarvolua
