// The scripting core against raw Lua: a generated hook statement run through execute against the same
// call made with the Lua API, and a registered C function with its argument check against a Lua
// function, both called from a Lua loop.

#include <cstdlib>

#include <benchmark/benchmark.h>
#include <lualib.h>
#include <tarvolua/state.h>
#include <vorn/lua/LuaInterface.h>

using namespace vorn;

namespace {

// A state as the engine prepares it, without start-up's log lines (the benchmark's output is JSON).
class BenchState {
public:
    BenchState()
    {
        luaState() = tarvolua::newState();
        luaL_openlibs(luaState());
        tarvolua::keepGameCollectorControl(luaState());
        LuaInterface::execute(luaState(), "vorn = {}; ui = {}; cfg = {}; setmetatable(ui, {__index = _G})", "", "");
    }
    ~BenchState()
    {
        tarvolua::closeState(luaState());
        luaState() = nullptr;
    }
    BenchState(const BenchState&) = delete;
    BenchState& operator=(const BenchState&) = delete;

    lua_State* L() const { return luaState(); }
};

// Fails the benchmark when Lua text does not run.
void run(benchmark::State& state, lua_State* L, const char* code)
{
    try {
        LuaInterface::execute(L, code, "", "");
    } catch (const _LuaError& e) {
        state.SkipWithError(e.getMessage().c_str());
    }
}

const char* const kHookStatement = "if ui.update ~= nil then ui.update(0.016000) end";

void LuaHookCall_ours(benchmark::State& state)
{
    BenchState lua;
    lua_State* L = lua.L();
    run(state, L, "frames = 0; function ui.update(dt) frames = frames + 1 end");
    for (auto _ : state)
        LuaInterface::execute(L, kHookStatement, "", "");
    state.counters["limit"] = 30;
}

void LuaHookCall_ref(benchmark::State& state)
{
    BenchState lua;
    lua_State* L = lua.L();
    run(state, L, "frames = 0; function ui.update(dt) frames = frames + 1 end");
    for (auto _ : state) {
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_GLOBALSINDEX, "debug");
        lua_getfield(L, -1, "traceback");
        lua_getfield(L, LUA_GLOBALSINDEX, "ui");
        lua_getfield(L, -1, "update");
        lua_remove(L, -2);
        lua_pushnumber(L, 0.016);
        if (lua_pcall(L, 1, 0, top + 2) != 0)
            state.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, top);
    }
}

int checkedFunction(lua_State* L)
{
    luaAssertCallArgs(L, 2, "bench.check", "ns");
    return 0;
}

const int kCallsPerLoop = 1000;

// Runs the compiled loop `code` once per iteration.
void runLoop(benchmark::State& state, lua_State* L, const char* code)
{
    if (luaL_loadstring(L, code) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, loop);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    lua_settop(L, loop - 1);
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void LuaCFunctionCall_ours(benchmark::State& state)
{
    BenchState lua;
    LuaInterface::registerFunction(LuaInterface::guarded<checkedFunction>, "bench.check");
    runLoop(state, lua.L(), "local check = bench.check for i = 1, 1000 do check(i, 'a') end");
    state.counters["limit"] = 2;
}

void LuaCFunctionCall_ref(benchmark::State& state)
{
    BenchState lua;
    run(state, lua.L(), "bench = {}; function bench.check(n, s) end");
    runLoop(state, lua.L(), "local check = bench.check for i = 1, 1000 do check(i, 'a') end");
}

} // namespace

BENCHMARK(LuaHookCall_ours)->Name("LuaHookCall/ours");
BENCHMARK(LuaHookCall_ref)->Name("LuaHookCall/ref");
BENCHMARK(LuaCFunctionCall_ours)->Name("LuaCFunctionCall/ours");
BENCHMARK(LuaCFunctionCall_ref)->Name("LuaCFunctionCall/ref");
