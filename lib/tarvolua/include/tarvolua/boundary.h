#pragma once
// The boundary between Lua and the libraries' C++: what every script function registered by the
// engine or by a library goes through.
//
// Lua is built as C++, so a Lua error unwinds C++ frames. No exception of ours ever leaves a function
// registered with Lua: each is registered from a table of Function entries (or through guarded), and
// runs under the guard, which turns a library exception into a Lua error carrying its message.

#include <cstddef>
#include <exception>
#include <type_traits>
#include <utility>

#include <lauxlib.h>
#include <lua.h>

#include <tarvolua/state.h>
#include <yktypes/exceptions.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class BaseObject;
class Dataset;
}

namespace tarvolua {

// ---- errors ----

// Raises a Lua error: the calling script line's position, then `message` taken literally.
[[noreturn]] void raiseError(lua_State* L, const ystr& message);

namespace detail {

// Where a guard keeps the message of the library exception it caught until it raises it, so that a
// guard whose body throws nothing makes no text. Taken at once, before anything else runs.
ystr& caughtMessage();
ystr takeCaughtMessage();

} // namespace detail

// Runs `body` (returning the number of results) and turns a library exception it throws into a Lua
// error: `prefix`, then the exception's message. The prefix is a text, or a function that returns it,
// called only on a failure. The exception is gone before the Lua error unwinds.
template <class Prefix, class Body>
int guard(lua_State* L, Prefix&& prefix, Body&& body)
{
    try {
        return std::forward<Body>(body)();
    } catch (const yktypes::exception& e) {
        detail::caughtMessage() = e.getMessage();
    } catch (const std::exception& e) {
        detail::caughtMessage() = e.what();
    }
    const ystr message = detail::takeCaughtMessage();
    if constexpr (std::is_invocable_v<Prefix&>)
        raiseError(L, ystr(prefix()) + message);
    else
        raiseError(L, ystr(prefix) + message);
}
// The same with the exception's message alone.
template <class Body>
int guard(lua_State* L, Body&& body)
{
    return guard(L, "", std::forward<Body>(body));
}

// Pushes `function` as Lua calls a single registered function (one outside the tables, a class's
// constructor): as a registered function's body (FunctionBody), under the guard.
void pushGuarded(lua_State* L, lua_CFunction function);

// A registrable C function running `F` under the guard, as a registered function's body (FunctionBody).
// For a function handed straight to Lua (lua_register); what the engine registers goes through the
// registrar, which guards it itself.
template <int (*F)(lua_State*)>
int guarded(lua_State* L)
{
    const FunctionBody body(L);
    return guard(L, [L] { return F(L); });
}

namespace detail {

// Pushes `call` (guarded<function>) as pushGuarded pushes its own.
void pushGuardedCall(lua_State* L, lua_CFunction function, lua_CFunction call);

} // namespace detail

// The same as pushGuarded(L, F) for a function known when compiled: its call runs F itself, without
// reading which function it runs.
template <int (*F)(lua_State*)>
void pushGuarded(lua_State* L)
{
    detail::pushGuardedCall(L, F, &guarded<F>);
}

// ---- argument letters and names ----
// One letter per argument position: s string, n number, b boolean, t table, o object (string or
// table), f function, ? anything; any other letter is written "?" and accepts only values no letter
// tests. Nil, userdata and threads pass every letter: the function's own conversion words those.
// Argument names are one text, "item, count": the names in order, separated by ", " (a comma inside
// brackets, braces or parentheses belongs to its name), each standing for the letter at its position.

// A call: the function's name, then the argument names (the words of the type letters when names is
// null), those at requiredCount and after in brackets: "name(string, [number])", "name(item, [count])".
ystr formatCallSignature(const char* functionName, const char* types, int requiredCount, const char* names = nullptr);
// On failure these raise a Lua error naming the call with the words of its type letters,
// "name(string, [number])", never with the names the reference gives; they never return then.
void checkCallArgs(lua_State* L, int count, const char* functionName, const char* types);
void checkCallArgsRange(lua_State* L, int min, int max, const char* functionName, const char* types);
void checkArgumentTypes(lua_State* L, const char* functionName, const char* types);

// ---- tables of script functions ----

// What the registrar checks before a function runs: the argument count (exactly min, or min to max;
// unchecked when min is negative), then the types' letters (unchecked when null). A failure is
// reported under checkName when it is set, else under the function's registered name, with the
// letters' words. The names are what the reference shows: one for each letter (for each argument
// counted, without letters). An unchecked function's names are shown as given: its optional ones in brackets, "..." for
// any number more ("code or function, delay s, ..."), "" when it reads none.
struct Arguments {
    int min = -1;
    int max = -1;
    bool exact = false;
    const char* types = nullptr;
    const char* names = nullptr;
    const char* checkName = nullptr;

    // The same rule, reported under another name than the registered one.
    constexpr Arguments reportedAs(const char* name) const { return {min, max, exact, types, names, name}; }
};

// No check: the function reads what it is given itself, the arguments `names` names.
constexpr Arguments anyArguments(const char* names)
{
    return {-1, -1, false, nullptr, names, nullptr};
}
// No check, and nothing read: further arguments are ignored.
constexpr Arguments noArguments()
{
    return anyArguments("");
}
// Exactly `count` arguments of those letters, named by `names`.
constexpr Arguments arguments(int count, const char* types, const char* names)
{
    return {count, count, true, types, names, nullptr};
}
// From `min` to `max` arguments of those letters, named by `names`.
constexpr Arguments argumentRange(int min, int max, const char* types, const char* names)
{
    return {min, max, false, types, names, nullptr};
}

// The call as the reference shows the rule: the signature above with the rule's names, its optional
// arguments (from min on) in brackets; an unchecked function's names as given.
ystr formatCallSignature(const char* functionName, const Arguments& rule);
// What is wrong with how the rule names its arguments, "" when nothing is: no names, an empty name,
// or not one name for each letter (for each argument counted, without letters).
ystr findNamingFault(const Arguments& rule);

// One script function: its registered name (a dotted path for the engine, the field name in a
// library's table), the C++ function, the check run before it and a line saying what it does.
struct Function {
    const char* name;
    lua_CFunction function;
    Arguments arguments;
    const char* description;
    // Texts the function pushes at every call, null-ended (or none): kept as Lua strings by the
    // function itself, so that pushing one (pushText) makes and looks up no string.
    const char* const* texts = nullptr;
};

// Pushes text number `number` (0 on) of the running entry's texts.
inline void pushText(lua_State* L, int number)
{
    lua_pushvalue(L, lua_upvalueindex(2 + number));
}

// Pushes the entry as Lua calls it: the argument check, then the function under the guard, both as a
// registered function's body (FunctionBody). The entry must outlive the state (tables of entries are
// static).
void pushFunction(lua_State* L, const Function& entry);
// table[entry.name] = entry's function, for each entry, on the table at `index`.
void setFunctions(lua_State* L, int index, const Function* entries, std::size_t count);
template <std::size_t N>
void setFunctions(lua_State* L, int index, const Function (&entries)[N])
{
    setFunctions(L, index, entries, N);
}

// ---- objects named by scripts ----
// A script names an object by its full name ("dataset.object") or by a reference: a table whose
// "__name" field, read raw, holds one.

// The name the argument at `index` gives. Anything else raises "C++ interface: Unable to convert
// <type> to <className> instance at stack index <index>. ...".
ystr objectNameArg(lua_State* L, int index, const char* className);
// The dataset of that name; a missing one leaves its look-up's message in `failure`.
tarvoui::Dataset* findDataset(const ystr& name, ystr& failure);
// The object, else the animator, of that name in the dataset; null when it has neither.
tarvoui::BaseObject* findInDataset(tarvoui::Dataset* dataset, const ystr& name);

// ---- objects a holder keeps ----

// Before a script function (`function`, "object.destroy") destroys `object`, or only its descendants
// with childrenOnly: raises a Lua error when that would take a part a holder keeps
// (tarvoui::findKeptPart), naming the part and its holder:
//   "object.destroy(): 'ui.pane.list' is kept by the inventory pane 'ui.pane' and cannot be destroyed."
//   "object.destroyChildren(): 'ui.root' holds 'ui.pane.list', which the inventory pane 'ui.pane' keeps;
//    its children cannot be destroyed."
void refuseKeptParts(lua_State* L, const char* function, const tarvoui::BaseObject* object, bool childrenOnly);

} // namespace tarvolua
