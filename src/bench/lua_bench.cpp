// The scripting core against raw Lua: a generated hook statement run through execute against the same
// call made with the Lua API; an object's text event's statement as a scene runs it (in the scene's
// environment) against the same text compiled and called with the Lua API; an object's function event
// dispatched against a lua_pcall of its function; a registered C function with its argument check against
// a Lua function, both called from a Lua loop; and a loop of engine calls that makes garbage on the
// engine's state against a bare state.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>
#include <lualib.h>
#include <tarvolua/state.h>
#include <vorn/core/LuaCallbackEvent.h>
#include <vorn/lua/LuaInterface.h>

using namespace vorn;

namespace {
namespace luabench {

// A state as the engine prepares it, without start-up's log lines (the benchmark's output is JSON); made
// by luaL_newstate when `engines` is false, a state on which the boundary keeps no levels.
class BenchState {
public:
    explicit BenchState(bool engines = true)
    {
        luaState() = engines ? tarvolua::newState() : luaL_newstate();
        luaL_openlibs(luaState());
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
    state.counters["limit"] = 19;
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

// An object's text event: its statement run in its scene's environment under the scene's chunk name, as
// Scene::runScript runs it.
const char* const kEventStatement = "clicks = clicks + 1";
const char* const kSceneSetUp = "ch1 = {room1 = setmetatable({clicks = 0}, {__index = _G})}";

void TextEventStatement_ours(benchmark::State& state)
{
    BenchState lua;
    lua_State* L = lua.L();
    run(state, L, kSceneSetUp);
    const ystr environment = "ch1.room1";
    const ystr chunkName = "data/chapters/ch1/scenes/room1.scene";
    for (auto _ : state)
        LuaInterface::execute(L, kEventStatement, environment, chunkName);
    state.counters["limit"] = 1.35;
}

void TextEventStatement_ref(benchmark::State& state)
{
    BenchState lua;
    lua_State* L = lua.L();
    run(state, L, kSceneSetUp);
    const size_t length = std::strlen(kEventStatement);
    for (auto _ : state) {
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_GLOBALSINDEX, "debug");
        lua_getfield(L, -1, "traceback");
        if (luaL_loadbuffer(L, kEventStatement, length, "data/chapters/ch1/scenes/room1.scene") != 0)
            state.SkipWithError(lua_tostring(L, -1));
        lua_getfield(L, LUA_GLOBALSINDEX, "ch1");
        lua_getfield(L, -1, "room1");
        lua_setfenv(L, -3);
        lua_pop(L, 1);
        if (lua_pcall(L, 0, 0, top + 2) != 0)
            state.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, top);
    }
}

// The function of an object's function event and its two arguments, kept in the registry as
// object.assignEvent keeps them.
struct ClickedEvent {
    int function;
    int word;
    int one;
};

ClickedEvent keepClickedEvent(benchmark::State& state, lua_State* L)
{
    run(state, L, "clicks = 0; function clicked(word, n) clicks = clicks + n end");
    lua_getglobal(L, "clicked");
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "word");
    const int word = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, 1);
    return {function, word, luaL_ref(L, LUA_REGISTRYINDEX)};
}

// An object's function event with two arguments kept, as object.assignEvent keeps them.
void FunctionEventDispatch_ours(benchmark::State& state)
{
    BenchState lua;
    lua_State* L = lua.L();
    const auto [function, word, one] = keepClickedEvent(state, L);
    {
        LuaInterface::LuaFunctionCallbackEvent event(function, {word, one});
        for (auto _ : state)
            event.execute(nullptr);
    }
    state.counters["limit"] = 1.5;
}

void FunctionEventDispatch_ref(benchmark::State& state)
{
    BenchState lua;
    lua_State* L = lua.L();
    const auto [function, word, one] = keepClickedEvent(state, L);
    for (auto _ : state) {
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_GLOBALSINDEX, "debug");
        lua_getfield(L, -1, "traceback");
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_rawgeti(L, LUA_REGISTRYINDEX, word);
        lua_rawgeti(L, LUA_REGISTRYINDEX, one);
        if (lua_pcall(L, 2, 0, top + 2) != 0)
            state.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, top);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, function);
    luaL_unref(L, LUA_REGISTRYINDEX, word);
    luaL_unref(L, LUA_REGISTRYINDEX, one);
}

int checkedFunction(lua_State* L)
{
    luaAssertCallArgs(L, 2, "bench.check", "ns");
    return 0;
}

// Runs the compiled loop `code`, of `calls` engine calls, `runs` times per iteration, each as the engine
// calls game code (protectedCall).
void runLoop(benchmark::State& state, lua_State* L, const char* code, int calls = 1000, int runs = 1)
{
    if (luaL_loadstring(L, code) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int loop = lua_gettop(L);
    int peakKilobytes = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            lua_pushvalue(L, loop);
            if (LuaInterface::protectedCall(L, 0, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
            peakKilobytes = std::max(peakKilobytes, lua_gc(L, LUA_GCCOUNT, 0));
        }
    }
    lua_settop(L, loop - 1);
    state.SetItemsProcessed(state.iterations() * calls * runs);
    // The most memory the state held after a run of the loop.
    state.counters["peak MB"] = peakKilobytes / 1024.0;
}

const char* const kCheckLoop = "local check = bench.check for i = 1, 1000 do check(i, 'a') end";

void LuaCFunctionCall_ours(benchmark::State& state)
{
    BenchState lua;
    LuaInterface::registerFunction<checkedFunction>("bench.check");
    runLoop(state, lua.L(), kCheckLoop);
    state.counters["limit"] = 1.8;
}

void LuaCFunctionCall_ref(benchmark::State& state)
{
    BenchState lua;
    run(state, lua.L(), "bench = {}; function bench.check(n, s) end");
    runLoop(state, lua.L(), kCheckLoop);
}

// A script-heavy loop: cheap engine calls, each making a small table, with a small heap or about 50 MB
// of live data, on the engine's state against the same loop on a state without the boundary's levels,
// and the same once the game has made a finalizer (a proxy). An iteration runs the loop of a hundred
// thousand calls `runs` times, a fixed amount of work of a few seconds, so that the live pairs span many
// 50 MB collection cycles (they vary from run to run in shorter runs). Fixed work, not a minimum time:
// Google Benchmark appends "/min_time:..." to the name of a benchmark given one, and a pair's names must
// end in /ours and /ref.
void garbageLoop(benchmark::State& state, bool engines, bool live, bool finalizers)
{
    BenchState lua(engines);
    LuaInterface::registerFunction<checkedFunction>("bench.check");
    if (live)
        run(state, lua.L(), "live = {} for i = 1, 400000 do live[i] = {i, i, i, i} end");
    if (finalizers)
        run(state, lua.L(), "proxy = newproxy(true) getmetatable(proxy).__gc = function() end");
    run(state, lua.L(), "collectgarbage()");
    runLoop(state, lua.L(), "local check = bench.check for i = 1, 100000 do local t = {i, 'a'} check(i, 'a') end",
            100000, live ? 75 : 200);
    if (engines)
        state.counters["limit"] = 1.1;
}

BENCHMARK(LuaHookCall_ours)->Name("LuaHookCall/ours");
BENCHMARK(LuaHookCall_ref)->Name("LuaHookCall/ref");
BENCHMARK(TextEventStatement_ours)->Name("TextEventStatement/ours");
BENCHMARK(TextEventStatement_ref)->Name("TextEventStatement/ref");
BENCHMARK(FunctionEventDispatch_ours)->Name("FunctionEventDispatch/ours");
BENCHMARK(FunctionEventDispatch_ref)->Name("FunctionEventDispatch/ref");
BENCHMARK(LuaCFunctionCall_ours)->Name("LuaCFunctionCall/ours");
BENCHMARK(LuaCFunctionCall_ref)->Name("LuaCFunctionCall/ref");
BENCHMARK_CAPTURE(garbageLoop, small_ours, true, false, false)->Name("LuaGarbageLoop/small/ours");
BENCHMARK_CAPTURE(garbageLoop, small_ref, false, false, false)->Name("LuaGarbageLoop/small/ref");
BENCHMARK_CAPTURE(garbageLoop, live_ours, true, true, false)->Name("LuaGarbageLoop/live/ours");
BENCHMARK_CAPTURE(garbageLoop, live_ref, false, true, false)->Name("LuaGarbageLoop/live/ref");
BENCHMARK_CAPTURE(garbageLoop, finalizers_small_ours, true, false, true)->Name("LuaGarbageLoopWithFinalizers/small/ours");
BENCHMARK_CAPTURE(garbageLoop, finalizers_small_ref, false, false, true)->Name("LuaGarbageLoopWithFinalizers/small/ref");
BENCHMARK_CAPTURE(garbageLoop, finalizers_live_ours, true, true, true)->Name("LuaGarbageLoopWithFinalizers/live/ours");
BENCHMARK_CAPTURE(garbageLoop, finalizers_live_ref, false, true, true)->Name("LuaGarbageLoopWithFinalizers/live/ref");

} // namespace luabench
} // namespace
