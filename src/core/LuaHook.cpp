/*
 * Turns a hook's name and C++ arguments into a Lua call and runs it if the name leads to a
 * function. Each argument carries Lua source text and, unless it is raw code, a plain value. The
 * text makes a complete statement, while the values go with a "(...)" form whose text stays the
 * same from call to call, so its compiled chunk can be reused.
 */
#include <vorn/core/LuaHook.h>

#include <charconv>
#include <cmath>

#include <vorn/core/LuaInterpreter.h>

namespace vorn {

namespace LuaInterface {

namespace {

KeptStatement::Argument textValue(const ystr& text)
{
    KeptStatement::Argument value;
    value.kind = KeptStatement::Argument::String;
    value.text = text;
    return value;
}

KeptStatement::Argument numberValue(double number)
{
    KeptStatement::Argument value;
    value.number = number;
    return value;
}

// The number Lua reads the literal as: a finite one's six decimals, read whatever the process locale
// (a script's os.setlocale may have made the decimal point a comma), or the number itself.
double readBack(double number, const ystr& literal)
{
    if (!std::isfinite(number))
        return number;
    double value = 0.0;
    std::from_chars(literal.data(), literal.data() + literal.size(), value, std::chars_format::fixed);
    return value;
}

} // namespace

// Lua has no literal for NaN or infinity, so these become divisions, bracketed to stay one
// operand. Finite values keep six decimals: 1e-7 becomes "0.000000".
ystr numberLiteral(double value)
{
    if (std::isnan(value))
        return "(0/0)";
    if (std::isinf(value))
        return value > 0 ? "(1/0)" : "(-1/0)";
    return ystr::format("%f", value);
}

// Uses the six-decimal form only when it reads back as the same double: 0.5 gives "0.500000", but
// 1e-7 would read as 0 and so becomes "1e-07".
ystr exactNumberLiteral(double value)
{
    const ystr literal = numberLiteral(value);
    if (!std::isfinite(value) || (std::fabs(value) < 9007199254740992.0 && readBack(value, literal) == value))
        return literal;
    return storedNumberText(value);
}

HookArgument::HookArgument(const ystr& value) : lua(stringLiteral(value)), value(textValue(value)) {}

HookArgument::HookArgument(const char* value) : lua(stringLiteral(value)), value(textValue(value)) {}

HookArgument::HookArgument(int value) : lua(ystr::format("%d", value)), value(numberValue(value)) {}

// The value is what the literal reads as, so both forms pass the same number: 0.1f gives 0.1, not
// the widened 0.10000000149. This needs lua initialised before value, which the members'
// declaration order decides.
HookArgument::HookArgument(float value) : lua(numberLiteral(value)), value(numberValue(readBack(value, lua))) {}

HookArgument::HookArgument(double value) : lua(exactNumberLiteral(value)), value(numberValue(value)) {}

HookArgument::HookArgument(bool value) : lua(value ? "true" : "false")
{
    this->value.kind = KeptStatement::Argument::Boolean;
    this->value.flag = value;
}

HookArgument luaCode(const ystr& code)
{
    // The 0 is only a placeholder: code must be evaluated by Lua, so hasValue is cleared.
    HookArgument argument(0);
    argument.lua = code;
    argument.hasValue = false;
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
        // The flag belongs to the argument after the comma, so it has no effect on the first one.
        if (!first)
            statement += argument.spaced ? ", " : ",";
        statement += argument.lua;
        first = false;
    }
    statement += ")";
    return statement;
}

HookCall hookCall(const char* hook, std::initializer_list<HookArgument> arguments, const ystr& prefix)
{
    HookCall call;
    call.statement = prefix + hookStatement(hook, arguments);
    call.keepable = true;
    for (const HookArgument& argument : arguments) {
        // One argument without a value makes the whole call unkeepable.
        call.keepable = call.keepable && argument.hasValue;
        call.kept.arguments.push_back(argument.value);
    }
    call.kept.code = prefix + hook + "(...)";
    return call;
}

bool runHook(const char* hook, std::initializer_list<HookArgument> arguments)
{
    if (!luaState() || !isHookFunction(hook))
        return false;
    const HookCall call = hookCall(hook, arguments);
    execute(luaState(), call.statement, "", "", call.keptStatement());
    return true;
}

// On false, results is untouched; a Lua failure throws instead.
bool runHookWithResults(const char* hook, yarray<ystr>& results, std::initializer_list<HookArgument> arguments)
{
    if (!luaState() || !isHookFunction(hook))
        return false;
    const HookCall call = hookCall(hook, arguments, "return ");
    executeWithResults(call.statement, "", results, "", call.keptStatement());
    return true;
}

} // namespace LuaInterface

} // namespace vorn
