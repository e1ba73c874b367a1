#include <vorn/core/LuaHook.h>

#include <vorn/core/LuaInterpreter.h>

namespace vorn {

namespace LuaInterface {

HookArgument::HookArgument(const ystr& value) : lua(stringLiteral(value)) {}

HookArgument::HookArgument(const char* value) : lua(stringLiteral(value)) {}

HookArgument::HookArgument(int value) : lua(ystr::format("%d", value)) {}

HookArgument::HookArgument(float value) : lua(ystr::format("%f", value)) {}

HookArgument::HookArgument(bool value) : lua(value ? "true" : "false") {}

HookArgument luaCode(const ystr& code)
{
    HookArgument argument(0);
    argument.lua = code;
    return argument;
}

HookArgument objectLookup(const ystr& fullName)
{
    return luaCode("object.getObject(" + stringLiteral(fullName) + ")");
}

HookArgument spaced(HookArgument argument)
{
    argument.spaced = true;
    return argument;
}

ystr hookStatement(const char* hook, std::initializer_list<HookArgument> arguments)
{
    ystr statement = hook;
    statement += "(";
    bool first = true;
    for (const HookArgument& argument : arguments) {
        if (!first)
            statement += argument.spaced ? ", " : ",";
        statement += argument.lua;
        first = false;
    }
    statement += ")";
    return statement;
}

bool runHook(const char* hook, std::initializer_list<HookArgument> arguments)
{
    if (!luaState() || !isHookFunction(hook))
        return false;
    execute(luaState(), hookStatement(hook, arguments), "", "");
    return true;
}

bool runHookWithResults(const char* hook, yarray<ystr>& results, std::initializer_list<HookArgument> arguments)
{
    if (!luaState() || !isHookFunction(hook))
        return false;
    executeWithResults("return " + hookStatement(hook, arguments), "", results, "");
    return true;
}

} // namespace LuaInterface

} // namespace vorn
