#pragma once
// The one Lua interpreter of the engine as every layer uses it: the state, running Lua text and the
// game's script files, the literal writer for text that goes into generated code, the raw look-ups of
// the game's hooks, and a value's printable form. The script namespaces' bindings (registration,
// argument checks, conversions, object references) are in vorn/lua/LuaInterface.h.
//
// Lua is built as C++, so a Lua error unwinds C++ frames; the functions here report a failure of the
// code they run as a _LuaError.
//
// What engine code that runs the game's Lua must hold to across the call is written once, in
// vorn/core/LuaHook.h.

#include <exception>
#include <type_traits>

#include <lua.h>

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <vorn/core/LuaError.h>

namespace tarvoui {
class BaseObject;
}

namespace vorn {

// The interpreter state; null before initLua and after destroyLua.
lua_State*& luaState();

// Closes the interpreter when it exists.
void destroyLua();
// "Lua 5.1.5".
ystr getLuaVersion();

namespace LuaInterface {

// ---- running Lua text ----

// A statement the engine runs again and again (a hook call of every frame) kept compiled: `code` is
// its text with "..." where the arguments go, compiled once per interpreter (by that text and the
// chunk name) and called with `arguments`. The statement given with it (the same one with the
// arguments written in) is still the one its failures name.
struct KeptStatement {
    // One argument's value, as the written statement's Lua text reads.
    struct Argument {
        enum Kind { Number, String, Boolean } kind = Number;
        double number = 0.0;
        ystr text;
        bool flag = false;
    };
    ystr code;
    yarray<Argument> arguments;
};

// The level the code running on the interpreter is at (tarvolua/state.h): each call of game code that
// execute, executeWithResults and protectedCall make, and each registered function's body, is one
// deeper than the code it runs in; 0 outside them all. Game code can so tell the call it was given from
// anything the engine reached from inside it (a hook, handler or listener an engine function runs, a
// metamethod or a finalizer), which is deeper.
int callLevel();
// lua_pcall of game code as one of the engine's calls (tarvolua::GameCall): one level deeper. Every call
// of game code other than execute's goes through it.
int protectedCall(lua_State* L, int arguments, int results, int handler);

// The engine's own Lua work, run protected: work(L) (returning how many values it leaves) runs in a C
// function's frame of its own, with the `arguments` values taken off the top of the stack at 1 and
// after, and the `results` values it leaves (LUA_MULTRET: all) put on the stack. Engine code outside a
// registered function's body does its Lua work through it: game code that runs where no call is written
// (a finalizer at an allocation, a metamethod) may raise there, and unprotected its error would end the
// program. Such an error answers false, with its text in `failure`, the arguments taken and nothing left;
// an exception the work throws passes on, the stack left the same way. The work is run by the engine's
// own runner, whatever the game did to the registry where it is kept, and only in the engine's own call
// of it: the game reaching the runner meanwhile (from a call hook, a coroutine, anything a hook calls)
// runs nothing and gets nothing. Work that the engine's call did not run is a failure too ("the engine's
// protected work did not run"). No level is added: the work is the engine's, not a call of game code.
template <class Work>
bool runProtected(lua_State* L, int arguments, int results, Work&& work, ystr& failure);
// Calls game code (a function the engine keeps, the message box's builder): pushTraceback's handler,
// then what `push` pushes (the function, then its arguments; it returns how many arguments) made ready
// through runProtected, then the function called through protectedCall from the caller's own frame, so
// the game's traceback ends with the function. When game code raised while the pushes were made (a
// finalizer of the game's), its error is logged as the game's and the pushes are made once more
// (takeStep). The function is called only when the stack holds the handler, the function and the
// arguments counted; anything else is a failure. On success the call's `results` values (LUA_MULTRET:
// all) are left on the stack where the handler was; false, with the error's text in `failure`, when the
// pushes or the call raised, the stack left as found.
template <class Push>
bool callGameFunction(lua_State* L, Push&& push, int results, ystr& failure);
// Calls the function the registry keeps under the reference `function`, with the values kept under
// `arguments`, in order, as callGameFunction calls: its pushes allocate nothing, so no game code runs
// before the function. More arguments than the Lua stack takes fail the same way.
bool callKeptFunction(lua_State* L, int function, const yarray<int>& arguments, ystr& failure);

// Runs `code` in `environment` (empty: the globals; "name" or "table.field": that table) under
// debug.traceback. Throws _LuaError on any failure; the stack is left as found. Returns 0. With a kept
// statement, that statement's function runs in place of `code` compiled anew. Game code that raises while
// the statement is made ready (a finalizer of the game's at an allocation of the compiling, the
// environment's look-up or the arguments) does not take the statement with it: its error is logged as the
// game's and the statement made ready once more; only a second such error fails the statement.
int execute(lua_State* L, const ystr& code, const ystr& environment, const ystr& chunkName,
            const KeptStatement* kept = nullptr);
// The same on the global state, with the returned values as text (valueToString) in `results`. Game
// code that raises while they are read (a value's __tostring, a finalizer) is logged as the game's
// error and the values read once more: a statement that ran is not reported as failed for it.
void executeWithResults(const ystr& code, const ystr& environment, yarray<ystr>& results, const ystr& chunkName,
                        const KeptStatement* kept = nullptr);
// Compiles `code` (or takes the kept statement's function) and leaves the chunk on the stack, its
// environment set. Throws _LuaError on a syntax error, a memory error or an environment that cannot be
// found (nothing left on the stack then).
void loadChunk(lua_State* L, const ystr& code, const ystr& environment, const ystr& chunkName,
               const KeptStatement* kept = nullptr);
// The name a failure of the code is reported under: chunkName, or an excerpt of the code.
ystr makeChunkName(const ystr& chunkName, const ystr& code);
// Pushes the message handler and returns its index, or 0 (nothing pushed) when the game replaced debug
// or its traceback by something else than a function (errors then carry no traceback). The handler runs
// the debug.traceback found now; when that gives no text (it raises or returns something else), Lua's
// own traceback kept by keepLuaTraceback. The handler is made once for each traceback function and kept,
// so the push allocates nothing (no game code runs there) but when the game's traceback changed.
int pushTraceback(lua_State* L);
// Keeps Lua's own debug.traceback for the message handler; called once the debug library is open.
void keepLuaTraceback(lua_State* L);
// Where the running C function was called from, as a Lua error begins ("<chunk>:<line>: ", "" for a
// call from C), then on a new line the Lua traceback of the call ("stack traceback:" ...), when
// debug.traceback is there. The stack is left as it was.
ystr callerTraceback(lua_State* L);
// The value on top of the stack as an error text (it stays on the stack).
ystr getErrorMessage(lua_State* L);

// A complete Lua string literal, quotes included, that reads back as exactly `text`'s bytes. Every
// outside text that goes into generated Lua code goes through this.
ystr stringLiteral(const ystr& text);
// A Lua expression for the hook `name` of `table` (a Lua expression such as "ui" or "getfenv(1)", the
// running chunk's environment) read raw: the table's own field, else the global of that name, where
// the engine's scene tables and ui fall back. No metamethod runs, so a game whose globals raise on
// unknown names (a strict-globals guard) does not see the engine look for hooks it does not define.
ystr rawHookLookup(const ystr& table, const ystr& name);

// ---- raw reads ----
// How engine code reads the game's tables (the globals, a namespace such as object, a table handed to
// a function): raw, so that no metamethod, which is game code, runs inside the engine's own code.

// Replaces the table on top of the stack by its field `key` read raw, or, when it has none, by that of
// the table its metatable's __index holds, and so on (a namespace that falls back to another, as ui to
// the globals; a table handed in whose defaults come from setmetatable(t, {__index = defaults})); nil
// when none has it, when __index is a function (never called), or when the top is not a table.
void replaceByRawField(lua_State* L, const ystr& key);
// The same with the key at `keyIndex` of the stack (any value but nil), which pushes no string.
void replaceByRawKey(lua_State* L, int keyIndex);
// Pushes the global of that name read as replaceByRawField reads.
void pushRawGlobal(lua_State* L, const ystr& name);
// table[key] := the value on top of the stack (popped), for the table at `index`, set raw.
void setRawField(lua_State* L, int index, const ystr& key);

// ---- script files ----

// The whole text of a script resource; throws yktypes::exception when it does not exist.
ystr readFile(const ystr& path);
// Runs every ".lua" file of the folder tree (folder ends in "/") in sorted order. A failing script
// is logged and shown in a terminating "Scripting Error!" box.
void loadFolder(const ystr& folder, const ystr& environment);

// ---- hooks ----

// On the global state: the global of exactly this name (never read as a path or as code) is a
// function. Read raw, so a guarding metatable on the globals table cannot raise here. The look-ups here
// run protected (runProtected): a finalizer of the game's that raises at one of their allocations makes
// them find nothing, its error logged as a scripting warning.
bool isGlobalFunction(const ystr& name);
// On the global state: the hook at the dotted path ("ui.OnSceneChanged") is a function / is not nil.
// Each step is read raw, a missing field then raw in the table its metatable's __index holds (as ui
// falls back to the globals); no metamethod runs, so a guarding metatable cannot raise here, and a
// step reached through something other than a table ends the look-up with nil.
bool isHookFunction(const ystr& path);
bool hookExists(const ystr& path);

// ---- dotted global paths ----

// Pushes the value reached after each part of the path and returns how many (the last is the path's
// value); the caller pops them. Throws yktypes::exception when a part is reached through a value that
// is not a table, or when a metamethod raises during the look-up (nothing is left pushed then).
int pushSymbol(lua_State* L, const ystr& path);
// On the global state: the path's value is not nil / is a function. A metamethod, or a finalizer,
// raising during the look-up answers false and is logged as a scripting warning.
bool symbolExists(const ystr& path);
bool isFunction(const ystr& path);
bool isTable(lua_State* L, const ystr& path);
// On the global state: the path's string or number value as text; anything else throws.
ystr getGlobalString(const ystr& path);
ystr fetchGlobalString(const ystr& path);

// ---- registration ----

// Stores the value on top of the stack (popped) under a plain or dotted script name ("util.rand");
// missing tables on the way are created, existing ones extended. Throws _LuaError when that fails.
void registerValue(lua_State* L, const ystr& name);
// Registers fn under a plain or dotted script name, as registerValue: as a registered function's body,
// under the guard (tarvolua::pushGuarded); fn itself is not guarded.
void registerFunction(lua_CFunction fn, const ystr& name);
// Registers the function `push` pushes (tarvolua::pushGuarded<F>), as registerFunction does.
void registerPushed(void (*push)(lua_State*), const ystr& name);

// ---- values ----

// A printable form of any value; the stack is left as found. A userdata's __tostring (also one inside a
// table) is game code, called as protectedCall calls it: a caller holds nothing across it
// (vorn/core/LuaHook.h, rule 1). A table's entries are all taken before the first is turned into text,
// so a __tostring that changes the table does not disturb the walk.
ystr valueToString(lua_State* L, int index);
// A number as a value that is stored as text (a state variable's): whatever the process locale, with
// the fewest digits that read back as the same double. A whole number up to 2^53 in magnitude is
// written as its digits ("100000001"), any other from 0.0001 up in fixed notation ("0.5",
// "123456.789"), the others with an exponent ("1e-05", "1e+20"). Infinities and NaN are "inf", "-inf",
// "nan" and "-nan", which readStoredNumber does not read as numbers.
ystr storedNumberText(double value);
// Whether a stored text is a number, and the double it reads as (whatever the process locale): an
// optional "-", digits with at most one ".", then an optional exponent ("e" or "E", an optional sign and
// digits) after at least one digit. A sign or point without digits ("-", ".") reads as 0; a number
// beyond a double's range as an infinity or a zero.
bool readStoredNumber(const ystr& text, double& value);
// Pushes the text, every byte; returns 1.
int pushString(lua_State* L, const ystr& text);
// Pushes a new reference to the object (nil for null): a table {__name = full name} with the global
// __object__metatable (read raw) as its metatable when that is a table. Returns 1.
int pushObject(lua_State* L, tarvoui::BaseObject* object);
// Pushes a new reference to the object of that full name, as pushObject does. Returns 1.
int pushReference(lua_State* L, const ystr& fullName);

namespace detail {

// The absolute form of a stack index; pseudo-indices stay as they are.
int absoluteIndex(lua_State* L, int index);

// The text of the string or number at index, without converting the value in place; a number is
// written as lua_tostring writes it, without allocating (so no finalizer runs here).
ystr copyText(lua_State* L, int index);

// Replaces the table on top of the stack by its field `key`, metamethods included, run protected.
// A metamethod that raises gives false, its text in `failure` and nil in place of the table.
bool getFieldProtected(lua_State* L, const ystr& key, ystr& failure);

// loadChunk's compiling: luaL_loadbuffer of the code, or the kept statement's function, compiled on its
// first run and kept in the registry (by chunk name and text). 0 with the function pushed, else Lua's
// status with its message pushed. A kept function starts every run in the globals, as a fresh chunk
// does; loadChunk then gives it its environment.
int loadStatement(lua_State* L, const ystr& code, const ystr& chunkName, const KeptStatement* kept);
// Pushes the kept statement's arguments and returns their count; none without one.
int pushArguments(lua_State* L, const KeptStatement* kept);

// runProtected's work without its type, and where the engine's own call of the runner runs it: that
// state, and the index Lua gives the runner's frame there (lua_Debug::i_ci).
struct ProtectedWork {
    int (*run)(void* work, lua_State* L);
    void* work;
    std::exception_ptr exception;
    bool ran = false;
    lua_State* state = nullptr;
    int frame = 0;
};
bool runProtectedWork(lua_State* L, int arguments, int results, ProtectedWork& work, ystr& failure);
// The failure of the engine's work that its own call did not run, or whose values are not where the
// engine counted them.
extern const char* const kWorkDidNotRun;

// Logs the error of game code that raised while the engine made its own step ready (a finalizer of the
// game's at one of its allocations), as the game's error; the engine then takes its step again.
void logGameError(const char* step, const ystr& failure);

// One of the engine's own steps that game code may interrupt (a finalizer of the game's raising at one of
// its allocations): `attempt` (true when the step is taken; false with the game's error in `failure`, or
// none when nothing raised) is tried, and when it fails the error is logged as the game's (logGameError,
// naming `step`) and it is tried once more. False when that fails too, `failure` holding its error: the
// caller then fails as it would without the retry.
template <class Attempt>
bool takeStep(const char* step, ystr& failure, Attempt&& attempt)
{
    for (int tries = 0; tries < 2; ++tries) {
        failure.clear();
        if (attempt())
            return true;
        if (tries == 0 && !failure.empty())
            logGameError(step, failure);
    }
    return false;
}

} // namespace detail

template <class Work>
bool runProtected(lua_State* L, int arguments, int results, Work&& work, ystr& failure)
{
    using Type = std::remove_reference_t<Work>;
    detail::ProtectedWork call{[](void* typed, lua_State* state) { return (*static_cast<Type*>(typed))(state); },
                               const_cast<void*>(static_cast<const void*>(&work)), nullptr};
    return detail::runProtectedWork(L, arguments, results, call, failure);
}

template <class Push>
bool callGameFunction(lua_State* L, Push&& push, int results, ystr& failure)
{
    const int top = lua_gettop(L);
    const int handler = pushTraceback(L);
    const int base = lua_gettop(L);
    int arguments = 0;
    bool ready = false;
    try {
        ready = detail::takeStep("making a call of game code ready", failure, [&] {
            arguments = -1;
            return runProtected(
                L, 0, LUA_MULTRET,
                [&](lua_State* L) {
                    arguments = push(L);
                    return lua_gettop(L);
                },
                failure);
        });
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    if (ready && (arguments < 0 || lua_gettop(L) != base + 1 + arguments)) {
        failure = detail::kWorkDidNotRun;
        ready = false;
    }
    if (!ready) {
        lua_settop(L, top);
        return false;
    }
    if (protectedCall(L, arguments, results, handler) != 0) {
        failure = getErrorMessage(L);
        lua_settop(L, top);
        return false;
    }
    if (handler)
        lua_remove(L, handler);
    return true;
}

} // namespace LuaInterface

} // namespace vorn
