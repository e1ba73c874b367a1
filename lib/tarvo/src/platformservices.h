#pragma once
// Services that the platform folder supplies to the platform-free code. The platform installs
// them before the program's main runs (see startup/); until then they are absent and the code
// falls back to defaults.

#include <vtypes/vector2.h>

namespace tarvo {
class RenderSystem;
class Window;
}  // namespace tarvo

namespace tarvo::detail {

// Size of the primary display in pixels, (0, 0) when unknown.
using DisplayResolutionQuery = vtypes::Vector2 (*)();
void setDisplayResolutionQuery(DisplayResolutionQuery query);
DisplayResolutionQuery getDisplayResolutionQuery();

// Defined by the platform folder (platform/sdl): installs the display query and the message box
// presenter where none is set yet. Safe to call more than once.
void installPlatformServices();

// The platform's window and render-system objects for createWindow and createRenderSystem, or null
// when this build has none. newPlatformWindow is defined in platform/sdl, newPlatformRenderSystem
// in rendersystems/opengl.
Window* newPlatformWindow();
RenderSystem* newPlatformRenderSystem();

}  // namespace tarvo::detail
