#pragma once
// Library init and teardown, the two singletons and the standard main.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

// The application's hooks, defined by the program that calls tarvo::runStandardMain.
// appInit receives the command-line arguments as UTF-8 texts and creates the window when a main
// loop is to run; appDestroy is called once after the loop (or directly after appInit when no
// window exists) and calls tarvo::destroy among its shutdowns.
void appInit(const yarray<ystr>& args);
void appDestroy();

namespace tarvo {

// Texture file extensions in the order texture files are searched; empty until init. Defined
// beside the render system's texture search, which reads it.
extern yarray<ystr> textureExtensions;

// Logs the platform line and fills textureExtensions.
void init();
// Shuts down and deletes the window and the render system (nothing when neither exists).
void destroy();
// Create the render-system and window objects unless they exist; their devices and native
// windows come later (RenderSystem::create, Window::create). Throw yktypes::exception when the
// platform cannot make them.
void createRenderSystem();
void createWindow();
// Logs the systems in use and detects the system information.
void logUsedSystems();

yarray<ystr> getTextureExtensions();
// Names of the existing window and render system.
ystr getWindowSystemName();
ystr getRenderSystemName();
// Always empty on this platform; logs a warning.
ystr getPackageName();

// The program's standard main: passes argv[0..argc-1] to appInit (an empty array when argv or
// argv[0] is null), runs the window's main loop when appInit created a window, calls appDestroy
// and returns the exit status last set through setExitStatus during this run (0 when none was set).
int runStandardMain(int argc, const char* const* argv);

// The status runStandardMain returns once the application is torn down; the application sets it
// from its hooks or its main loop, e.g. to report a failed run to a launcher or script.
void setExitStatus(int status);

}  // namespace tarvo
