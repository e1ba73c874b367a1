// The platform window object made by tarvo::createWindow.
#include "platformservices.h"

namespace tarvo::detail {

Window* newPlatformWindow() {
    return nullptr;  // no SDL window class in this build yet
}

}  // namespace tarvo::detail
