// The script namespace vars: the state variables read and written as the fields of the table vars.

#include <vorn/LuaInterface.h>
#include <vorn/Profile.h>
#include <vorn/Vars.h>

namespace {

using namespace LuaInterface;

// The variable of that name; raises the message when it is missing.
Variable& variableOr(lua_State* L, const ystr& name, const ystr& message)
{
    if (!globalVariables.hasVariable(name))
        raiseError(L, message);
    return globalVariables.getVariable(name);
}

ystr setError(const ystr& name, const ystr& value)
{
    return "Attempting to set state variable $" + name + ": " + value + ", variable not found.";
}

// vars.___index(table, name): the value, a number when its text is one.
int index(lua_State* L)
{
    const ystr name = toString(L, 2);
    const Variable& variable =
        variableOr(L, name, "Attempting to evaluate state variable $" + name + ", variable not found.");
    // The developer panel records the names read by a running scene script once it exists.
    const ystr& value = variable.getValue();
    if (value.isNumber())
        return pushFloat(L, value.toFloat());
    return pushString(L, value);
}

// vars.___newindex(table, name, value): sets the variable, logged.
int newIndex(lua_State* L)
{
    const ystr name = toString(L, 2);
    const ystr value = toText(L, 3);
    variableOr(L, name, setError(name, value)).set(value, false);
    return 0;
}

// vars.___serialize(), vars.table(): every variable as a string field, in name order.
int table(lua_State* L)
{
    lua_newtable(L);
    for (const auto& entry : globalVariables.variables) {
        pushString(L, entry.first);
        pushString(L, entry.second.getValue());
        lua_rawset(L, -3);
    }
    return 1;
}

// vars.create(name, value): only before the UI's set-up locks the variables.
int create(lua_State* L)
{
    luaAssertCallArgs(L, 2, "vars.create", "s?");
    const ystr name = toText(L, 1);
    if (globalVariables.hasVariable(name))
        raiseError(L, "Unable to create new var '" + name + "', var already exists.");
    VariableDictionary::createVariable(name, toText(L, 2), true);
    return 0;
}

int exists(lua_State* L)
{
    luaAssertCallArgs(L, 1, "exists", "s");
    lua_pushboolean(L, globalVariables.hasVariable(toString(L, 1)));
    return 1;
}

// vars.set(name, value[, silent])
int set(lua_State* L)
{
    luaAssertCallArgsRange(L, 2, 3, "vars.set", "s?b");
    const ystr name = toText(L, 1);
    const ystr value = toText(L, 2);
    const bool silent = lua_gettop(L) == 3 && lua_toboolean(L, 3);
    variableOr(L, name, setError(name, value)).set(value, silent);
    return 0;
}

int revertToProfile(lua_State* L)
{
    if (!currentProfile)
        raiseError(L, "No profile is current before start-up");
    currentProfile->revertToLastSync();
    return 0;
}

} // namespace

void LuaInterface::registerVarsFunctions()
{
    registerFunction(guarded<index>, "vars.___index");
    registerFunction(guarded<newIndex>, "vars.___newindex");
    registerFunction(guarded<table>, "vars.___serialize");
    registerFunction(guarded<table>, "vars.table");
    registerFunction(guarded<create>, "vars.create");
    registerFunction(guarded<exists>, "vars.exists");
    registerFunction(guarded<set>, "vars.set");
    registerFunction(guarded<revertToProfile>, "vars.revertToProfile");
    execute(luaState,
            "setmetatable(vars, { __index = vars.___index, __newindex = vars.___newindex, __serialize = "
            "vars.___serialize })",
            "", "");
}
