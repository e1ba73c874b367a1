#pragma once
// The single-instance lock that keeps a second copy of the program from starting.

#include <yktypes/ystr.h>

namespace tarvo {

// Takes the lock named instanceName (or fallbackName when instanceName is empty; a "\" in the
// name counts as "/"). When another process (or an earlier call) holds it, shows the "Warning"
// message box "Cannot launch '<name>', already running!" and returns false; the caller then
// exits. Returns true when the lock was taken, and also when no lock could be made at all.
//
// The lock is a file in a private per-user folder ($XDG_RUNTIME_DIR, else a 0700 folder of the
// user's own under the temporary folder) held with flock() for the life of the process; the name
// is escaped into one file-name component. The file is left in place at exit.
bool acquireSingleInstanceLock(const ystr& instanceName, const ystr& fallbackName);

// Gives up every lock taken by this process (the program's entry function calls it last).
void releaseSingleInstanceLock();

}  // namespace tarvo
