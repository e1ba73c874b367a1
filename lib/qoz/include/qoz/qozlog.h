#pragma once

namespace qoz {

// The log category of every message of the library.
extern const char* const logTag;

} // namespace qoz
