#pragma once
// The nims library: the achievements service, CFG text resources and the desktop helpers (per-user data
// folder, opening URLs, the clipboard).

#include <yktypes/ystr.h>

namespace nims {

// The tag of every log line of the library: "nims".
extern const ystr logTag;

// Logs "Initializing NIMS.".
void init();
// Logs "Destroying NIMS." and deletes the current achievements service (which saves its progress).
void destroy();

} // namespace nims
