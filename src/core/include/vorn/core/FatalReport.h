#pragma once
// The end of the road for an engine error that nothing else can handle.

#include <yktypes/exceptions.h>

namespace vorn {

// Logs the exception, stops input from reaching the engine and shows the terminating "VORN ERROR!"
// box; the process exits with a failure status once the box is answered.
[[noreturn]] void reportFatalException(const yktypes::exception& exception);

// The line that tells a game maker where to look before a fatal box: the game folder (the working
// folder, absolute) and, when the error names one, the data file that failed, then the error's
// message. Goes to the log as an error (and so to standard output), once.
void reportFatalErrorPlace(const yktypes::exception& exception);

} // namespace vorn
