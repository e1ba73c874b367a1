/*
 * An exception for script errors that keeps a context beside the text and lays out Lua text,
 * context and C++ position only when the message is read.
 */
#include <vorn/LuaError.h>

_LuaError::_LuaError(const ystr& text, const ystr& context, const char* sourceFile, int line)
    : tarvoui::_GenericException(text, sourceFile, line), context(context)
{
}

ystr _LuaError::getMessage() const
{
    const ystr stored = getRawMessage();
    ystr position, luaText;
    if (!stored.split("] ", position, luaText))
        luaText = stored;
    // A chunk named after a file appears in Lua's positions as [string "name"]:line:
    luaText = luaText.replace("[string \"", "[").replace("\"]", "]");
    // The split already took the closing bracket, so only the first character goes: "[a.cpp:5"
    // gives "a.cpp:5".
    ystr source = position.empty() ? ystr("Unknown") : position.substr(1);
    ystr text = luaText + "\nContext: " + context + "\nC++ file: " + source;
    return text.replace("[", "<").replace("]", ">");
}
