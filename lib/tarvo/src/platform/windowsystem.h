// What the library's start-up needs of the platform layer, without seeing the platform: the
// window object of this platform (its native window opens later in Window::create).
#pragma once

#include "tarvo/window.h"

namespace tarvo {
namespace platform {

// A new window object of the platform ("SDL"); the caller owns it.
Window* newWindow();

}  // namespace platform
}  // namespace tarvo
