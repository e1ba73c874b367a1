// The script namespace vars: the state variables read and written as the fields of the table vars.

#include <vorn/core/Profile.h>
#include <vorn/core/Vars.h>
#include <vorn/lua/LuaInterface.h>

namespace vorn {

namespace {
namespace luavars {

using namespace LuaInterface;

// The variable of that name; raises the message when it is missing.
Variable& variableOr(lua_State* L, const ystr& name, const ystr& message)
{
    if (!globalVariables().hasVariable(name))
        raiseError(L, message);
    return globalVariables().getVariable(name);
}

// The value as a variable stores it: a number as text that reads back as the same number whatever the
// process locale (Lua's own text has the locale's decimal point and fourteen digits), anything else as
// toText gives it.
ystr storedText(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER)
        return storedNumberText(lua_tonumber(L, index));
    return toText(L, index);
}

ystr setError(const ystr& name, const ystr& value)
{
    return "Attempting to set state variable $" + name + ": " + value + ", variable not found.";
}

// vars.___index(table, name): the value, the double its text reads as when that is a number.
int index(lua_State* L)
{
    const ystr name = toString(L, 2);
    const Variable& variable =
        variableOr(L, name, "Attempting to evaluate state variable $" + name + ", variable not found.");
    // The developer panel records the names read by a running scene script once it exists. A copy: the
    // push allocates, and game code run there (a finalizer) may set the variable.
    const ystr value = variable.getValue();
    double number = 0.0;
    if (!readStoredNumber(value, number))
        return pushString(L, value);
    lua_pushnumber(L, number);
    return 1;
}

// vars.___newindex(table, name, value): sets the variable, logged.
int newIndex(lua_State* L)
{
    const ystr name = toString(L, 2);
    const ystr value = storedText(L, 3);
    variableOr(L, name, setError(name, value)).set(value, false);
    return 0;
}

// vars.___serialize(), vars.table(): every variable as a string field, in name order. The values are
// copied before the table is filled: each push allocates, and game code run there (a finalizer) may set
// or make variables.
int table(lua_State* L)
{
    yarray<std::pair<ystr, ystr>> entries;
    for (const auto& entry : globalVariables().variables)
        entries.push_back({entry.first, entry.second.getValue()});
    lua_newtable(L);
    for (const auto& entry : entries) {
        pushString(L, entry.first);
        pushString(L, entry.second);
        lua_rawset(L, -3);
    }
    return 1;
}

// vars.create(name, value): only before the UI's set-up locks the variables.
int create(lua_State* L)
{
    const ystr name = toText(L, 1);
    if (globalVariables().hasVariable(name))
        raiseError(L, "Unable to create new var '" + name + "', var already exists.");
    VariableDictionary::createVariable(name, storedText(L, 2), true);
    return 0;
}

int exists(lua_State* L)
{
    lua_pushboolean(L, globalVariables().hasVariable(toString(L, 1)));
    return 1;
}

// vars.set(name, value[, silent])
int set(lua_State* L)
{
    const ystr name = toText(L, 1);
    const ystr value = storedText(L, 2);
    const bool silent = lua_gettop(L) == 3 && lua_toboolean(L, 3);
    variableOr(L, name, setError(name, value)).set(value, silent);
    return 0;
}

int revertToProfile(lua_State* L)
{
    if (!currentProfile())
        raiseError(L, "No profile is current before start-up");
    currentProfile()->revertToLastSync();
    return 0;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"vars.___index", index, anyArguments("vars, name"), "vars' __index: a variable's value"},
    {"vars.___newindex", newIndex, anyArguments("vars, name, value"), "vars' __newindex: sets a variable"},
    {"vars.___serialize", table, anyArguments("vars"), "vars' __serialize: every variable"},
    {"vars.table", table, noArguments(), "every variable as a table"},
    {"vars.create", create, arguments(2, "s?", "name, value"),
     "defines a variable, before the interface's set-up ends"},
    // Checked as "exists", the name its errors have always shown: kept on purpose.
    {"vars.exists", exists, arguments(1, "s", "name").reportedAs("exists"), "whether a variable exists"},
    {"vars.set", set, argumentRange(2, 3, "s?b", "name, value, silent"), "sets a variable (silent: no log line)"},
    {"vars.revertToProfile", revertToProfile, noArguments(), "the variables again as the profile holds them"},
};

} // namespace luavars
} // namespace

void LuaInterface::registerVarsFunctions()
{
    registerFunctions(luavars::scriptFunctions);
    execute(luaState(),
            "setmetatable(vars, { __index = vars.___index, __newindex = vars.___newindex, __serialize = "
            "vars.___serialize })",
            "", "");
}

} // namespace vorn
