#include <vorn/core/LuaError.h>

#include <string>

namespace vorn {

namespace {

// Every occurrence of `what`, left to right, replaced over the whole text, NUL bytes included.
std::string replaceAll(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

} // namespace

_LuaError::_LuaError(const ystr& text, const ystr& context, const char* sourceFile, int line)
    : tarvoui::_GenericException(text, sourceFile, line), context(context)
{
}

ystr _LuaError::getMessage() const
{
    // Read as whole bytes: a Lua error text may hold NUL bytes, and all of it is shown.
    const std::string stored = getRawMessage();
    std::string position;
    std::string luaText = stored;
    const std::size_t cut = stored.find("] ");
    if (cut != std::string::npos) {
        position = stored.substr(0, cut);
        luaText = stored.substr(cut + 2);
    }
    // A chunk named after a file appears in Lua's positions as [string "name"]:line:
    luaText = replaceAll(replaceAll(luaText, "[string \"", "["), "\"]", "]");
    const std::string source = position.empty() ? std::string("Unknown") : position.substr(1);
    const std::string text = luaText + "\nContext: " + std::string(context) + "\nC++ file: " + source;
    return replaceAll(replaceAll(text, "[", "<"), "]", ">");
}

} // namespace vorn
