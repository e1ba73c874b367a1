#pragma once
// Calls of the game's hooks: the functions such as ui.OnSceneChanged that the engine calls when they
// exist. Every hook statement is built here, "<hook>(<arguments>)", each argument written as Lua, so
// that no outside text reaches the interpreter unescaped and the hook is named once per call.
//
// The statement is also the context the error screen shows for a failing hook, so its text stays
// as the game has always seen it, spacing included (see spaced).
//
// Engine code that calls the game's Lua (a scene's or an object's hook, a handler, the inventory
// pane's hooks, a dialog's or a message box's callback, the cursor's and the loading screen's hooks, a
// variable's listener that reaches a script) hands the game a script that may destroy any object,
// switch or reset the scene, add or remove items, or raise. The rules of such code:
//
//  1. Hold or re-check. It holds nothing half-built across the call (an object made but not yet
//     attached, a list half rebuilt, a value not yet stored), or it re-checks after the call what it
//     goes on using: an object through its watch (tarvoui/watch.h), a scene through its hold
//     (Scene::Hold), the active scene by reading it again. Or the call is the last thing it does.
//  2. A stop leaves the work to what replaced it. A re-check that stops does so only where something
//     truly took that work's place (a switch, a load the engine began since, its scene released), and
//     that finishes it: a switch, a load or a save is always finished by someone. A game's call that
//     only looks like the engine's step replaces nothing (its own loading screen shown over the
//     engine's load leaves that load to the engine).
//  3. Only the interpreter's call functions. Game code is called through execute, executeWithResults
//     or protectedCall (vorn/core/LuaInterpreter.h), never a bare lua_call or lua_pcall. Each is one
//     level deeper (LuaInterface::callLevel). scene.switch and scene.reset queue their request, and
//     the functions that carry out the queued commands (scene._queued_switchScene,
//     scene._queued_reset) act at once only for the statement the session's queue runs, called by
//     that statement's own code: inside a further call they queue themselves, however the game wraps
//     them, and the statement has its turn again when the call returns.
//  4. Game code also runs where no call is written (tarvolua/state.h), and each such place is a call
//     under rule 1. A finalizer of the game's runs at any allocation of Lua's: a string pushed, a table
//     made, a number turned into text (lua_tostring, luaL_checkstring), an error message built. So a
//     body converts its arguments first, looks the engine's object up last and pushes its results
//     after its last use of it, or re-checks through the watch after the allocation; a cache kept in Lua
//     re-checks after its insert (the objects found by name are kept in C++, which allocates nothing in
//     Lua, and need none); an error message naming an object is built after the last use of it. The same
//     holds for engine code outside the bodies that uses the Lua API while it holds an engine pointer or
//     a half-built state (the arguments pushed before a hook's call, the results read after it). Such
//     code does its Lua work through LuaInterface::runProtected: outside every protected call, the
//     error of a finalizer raised at an allocation would end the program. Pushes that allocate nothing
//     (lua_rawgeti of a kept reference, pushTraceback's kept handler) need no protection, and code on a
//     path run again and again keeps to them. Where a finalizer raises while the engine makes its own
//     step ready (a statement, a look-up, a call's pushes, the reading of results), the error is logged
//     as the game's and the step made ready once more: the engine's step is not dropped for it.
//     Every function the registrar makes (the tables, registerFunction, a class's constructor) is a
//     body, one level deeper than its caller, so whatever game code it reaches (a finalizer, a
//     metamethod, an error handler such as xpcall's) never has the queue's turn. What the body reads of
//     the game's tables it reads raw (LuaInterface::replaceByRawField, lua_rawget), following __index
//     tables as Lua does but never calling an __index function, so no metamethod runs there; a function
//     of the game's it means to call (a replaced object.getProperty) is a call under rules 1 and 3. A
//     value turned into text (LuaInterface::valueToString) may run a userdata's __tostring: it is a
//     call under rule 1.

#include <initializer_list>

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <vorn/core/LuaInterpreter.h>

namespace vorn {

namespace LuaInterface {

// A Lua expression for a number the engine writes into generated Lua: "%f" for a finite number, as
// hooks have always seen it, and (0/0), (1/0) or (-1/0) for the others, which "%f" would write as
// "nan" or "inf", names that read as nil.
ystr numberLiteral(double value);
// The same for a number that must arrive as the very double: numberLiteral when its six decimals read
// back as it, storedNumberText otherwise (a whole number beyond 2^53, or a smaller number with more
// digits, such as 1e308, 1e-7 or 1/3).
ystr exactNumberLiteral(double value);

// One argument of a hook statement, written as Lua.
struct HookArgument {
    HookArgument(const ystr& value);   // a string literal (stringLiteral)
    HookArgument(const char* value);   // a string literal
    HookArgument(int value);           // "%d"
    HookArgument(float value);         // numberLiteral
    HookArgument(double value);        // exactNumberLiteral
    HookArgument(bool value);          // true or false

    ystr lua;
    // Follows the argument before it with ", " instead of ",".
    bool spaced = false;
    // The value `lua` reads as, passed to the kept statement (a float: what its six decimals read
    // as, its sign included, or the number that is not finite; a double: itself); code (luaCode,
    // objectLookup) has none.
    KeptStatement::Argument value;
    bool hasValue = true;
};

// Lua code passed as it stands, such as a table constructor.
HookArgument luaCode(const ystr& code);
// The object of that full name, looked up when the statement runs: object.getObject("<name>").
HookArgument objectLookup(const ystr& fullName);
// The argument after ", ": the spacing a few hooks' statements have always had.
HookArgument spaced(HookArgument argument);

// "<hook>(<arguments>)".
ystr hookStatement(const char* hook, std::initializer_list<HookArgument> arguments = {});

// A hook's statement, "<prefix><hook>(<arguments>)", and, when every argument has a value, the same
// kept compiled as "<prefix><hook>(...)" with the values.
struct HookCall {
    ystr statement;
    KeptStatement kept;
    bool keepable = false;
    // The kept statement for execute, or null when the statement must be compiled as written.
    const KeptStatement* keptStatement() const { return keepable ? &kept : nullptr; }
};
HookCall hookCall(const char* hook, std::initializer_list<HookArgument> arguments = {}, const ystr& prefix = ystr());

// Runs the hook's statement (kept compiled, see hookCall) in the global environment when the hook
// exists (an interpreter runs and the name reads raw as a Lua function); false without running
// anything when it does not. A failure throws _LuaError. With results: "return <statement>", the
// returned values as text.
bool runHook(const char* hook, std::initializer_list<HookArgument> arguments);
bool runHookWithResults(const char* hook, yarray<ystr>& results, std::initializer_list<HookArgument> arguments);

template <class... Args>
bool callHook(const char* hook, const Args&... arguments)
{
    return runHook(hook, {HookArgument(arguments)...});
}

template <class... Args>
bool callHookWithResults(const char* hook, yarray<ystr>& results, const Args&... arguments)
{
    return runHookWithResults(hook, results, {HookArgument(arguments)...});
}

} // namespace LuaInterface

} // namespace vorn
