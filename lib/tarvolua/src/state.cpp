#include "tarvolua/state.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lauxlib.h>

namespace tarvolua {

// What a state made by newState keeps of the boundary (its allocator's data): the levels, and the hold.
struct Gate : detail::Levels {
    // The game stopped the collector (collectgarbage "stop") and has not restarted it.
    bool gameStopped = false;
    // The collector is held for engine code; the hold ends where game code runs next.
    bool held = false;
    // Bytes Lua has in use; those allocated while held, not yet collected for.
    size_t inUse = 0;
    size_t debt = 0;
    // Lua's pause between cycles, in percent (collectgarbage "setpause"), and the bytes in use at which
    // the pause after the last cycle seen to end runs out (0 when none was seen to end).
    int pause = 200;
    size_t pauseUntil = 0;
    // While held: the thread where game code went on last. It runs, or resumed the one that runs, so
    // it lives as long as the hold (no collection frees it meanwhile).
    lua_State* lookThread = nullptr;
    // The debug library's hook, which calls the game's hook functions.
    lua_Hook gameHook = nullptr;
};

namespace {

// The registry key of the hook functions the game set, by thread (as debug.gethook gives them).
const char kGameHooksKey = 0;

// What Lua allocates between two steps of its collector (its GCSTEPSIZE).
const size_t kStepBytes = 1024;

// Whether Lua's collector would have run by now had it not been held: it steps once a kilobyte has been
// allocated, but not during the pause after a cycle.
bool holdDue(const Gate& gate)
{
    return gate.pauseUntil ? gate.inUse >= gate.pauseUntil : gate.debt >= kStepBytes;
}

// A cycle ended: Lua pauses until the bytes in use grow by its pause.
void cycleEnded(Gate& gate)
{
    gate.pauseUntil = std::max<size_t>(1, gate.inUse / 100 * static_cast<size_t>(std::max(gate.pause, 0)));
}

// Ends the hold where it is due, at an instruction of game code: the collector steps for what was
// allocated while held and runs at Lua's pace again. A hold not yet due goes on (its debt forgotten
// during a pause, when Lua does no work either).
void endHold(lua_State* L, Gate& gate)
{
    if (!gate.held)
        return;
    if (gate.gameStopped) {
        gate.held = false;
        gate.lookThread = nullptr;
        gate.debt = 0;
        return;
    }
    if (!holdDue(gate)) {
        if (gate.pauseUntil)
            gate.debt = 0;
        return;
    }
    gate.held = false;
    gate.lookThread = nullptr;
    gate.pauseUntil = 0;
    const size_t kilobytes = std::clamp<size_t>(gate.debt >> 10, 1, INT_MAX);
    gate.debt = 0;
    if (lua_gc(L, LUA_GCSTEP, static_cast<int>(kilobytes)) == 1)
        cycleEnded(gate);
}

int panic(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
    return 0;
}

Gate* gateOf(lua_State* L)
{
    detail::Levels* levels = detail::levelsOf(L);
    return levels ? static_cast<Gate*>(levels) : nullptr;
}

// The boundary's hook, of one instruction: the hold ends at the first instruction of game code on this
// thread once it is due (the allocator sets the hook when it becomes due while game code runs). Lua
// runs no hook while a finalizer runs, so one that called the engine ends the hold only once it is
// over, as Lua holds its collector for it, and not inside it, where the next finalizer would run
// inside this one.
void endHoldHook(lua_State* L, lua_Debug*)
{
    Gate* gate = gateOf(L);
    if (gate && gate->held && !gate->gameRuns)
        return;
    lua_sethook(L, nullptr, 0, 0);
    if (gate)
        endHold(L, *gate);
}

// The hook of a thread where the game set its own: ends the hold at the first event the game asked
// for, then passes the event on to the game's hook.
void gameHookEvent(lua_State* L, lua_Debug* event)
{
    Gate* gate = gateOf(L);
    if (!gate)
        return;
    if (gate->held && gate->gameRuns)
        endHold(L, *gate);
    if (gate->gameHook)
        gate->gameHook(L, event);
}

// Game code is about to run on thread L while the collector is held: the hold ends at its first
// instruction where it is due, through this thread's hook (the boundary's, or the game's through
// gameHookEvent), else at the first one after it becomes due. A hook of another library's is left
// alone: the hold then ends where game code next runs on another thread.
void endHoldInGameCode(lua_State* L, Gate& gate)
{
    if (!gate.held)
        return;
    gate.lookThread = L;
    if (holdDue(gate) && !lua_gethook(L))
        lua_sethook(L, &endHoldHook, LUA_MASKCOUNT, 1);
}

// Game code runs from now on, or engine code: the collector follows.
void setGameRuns(lua_State* L, Gate& gate, bool runs)
{
    if (gate.gameRuns == runs)
        return;
    gate.gameRuns = runs;
    if (runs) {
        endHoldInGameCode(L, gate);
    } else if (gate.finalizers && !gate.gameStopped) {
        // Stopped again whatever restarted it meanwhile (a collection the game asked for, the end of a
        // finalizer).
        lua_gc(L, LUA_GCSTOP, 0);
        gate.held = true;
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

// The thread a debug function is given (its first argument, or the caller's).
lua_State* threadArgument(lua_State* L)
{
    return lua_type(L, 1) == LUA_TTHREAD ? lua_tothread(L, 1) : L;
}

// Pushes the table of the hook functions the game set, made on first use.
void pushGameHooks(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kGameHooksKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kGameHooksKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// debug.sethook as the game calls it: Lua's own, then the game's hook called through gameHookEvent with
// the same events (set at once, as Lua sets its own, so a count keeps its phase); a thread left
// without a hook while the collector is held gets the boundary's.
int setHook(lua_State* L)
{
    lua_State* thread = threadArgument(L);
    const int functionIndex = lua_type(L, 1) == LUA_TTHREAD ? 2 : 1;
    const int given = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= given; ++i)
        lua_pushvalue(L, i);
    lua_call(L, given, 0);
    Gate* gate = gateOf(L);
    if (!gate)
        return 0;
    pushGameHooks(L);
    lua_pushlightuserdata(L, thread);
    if (functionIndex <= given)
        lua_pushvalue(L, functionIndex);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    const lua_Hook hook = lua_gethook(thread);
    if (hook && hook != &gameHookEvent && hook != &endHoldHook) {
        gate->gameHook = hook;
        lua_sethook(thread, &gameHookEvent, lua_gethookmask(thread), lua_gethookcount(thread));
    } else if (!hook) {
        endHoldInGameCode(thread, *gate);
    }
    return 0;
}

// debug.gethook as the game calls it: what Lua's own would give without the boundary's hook.
int getHook(lua_State* L)
{
    lua_State* thread = threadArgument(L);
    const lua_Hook hook = lua_gethook(thread);
    if (hook != &gameHookEvent && hook != &endHoldHook)
        return callWrapped(L);
    pushGameHooks(L);
    lua_pushlightuserdata(L, thread);
    lua_rawget(L, -2);
    const int mask = hook == &gameHookEvent ? lua_gethookmask(thread) : 0;
    char events[4] = {};
    int length = 0;
    if (mask & LUA_MASKCALL)
        events[length++] = 'c';
    if (mask & LUA_MASKRET)
        events[length++] = 'r';
    if (mask & LUA_MASKLINE)
        events[length++] = 'l';
    lua_pushstring(L, events);
    lua_pushinteger(L, hook == &gameHookEvent ? lua_gethookcount(thread) : 0);
    return 3;
}

// pcall, xpcall and coroutine.resume as the game calls them: Lua's own. An error that an engine function
// raised may have ended the thread it ran on (a coroutine) before the hold it left could end there: it
// ends at the next instruction of the code that caught the error.
int catchError(lua_State* L)
{
    const int results = callWrapped(L);
    if (Gate* gate = gateOf(L); gate && gate->gameRuns)
        endHoldInGameCode(L, *gate);
    return results;
}

// coroutine.resume as the game calls it: as catchError, the coroutine being where game code goes on
// while it runs.
int resumeCoroutine(lua_State* L)
{
    Gate* gate = gateOf(L);
    if (gate && gate->held && lua_type(L, 1) == LUA_TTHREAD)
        gate->lookThread = lua_tothread(L, 1);
    return catchError(L);
}

// newproxy and debug.getregistry, which hand the game what makes a finalizer: Lua's own, the collector
// held in engine code from now on.
int reachFinalizers(lua_State* L)
{
    if (Gate* gate = gateOf(L))
        gate->finalizers = true;
    return callWrapped(L);
}

// debug.setmetatable: Lua's own; a userdata given a metatable holds the collector in engine code from
// now on.
int setMetatable(lua_State* L)
{
    if (Gate* gate = gateOf(L); gate && lua_type(L, 1) == LUA_TUSERDATA)
        gate->finalizers = true;
    return callWrapped(L);
}

// getmetatable and debug.getmetatable: Lua's own; a userdata's own metatable handed to the game holds
// the collector in engine code from now on.
int getMetatable(lua_State* L)
{
    Gate* gate = gateOf(L);
    if (!gate || gate->finalizers || lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1))
        return callWrapped(L);
    const int metatable = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    if (lua_rawequal(L, -1, metatable))
        gate->finalizers = true;
    return 1;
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
    const char* given = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "collect";
    const bool stop = std::strcmp(given, "stop") == 0;
    const bool restart = std::strcmp(given, "restart") == 0;
    const bool collect = std::strcmp(given, "collect") == 0;
    const bool step = std::strcmp(given, "step") == 0;
    const bool setPause = std::strcmp(given, "setpause") == 0;
    const int pause = setPause && lua_isnumber(L, 2) ? static_cast<int>(lua_tointeger(L, 2)) : 0;
    const int results = callWrapped(L);
    if (Gate* gate = gateOf(L)) {
        if (setPause)
            gate->pause = pause;
        // A collection that finished a cycle leaves Lua in its pause.
        if (collect || (step && results >= 1 && lua_toboolean(L, 1)))
            cycleEnded(*gate);
        if (stop) {
            gate->gameStopped = true;
            gate->held = false;
            gate->lookThread = nullptr;
        } else if (restart) {
            gate->gameStopped = false;
        }
        if (gate->gameStopped)
            lua_gc(L, LUA_GCSTOP, 0);
    }
    return results;
}

} // namespace

namespace detail {

// Lua's memory, as luaL_newstate's; what is allocated while the collector is held is counted in the
// gate (the allocator's data).
void* allocate(void* data, void* block, size_t oldSize, size_t size)
{
    Gate& gate = *static_cast<Gate*>(static_cast<Levels*>(data));
    if (size == 0) {
        std::free(block);
        gate.inUse -= std::min(oldSize, gate.inUse);
        return nullptr;
    }
    void* moved = std::realloc(block, size);
    if (!moved)
        return nullptr;
    const bool due = gate.held && holdDue(gate);
    gate.inUse = gate.inUse - std::min(oldSize, gate.inUse) + size;
    if (gate.held && size > oldSize) {
        gate.debt += size - oldSize;
        // Due from now on while game code runs: its next instruction ends the hold.
        if (!due && gate.gameRuns && gate.lookThread && holdDue(gate) && !lua_gethook(gate.lookThread))
            lua_sethook(gate.lookThread, &endHoldHook, LUA_MASKCOUNT, 1);
    }
    return moved;
}

void switchCode(lua_State* L, Levels& levels, bool gameRuns)
{
    setGameRuns(L, static_cast<Gate&>(levels), gameRuns);
}

} // namespace detail

lua_State* newState()
{
    Gate* gate = new Gate;
    lua_State* L = lua_newstate(&detail::allocate, static_cast<detail::Levels*>(gate));
    if (!L) {
        delete gate;
        return nullptr;
    }
    lua_atpanic(L, &panic);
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
    wrapFunction(L, LUA_GLOBALSINDEX, "newproxy", &reachFinalizers);
    wrapFunction(L, LUA_GLOBALSINDEX, "getmetatable", &getMetatable);
    wrapFunction(L, LUA_GLOBALSINDEX, "pcall", &catchError);
    wrapFunction(L, LUA_GLOBALSINDEX, "xpcall", &catchError);
    const struct {
        const char* library;
        const char* name;
        lua_CFunction wrapper;
    } wrapped[] = {
        {"debug", "sethook", &setHook},          {"debug", "gethook", &getHook},
        {"debug", "getmetatable", &getMetatable}, {"debug", "setmetatable", &setMetatable},
        {"debug", "getregistry", &reachFinalizers}, {"coroutine", "resume", &resumeCoroutine},
    };
    for (const auto& function : wrapped) {
        lua_pushstring(L, function.library);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_istable(L, -1))
            wrapFunction(L, lua_gettop(L), function.name, function.wrapper);
        lua_pop(L, 1);
    }
}

int level(lua_State* L)
{
    const Gate* gate = L ? gateOf(L) : nullptr;
    return gate ? gate->level : 0;
}

} // namespace tarvolua
