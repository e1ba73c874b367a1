#include "tarvolua/state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lauxlib.h>

namespace tarvolua {

struct Gate {
    int level = 0;
    // Game code runs now (not the body of a registered function): the collector may run.
    bool gameRuns = false;
    // The game stopped the collector (collectgarbage "stop") and has not restarted it.
    bool gameStopped = false;
};

namespace {

// Lua's memory, as luaL_newstate's: the allocator's data is the state's gate.
void* allocate(void*, void* block, size_t, size_t size)
{
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

int panic(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
    return 0;
}

Gate* gateOf(lua_State* L)
{
    void* data = nullptr;
    return lua_getallocf(L, &data) == &allocate ? static_cast<Gate*>(data) : nullptr;
}

bool collects(const Gate& gate)
{
    return gate.gameRuns && !gate.gameStopped;
}

// A hook of one instruction: the collector runs again from the first instruction of game code that may
// run it. A finalizer runs inside the collector, which holds itself for the finalizer's length (and
// keeps hooks from running meanwhile): a function the finalizer calls lets the collector run again only
// once the finalizer is over, as Lua would, and not inside it, where it would finalize the next object
// inside this one, and so on.
void restartCollector(lua_State* L, lua_Debug*)
{
    lua_sethook(L, nullptr, 0, 0);
    const Gate* gate = gateOf(L);
    if (gate && collects(*gate))
        lua_gc(L, LUA_GCRESTART, 0);
}

// Game code runs from now on, or engine code: the collector follows. A thread that runs a hook of the
// game's has the collector run again at once.
void setGameRuns(lua_State* L, Gate& gate, bool runs)
{
    const bool before = collects(gate);
    gate.gameRuns = runs;
    const bool after = collects(gate);
    if (before && !after) {
        lua_gc(L, LUA_GCSTOP, 0);
    } else if (after && !before) {
        const lua_Hook hook = lua_gethook(L);
        if (hook && hook != &restartCollector)
            lua_gc(L, LUA_GCRESTART, 0);
        else
            lua_sethook(L, &restartCollector, LUA_MASKCOUNT, 1);
    }
}

// Calls the function a wrapper wraps (its upvalue 1) with every argument; its results are left.
int callWrapped(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// debug.sethook as the game calls it: Lua's own, once a restart of the collector waiting in the thread's
// hook is done.
int setHook(lua_State* L)
{
    lua_State* thread = lua_type(L, 1) == LUA_TTHREAD ? lua_tothread(L, 1) : L;
    if (lua_gethook(thread) == &restartCollector)
        restartCollector(thread, nullptr);
    return callWrapped(L);
}

// Replaces the C function at table[name] by `wrapper`, with the function as its upvalue.
void wrapFunction(lua_State* L, int table, const char* name, lua_CFunction wrapper)
{
    lua_pushstring(L, name);
    lua_rawget(L, table);
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, table);
}

// collectgarbage as the game calls it: Lua's own, then the game's stop kept. A collection sets the
// collector going again when it ends, which the game's stop outlasts.
int collectGarbage(lua_State* L)
{
    const char* given = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "";
    const bool stop = std::strcmp(given, "stop") == 0;
    const bool restart = std::strcmp(given, "restart") == 0;
    const int results = callWrapped(L);
    if (Gate* gate = gateOf(L)) {
        if (stop)
            gate->gameStopped = true;
        else if (restart)
            gate->gameStopped = false;
        if (!collects(*gate))
            lua_gc(L, LUA_GCSTOP, 0);
    }
    return results;
}

} // namespace

lua_State* newState()
{
    Gate* gate = new Gate;
    lua_State* L = lua_newstate(&allocate, gate);
    if (!L) {
        delete gate;
        return nullptr;
    }
    lua_atpanic(L, &panic);
    lua_gc(L, LUA_GCSTOP, 0);
    return L;
}

void closeState(lua_State* L)
{
    Gate* gate = gateOf(L);
    lua_close(L);
    delete gate;
}

void keepGameCollectorControl(lua_State* L)
{
    wrapFunction(L, LUA_GLOBALSINDEX, "collectgarbage", &collectGarbage);
    lua_pushliteral(L, "debug");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1))
        wrapFunction(L, lua_gettop(L), "sethook", &setHook);
    lua_pop(L, 1);
}

int level(lua_State* L)
{
    const Gate* gate = L ? gateOf(L) : nullptr;
    return gate ? gate->level : 0;
}

Level::Level(lua_State* L, bool gameRuns) : gate_(gateOf(L)), state_(L)
{
    if (!gate_)
        return;
    ++gate_->level;
    gameRan_ = gate_->gameRuns;
    setGameRuns(L, *gate_, gameRuns);
}

Level::~Level()
{
    if (!gate_)
        return;
    setGameRuns(state_, *gate_, gameRan_);
    --gate_->level;
}

} // namespace tarvolua
