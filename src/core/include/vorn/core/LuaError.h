#pragma once
// The engine's script error: a failure to compile or run Lua text, as it reaches engine code.

#include <tarvoui/exceptions.h>
#include <yktypes/ystr.h>

namespace vorn {

class _LuaError : public tarvoui::_GenericException {
public:
    // `text` is Lua's error text (with its traceback when there is one); `context` the chunk name
    // of the failing code or a word naming the failing mechanism.
    _LuaError(const ystr& text, const ystr& context, const char* sourceFile, int line);

    // The display text: the Lua text with file-named chunks shown as "<file>:line:", then the
    // context and the throwing source position, square brackets turned into angle brackets.
    ystr getMessage() const override;

    // The stored "[file:line] text" message, without the display rewriting.
    ystr getRawMessage() const { return yktypes::exception::getMessage(); }

    ystr context;
};

// The error of something a script asked for that failed later, in engine code, as the script error it
// would have been at the call: request is where the script called and its traceback
// (LuaInterface::callerTraceback), followed here by the error's text; the context names what was
// asked for; the error's own source position becomes the C++ file, and its data file is kept.
_LuaError scriptRequestError(const yktypes::exception& error, const ystr& request, const ystr& context);

} // namespace vorn
