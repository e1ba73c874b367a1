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

// Game code runs from now on, or engine code: the collector follows.
void setGameRuns(lua_State* L, Gate& gate, bool runs)
{
    const bool before = collects(gate);
    gate.gameRuns = runs;
    if (collects(gate) != before)
        lua_gc(L, before ? LUA_GCSTOP : LUA_GCRESTART, 0);
}

// collectgarbage as the game calls it: Lua's own (upvalue 1), then the game's stop kept. A collection
// sets the collector going again when it ends, which the game's stop outlasts.
int collectGarbage(lua_State* L)
{
    const char* given = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "";
    const bool stop = std::strcmp(given, "stop") == 0;
    const bool restart = std::strcmp(given, "restart") == 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (Gate* gate = gateOf(L)) {
        if (stop)
            gate->gameStopped = true;
        else if (restart)
            gate->gameStopped = false;
        if (!collects(*gate))
            lua_gc(L, LUA_GCSTOP, 0);
    }
    return lua_gettop(L);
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
    if (gate)
        setGameRuns(L, *gate, true);
    lua_close(L);
    delete gate;
}

void keepGameCollectorControl(lua_State* L)
{
    lua_pushliteral(L, "collectgarbage");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, &collectGarbage, 1);
    lua_pushliteral(L, "collectgarbage");
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

int level(lua_State* L)
{
    const Gate* gate = L ? gateOf(L) : nullptr;
    return gate ? gate->level : 0;
}

FunctionBody::FunctionBody(lua_State* L) : gate_(gateOf(L)), state_(L)
{
    if (!gate_)
        return;
    ++gate_->level;
    gameRan_ = gate_->gameRuns;
    setGameRuns(L, *gate_, false);
}

FunctionBody::~FunctionBody()
{
    if (!gate_)
        return;
    setGameRuns(state_, *gate_, gameRan_);
    --gate_->level;
}

GameCall::GameCall(lua_State* L) : gate_(gateOf(L)), state_(L)
{
    if (!gate_)
        return;
    ++gate_->level;
    gameRan_ = gate_->gameRuns;
    setGameRuns(L, *gate_, true);
}

GameCall::~GameCall()
{
    if (!gate_)
        return;
    setGameRuns(state_, *gate_, gameRan_);
    --gate_->level;
}

} // namespace tarvolua
