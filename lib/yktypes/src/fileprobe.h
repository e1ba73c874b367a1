#pragma once
// Probing a folder entry without reading it, shared by the file and the folder code.

namespace yktypes::detail {

// Whether the entry at (folder, name) opens for reading as a file (folder AT_FDCWD: the working
// folder); never blocks on a FIFO and never follows a final symbolic link when noFollow is set.
bool opensForReadingAt(int folder, const char* name, bool noFollow);

} // namespace yktypes::detail
