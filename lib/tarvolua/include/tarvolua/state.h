#pragma once
// The interpreter's state as the boundary keeps it, and the levels of the code that runs on it.
//
// Game code runs where no call is written as well: a finalizer of the game's (a userdata's __gc) at
// any allocation of Lua's, a number turned into text among them; a metamethod at any read or write of
// a table that is not raw; an error handler (xpcall's, the traceback) where an error is raised. A state
// made by newState makes those places harmless for every function registered on it at once, and keeps
// what it needs for that in the state's gate (the allocator's data), never in one thread:
//  - Each registered function's body (FunctionBody) and each call of game code (GameCall) is one level
//    deeper than the code it runs in. Game code that a body reaches, by whatever door, is so always
//    deeper than the code that called the function; the engine tells them apart by the level.
//  - No finalizer of the game's runs inside a body. Lua runs game code as a finalizer only for a full
//    userdata whose metatable has __gc, and a game gets hold of such a metatable only through newproxy,
//    getmetatable or debug.getmetatable of a userdata, debug.setmetatable or debug.getregistry
//    (keepGameCollectorControl wraps them). Until the game has called one of them, the collector keeps
//    Lua's own pace everywhere and nothing is held. From then on a body holds the collector, and the
//    hold ends where game code runs and Lua's collector would have run by then: once a kilobyte has
//    been allocated since the hold began, or once the pause after the last cycle has run out (the
//    allocator sees every byte). It then takes the steps owed for what was allocated meanwhile, so the
//    collector keeps Lua's pace, and an engine function costs no collection of its own. The hold ends
//    at an instruction of game code:
//     - through a hook of one instruction on the thread where game code went on (set as the function
//       returns, or by the allocator as the hold becomes due), or through the game's own hook on that
//       thread (its events are what the game asked for: the boundary's hook goes round it, and
//       debug.gethook gives the game's). Lua runs no hook while a finalizer runs, so a finalizer that
//       calls the engine leaves the next one to after it;
//     - a thread can end before its next instruction: a coroutine ended by an error the function
//       raised. Game code goes on where the error was caught (pcall, xpcall, coroutine.resume,
//       wrapped as the game calls them), and the hold ends there.
//  - The game's own collectgarbage("stop") holds until the game says "restart".
// A state made otherwise (luaL_newstate) has neither: its level is always 0.

#include <cstddef>

#include <lua.h>

namespace tarvolua {

// A new state whose functions the boundary keeps as described above. Null when there is no memory.
lua_State* newState();
// Closes a state made by newState or otherwise (the finalizers left run, as lua_close runs them).
void closeState(lua_State* L);
// Wraps what the game uses to steer the collector, reach a finalizer or go on after an error:
// collectgarbage keeps the game's "stop" and "restart" across the engine's holds, and tells the gate
// the game's pause and the cycles it finishes; debug.sethook and
// debug.gethook set and give the game's hook as Lua does while the boundary's own goes round it;
// newproxy, getmetatable, debug.getmetatable, debug.setmetatable and debug.getregistry tell the state
// that finalizers of the game's may run from now on; pcall, xpcall and coroutine.resume end a hold that
// the thread an error ended left. Called once the base and debug libraries are open.
void keepGameCollectorControl(lua_State* L);

// The level the running code is at: 0 outside every registered function and call of game code.
int level(lua_State* L);

namespace detail {

// What every level reads and writes: the first part of a state's gate, kept here so that a level
// costs a registered function only its counting until the game can make finalizers.
struct Levels {
    int level = 0;
    // Game code runs now (not the body of a registered function).
    bool gameRuns = false;
    // The game can make finalizers: the collector is held in engine code (switchCode).
    bool finalizers = false;
};

// The allocator of a state made by newState, whose data is its gate.
void* allocate(void* data, void* block, size_t oldSize, size_t size);

inline Levels* levelsOf(lua_State* L)
{
    void* data = nullptr;
    return lua_getallocf(L, &data) == &allocate ? static_cast<Levels*>(data) : nullptr;
}

// Game code runs from now on on thread L, or engine code, where the game can make finalizers: the
// collector follows.
void switchCode(lua_State* L, Levels& levels, bool gameRuns);

} // namespace detail

// One level deeper from its start to its end, running engine code (the collector held where the game
// may have finalizers) or game code; the level and the collector as they were afterwards.
class Level {
public:
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

protected:
    Level(lua_State* L, bool gameRuns) : levels_(detail::levelsOf(L)), state_(L)
    {
        if (!levels_)
            return;
        ++levels_->level;
        gameRan_ = levels_->gameRuns;
        run(gameRuns);
    }
    ~Level()
    {
        if (!levels_)
            return;
        run(gameRan_);
        --levels_->level;
    }

private:
    void run(bool gameRuns)
    {
        if (levels_->gameRuns == gameRuns)
            return;
        if (levels_->finalizers)
            detail::switchCode(state_, *levels_, gameRuns);
        else
            levels_->gameRuns = gameRuns;
    }

    detail::Levels* levels_;
    lua_State* state_;
    bool gameRan_ = false;
};

// A registered function's body: one level deeper, engine code.
class FunctionBody : private Level {
public:
    explicit FunctionBody(lua_State* L) : Level(L, false) {}
};

// A call of game code (lua_pcall of it): one level deeper, game code from its first instruction.
class GameCall : private Level {
public:
    explicit GameCall(lua_State* L) : Level(L, true) {}
};

} // namespace tarvolua
