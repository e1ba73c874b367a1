#pragma once
// The end of the road for an engine error that nothing else can handle.

#include <yktypes/exceptions.h>

// Logs the exception, stops input from reaching the engine and shows the terminating "VORN ERROR!"
// box; the process exits with a failure status once the box is answered.
[[noreturn]] void reportFatalException(const yktypes::exception& exception);
