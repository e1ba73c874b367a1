#pragma once
// The system clipboard.

#include <yktypes/ystr.h>

namespace tarvo {

// Puts UTF-8 text on the clipboard (up to its first NUL). False when there is no window system to hold it
// (the window layer was not started) or the system refused.
bool setClipboardText(const ystr& text);

} // namespace tarvo
