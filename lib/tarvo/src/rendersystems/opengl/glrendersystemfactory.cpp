// The render-system object made by tarvo::createRenderSystem.
#include "platformservices.h"

namespace tarvo::detail {

RenderSystem* newPlatformRenderSystem() {
    return nullptr;  // no OpenGL render system in this build yet
}

}  // namespace tarvo::detail
