// The render-system object made by tarvo::createRenderSystem.
#include "platformservices.h"
#include "rendersystems/opengl/glrendersystem.h"

namespace tarvo::detail {

RenderSystem* newPlatformRenderSystem() { return new OpenGL_RenderSystem(); }

}  // namespace tarvo::detail
