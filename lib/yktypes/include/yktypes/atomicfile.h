#pragma once
// Whole-file replacement that survives a crash, a full disk or a power cut: the bytes go to a new
// temporary file in the same folder, which is flushed, synced and then renamed over the old file. Until
// the rename the old file is untouched; on any failure the temporary file is removed again.

#include "yktypes/ystr.h"

#include <cstddef>

namespace yktypes {

// Throws _file_could_not_open when the temporary file cannot be created, and exception when writing,
// syncing or renaming fails (the old file then stays as it was).
void replaceFile(const ystr& path, const void* data, std::size_t size);

} // namespace yktypes
