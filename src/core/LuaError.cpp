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

_LuaError scriptRequestError(const yktypes::exception& error, const ystr& request, const ystr& context)
{
    // The error's message is "[file:line] text".
    const ystr message = error.getMessage();
    ystr text = message;
    ystr file = "Unknown";
    int line = 0;
    const size_t cut = message.find("] ");
    if (message.startsWith("[") && cut != ystr::npos) {
        text = message.substr(int(cut) + 2);
        const ystr position = message.substr(1, int(cut) - 1);
        ystr lineText;
        if (position.rsplit(":", file, lineText))
            line = lineText.toInt();
    }
    // The request is "<place>\nstack traceback:...", its place as a Lua error begins ("<chunk>:<line>: ",
    // "" for a call from C).
    ystr place = request;
    ystr trace;
    request.split("\n", place, trace);
    _LuaError scriptError(place + text + (trace.empty() ? "" : "\n" + trace), context, file.c_str(), line);
    scriptError.setDataFile(error.getDataFile());
    return scriptError;
}

} // namespace vorn
