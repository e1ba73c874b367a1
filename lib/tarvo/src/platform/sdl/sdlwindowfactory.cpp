// The platform window object made by tarvo::createWindow.
#include "platform/sdl/sdlwindow.h"
#include "platformservices.h"

namespace tarvo::detail {

Window* newPlatformWindow() { return new SdlWindow(); }

}  // namespace tarvo::detail
