/*
 * Wraps C++ functions in Lua closures whose calls check their arguments, run one level deeper and
 * turn library exceptions into Lua errors. Registration puts what to run and the state's levels in
 * a userdata, the closure's first upvalue, with an entry's texts after it. Calls read that upvalue
 * back, and so do the look-ups that find the C++ function behind a Lua value. These recognise a
 * closure by its C function pointer, so a guarded call known when compiled is recorded in a
 * process-wide list before its closure is made. Helpers word signatures and errors, walk the
 * globals for entries, and resolve the objects that scripts name.
 */
#include "tarvolua/boundary.h"
#include "tarvolua/registered.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <tarvoui/animator.h>
#include <tarvoui/dataset.h>
#include <tarvoui/object.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/tarvoui.h>

namespace tarvolua {

namespace {

const char* letterWord(char letter)
{
    switch (letter) {
    case 's': return "string";
    case 'n': return "number";
    case 'b': return "boolean";
    case 't': return "table";
    case 'o': return "object";
    case 'f': return "function";
    default: return "?";
    }
}

bool letterAccepts(char letter, int type)
{
    switch (type) {
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
    case LUA_TTABLE:
    case LUA_TFUNCTION:
        break;
    default:
        // Light userdata lands here too.
        return true; // nil, userdata and threads are left to the function's own conversion
    }
    switch (letter) {
    case 's': return type == LUA_TSTRING;
    case 'n': return type == LUA_TNUMBER;
    case 'b': return type == LUA_TBOOLEAN;
    case 't': return type == LUA_TTABLE;
    // Both forms by which a script names an object: its full name, or a table holding it.
    case 'o': return type == LUA_TSTRING || type == LUA_TTABLE;
    case 'f': return type == LUA_TFUNCTION;
    case '?': return true;
    default: return false;
    }
}

// What a registered function keeps as its one upvalue (a full userdata): what it runs, and the levels
// of the state it was pushed on, read there once (a function runs only on that state's threads), so
// that a call reads one upvalue and asks the state nothing more.
struct Registered {
    const Function* entry;  // an entry of a table (callEntry)
    lua_CFunction function; // a single guarded function (callGuarded)
    // Owned by the state and freed after it closes; null when the state counts no levels.
    detail::Levels* levels;
};

// The reference points into the userdata's own memory, so it holds only while the closure keeps
// that userdata. The value is not checked: the index must be the first upvalue of a closure made
// by pushRegistered.
const Registered& registeredOf(lua_State* L, int index)
{
    return *static_cast<const Registered*>(lua_touserdata(L, index));
}

// What Lua calls for an entry: its upvalue holds the entry.
int callEntry(lua_State* L)
{
    const Registered& registered = registeredOf(L, lua_upvalueindex(1));
    // Entered before the argument check, because building an error message allocates in Lua and
    // may run a finalizer, which must already count as deeper.
    const FunctionBody body(registered.levels);
    const Function& entry = *registered.entry;
    const Arguments& rule = entry.arguments;
    const char* name = rule.checkName ? rule.checkName : entry.name;
    // Tested first: an exact rule has a min as well, and the range check would word its count as
    // "2 to 2". These checks raise Lua errors themselves, so they stand outside the guard.
    if (rule.exact)
        checkCallArgs(L, rule.min, name, rule.types);
    else if (rule.min >= 0)
        checkCallArgsRange(L, rule.min, rule.max, name, rule.types);
    else if (rule.types)
        checkArgumentTypes(L, name, rule.types);
    return guard(L, [L, &entry] { return entry.function(L); });
}

// What Lua calls for a single guarded function: its upvalue holds the function.
int callGuarded(lua_State* L)
{
    const Registered& registered = registeredOf(L, lua_upvalueindex(1));
    const FunctionBody body(registered.levels);
    const lua_CFunction function = registered.function;
    return guard(L, [L, function] { return function(L); });
}

// Pushes `call` with its upvalues: the Registered, then the entry's texts.
void pushRegistered(lua_State* L, const Function* entry, lua_CFunction function, lua_CFunction call)
{
    detail::Levels* levels = detail::levelsOf(L);
    // Pushed before the texts so that it becomes upvalue 1. The texts then start at upvalue 2,
    // where pushText looks: with two texts, `upvalues` ends at 3 and pushText(L, 1) reads upvalue
    // 3.
    auto* registered = static_cast<Registered*>(lua_newuserdata(L, sizeof(Registered)));
    *registered = {entry, function, levels};
    int upvalues = 1;
    for (const char* const* text = entry ? entry->texts : nullptr; text && *text; ++text, ++upvalues)
        lua_pushstring(L, *text);
    lua_pushcclosure(L, call, upvalues);
}

// The calls of single guarded functions known when compiled (guarded<F>) that were pushed.
std::vector<lua_CFunction>& guardedCalls()
{
    // Shared by the states of the whole process; a call stays listed after the state it was pushed
    // on has closed.
    static std::vector<lua_CFunction> calls;
    return calls;
}

// Each guarded<F> is a C function of its own, so comparing with callGuarded alone would miss them.
// Null, which lua_tocfunction gives for anything but a C function, matches nothing.
bool isGuardedCall(lua_CFunction function)
{
    if (function == callGuarded)
        return true;
    const std::vector<lua_CFunction>& calls = guardedCalls();
    return std::find(calls.begin(), calls.end(), function) != calls.end();
}

// The upvalue of the registered function at `index` made by `call`, or null for anything else.
const Registered* toRegistered(lua_State* L, int index, lua_CFunction call)
{
    const lua_CFunction function = lua_tocfunction(L, index);
    // Passing callGuarded stands for the whole family of guarded calls; any other `call` must
    // match exactly. The upvalue is read last, since a successful lua_getupvalue pushes a value
    // that has to be popped.
    if (!(call == callGuarded ? isGuardedCall(function) : function == call) || !lua_getupvalue(L, index, 1))
        return nullptr;
    const auto* registered = static_cast<const Registered*>(lua_touserdata(L, -1));
    // The pointer outlives the pop because the closure still holds the userdata; it must not be
    // kept longer than the function itself.
    lua_pop(L, 1);
    return registered;
}

// The names of an argument list: split at each ", " outside brackets, braces and parentheses; none for
// an empty text.
std::vector<ystr> splitNames(const char* names)
{
    std::vector<ystr> split;
    if (!*names)
        return split;
    ystr name;
    int depth = 0;
    for (const char* c = names; *c; ++c) {
        // A closing bracket with no opening one leaves the depth at 0. A negative depth would stop
        // the splits that follow.
        if (*c == '(' || *c == '[' || *c == '{')
            ++depth;
        else if ((*c == ')' || *c == ']' || *c == '}') && depth > 0)
            --depth;
        // "pos {x, y}, count" gives "pos {x, y}" and "count": the first comma is met at depth 1,
        // the second at depth 0. A comma with no space after it stays in the name.
        if (depth == 0 && c[0] == ',' && c[1] == ' ') {
            split.push_back(name);
            name.clear();
            // Steps over the space, so the next name starts at its first character.
            ++c;
        } else {
            name += *c;
        }
    }
    // The last name has no separator after it. A text ending in ", " therefore yields an empty
    // last name, which findNamingFault reports.
    split.push_back(name);
    return split;
}

} // namespace

// ---- errors ----

void raiseError(lua_State* L, const ystr& message)
{
    // Level 1 is the function that called the running C function; the position is an empty string
    // when that one has no line information.
    luaL_where(L, 1);
    // Pushed with its length and not as a format, so a "%" in the message stays as it is.
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
    lua_error(L);
    std::abort(); // lua_error does not return
}

// ---- argument letters and names ----

ystr formatCallSignature(const char* functionName, const char* types, int requiredCount, const char* names)
{
    const std::vector<ystr> named = names ? splitNames(names) : std::vector<ystr>();
    // The letters decide the count when there are any, otherwise the names do; types[i] below is
    // thus read only when letters exist. With "sn", one required argument and no names, the result
    // is "name(string, [number])".
    const int count = types ? static_cast<int>(std::strlen(types)) : static_cast<int>(named.size());
    ystr signature = ystr(functionName) + "(";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            signature += ", ";
        const ystr word = i < static_cast<int>(named.size()) ? named[i] : ystr(letterWord(types[i]));
        signature += i >= requiredCount ? "[" + word + "]" : word;
    }
    return signature + ")";
}

void checkCallArgs(lua_State* L, int count, const char* functionName, const char* types)
{
    const int actual = lua_gettop(L);
    if (actual != count)
        raiseError(L, ystr::format("Error calling %s with %d arguments, function expects %d arguments)",
                                   formatCallSignature(functionName, types, count).c_str(), actual, count));
    if (types)
        checkArgumentTypes(L, functionName, types);
}

void checkCallArgsRange(lua_State* L, int min, int max, const char* functionName, const char* types)
{
    const int actual = lua_gettop(L);
    if (actual < min || actual > max)
        raiseError(L, ystr::format("Error calling %s with %d arguments, function expects %d to %d arguments)",
                                   formatCallSignature(functionName, types, min).c_str(), actual, min, max));
    if (types)
        checkArgumentTypes(L, functionName, types);
}

void checkArgumentTypes(lua_State* L, const char* functionName, const char* types)
{
    const int actual = lua_gettop(L);
    const int letters = static_cast<int>(std::strlen(types));
    // Stops at the shorter of the two: missing optional arguments are not tested, nor are
    // arguments beyond the last letter. The required count is unknown here, so the message
    // brackets the letters after the arguments given: f(5) against "sn" reads "f(string,
    // [number])", argument 1 a number, expected string.
    for (int i = 1; i <= actual && i <= letters; ++i) {
        const int type = lua_type(L, i);
        if (!letterAccepts(types[i - 1], type))
            raiseError(L, ystr::format("Error calling %s, passed argument %d as a %s, expected %s",
                                       formatCallSignature(functionName, types, actual).c_str(), i,
                                       lua_typename(L, type), letterWord(types[i - 1])));
    }
}

// ---- tables of script functions ----

ystr formatCallSignature(const char* functionName, const Arguments& rule)
{
    // Without a count, letters alone leave every argument optional; an unchecked function's names
    // bracket its optional arguments themselves.
    const int required = rule.min >= 0 ? rule.min : rule.types ? 0 : std::numeric_limits<int>::max();
    return formatCallSignature(functionName, rule.types, required, rule.names);
}

ystr findNamingFault(const Arguments& rule)
{
    if (!rule.names)
        return "its arguments have no names";
    const std::vector<ystr> named = splitNames(rule.names);
    // An empty name comes from two separators in a row, as in "a, , b", or from one at either end.
    for (const ystr& name : named)
        if (name.empty())
            return ystr::format("an argument has no name in \"%s\"", rule.names);
    // With neither count nor letters there is nothing to compare the names with, so "" and "a, b,
    // ..." both pass.
    if (rule.min < 0 && !rule.types)
        return "";
    // Letters take precedence over the count. Letters "sn" with the names "item" are reported as 2
    // arguments and 1 names.
    const int expected = rule.types ? static_cast<int>(std::strlen(rule.types)) : rule.max;
    if (static_cast<int>(named.size()) != expected)
        return ystr::format("has %d arguments and %d names (\"%s\")", expected, static_cast<int>(named.size()),
                            rule.names);
    return "";
}

void pushFunction(lua_State* L, const Function& entry)
{
    pushRegistered(L, &entry, nullptr, callEntry);
}

void pushGuarded(lua_State* L, lua_CFunction function)
{
    pushRegistered(L, nullptr, function, callGuarded);
}

namespace detail {

void pushGuardedCall(lua_State* L, lua_CFunction function, lua_CFunction call)
{
    // Keeps the list free of duplicates when the same function is pushed again, on this state or
    // another.
    if (!isGuardedCall(call))
        guardedCalls().push_back(call);
    pushRegistered(L, nullptr, function, call);
}

ystr& caughtMessage()
{
    // One per thread, so guards running on different threads do not overwrite each other's
    // message.
    thread_local ystr message;
    return message;
}

ystr takeCaughtMessage()
{
    ystr message;
    // Swapping empties the slot, so no old message is left in it for a later guard.
    message.swap(caughtMessage());
    return message;
}

} // namespace detail

const Function* toEntry(lua_State* L, int index)
{
    const Registered* registered = toRegistered(L, index, callEntry);
    return registered ? registered->entry : nullptr;
}

lua_CFunction toFunction(lua_State* L, int index)
{
    // The wrappers are tried first: lua_tocfunction on a registered function would give callEntry
    // or the guarded call, not the function they run.
    if (const Function* entry = toEntry(L, index))
        return entry->function;
    if (const Registered* registered = toRegistered(L, index, callGuarded))
        return registered->function;
    return lua_tocfunction(L, index);
}

bool isRegistered(lua_State* L, int index)
{
    const lua_CFunction function = lua_tocfunction(L, index);
    return function == callEntry || isGuardedCall(function);
}

std::vector<ReachedEntry> reachableEntries(lua_State* L)
{
    std::vector<ReachedEntry> reached;
    // Tables already queued, by address. This ends cycles and lets the nearest path win: a table
    // held both as `z` and as `a.b` is walked only as `z`. Functions are not tracked, so one held
    // by two tables is listed twice.
    std::set<const void*> seen;
    std::vector<std::pair<std::string, int>> level; // table paths with registry references
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // The globals count as seen from the start, since _G holds itself.
    seen.insert(lua_topointer(L, -1));
    // A registry reference keeps a waiting table alive without taking a stack slot; luaL_ref also
    // pops it.
    level.emplace_back("", luaL_ref(L, LUA_REGISTRYINDEX));
    while (!level.empty()) {
        std::vector<std::pair<std::string, int>> next;
        for (const auto& [path, ref] : level) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            std::map<std::string, int> fields; // name -> Lua type, sorted by name
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                // The key's type is tested first because lua_tostring would turn a number key into
                // a string in place, which breaks lua_next.
                if (lua_type(L, -2) == LUA_TSTRING)
                    fields[lua_tostring(L, -2)] = lua_type(L, -1);
                lua_pop(L, 1);
            }
            for (const auto& [name, type] : fields) {
                const std::string full = path.empty() ? name : path + "." + name;
                lua_pushlstring(L, name.data(), name.size());
                // A raw read, so that no __index metamethod runs during the walk.
                lua_rawget(L, -2);
                if (type == LUA_TFUNCTION) {
                    if (const Function* entry = toEntry(L, -1))
                        reached.push_back({full, entry});
                    lua_pop(L, 1);
                } else if (type == LUA_TTABLE && seen.insert(lua_topointer(L, -1)).second) {
                    next.emplace_back(full, luaL_ref(L, LUA_REGISTRYINDEX));
                } else {
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
            luaL_unref(L, LUA_REGISTRYINDEX, ref);
        }
        level = std::move(next);
    }
    return reached;
}

void setFunctions(lua_State* L, int index, const Function* entries, std::size_t count)
{
    // Made absolute because each pushed function shifts relative indices: -1 with three values on
    // the stack becomes 3 - 1 + 1 = 3. Pseudo-indices such as the globals stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    for (std::size_t i = 0; i < count; ++i) {
        pushFunction(L, entries[i]);
        // Not a raw write: a __newindex metamethod on the table would run.
        lua_setfield(L, index, entries[i].name);
    }
}

// ---- objects named by scripts ----

ystr objectNameArg(lua_State* L, int index, const char* className)
{
    // Made absolute so that the pushes below do not shift it, and so that the errors give a
    // position counted from the bottom.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    const int type = lua_type(L, index);
    size_t length = 0;
    if (type == LUA_TSTRING) {
        const char* text = lua_tolstring(L, index, &length);
        return ystr(std::string(text, length));
    }
    if (type != LUA_TTABLE)
        raiseError(L, ystr::format("C++ interface: Unable to convert %s to %s instance at stack index %d. Objects "
                                   "should be referenced as strings or object tables",
                                   type == LUA_TNONE ? "no value" : lua_typename(L, type), className, index));
    lua_pushstring(L, "__name");
    lua_rawget(L, index);
    const int fieldType = lua_type(L, -1);
    // A number is accepted as a name too: a "__name" of 12 gives "12".
    if (fieldType != LUA_TSTRING && fieldType != LUA_TNUMBER) {
        lua_pop(L, 1);
        raiseError(L, ystr::format("C++ interface: Unable to convert table to %s instance at stack index %d. "
                                   "The provided object table is invalid.",
                                   className, index));
    }
    // A copy: the number in the table stays a number.
    lua_pushvalue(L, -1);
    const char* text = lua_tolstring(L, -1, &length);
    // Copied before the pop, since Lua may free the converted string once it leaves the stack.
    ystr name(std::string(text, length));
    lua_pop(L, 2);
    return name;
}

tarvoui::Dataset* findDataset(const ystr& name, ystr& failure)
{
    try {
        return tarvoui::getDataset(name);
    } catch (const tarvoui::_GenericException& e) {
        failure = e.getMessage();
    }
    return nullptr;
}

tarvoui::BaseObject* findInDataset(tarvoui::Dataset* dataset, const ystr& name)
{
    // An object hides an animator of the same name.
    if (tarvoui::BaseObject* object = dataset->tryGetObject(name))
        return object;
    return dataset->tryGetAnimator(name);
}

void refuseKeptParts(lua_State* L, const char* function, const tarvoui::BaseObject* object, bool childrenOnly)
{
    const tarvoui::KeptPart kept = tarvoui::findKeptPart(object, childrenOnly);
    if (!kept.part)
        return;
    const ystr holder = kept.by->describe();
    // The object itself is the kept part, so one name is enough; otherwise the message names both
    // the object and the part it holds.
    if (kept.part == object)
        raiseError(L, ystr(function) + "(): '" + object->getFullName() + "' is kept by " + holder +
                          " and cannot be destroyed.");
    raiseError(L, ystr(function) + "(): '" + object->getFullName() + "' holds '" + kept.part->getFullName() +
                      "', which " + holder + " keeps; " + (childrenOnly ? "its children" : "it") +
                      " cannot be destroyed.");
}

} // namespace tarvolua
