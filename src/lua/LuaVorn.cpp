// The script namespace vorn.

#include <tarvo/window.h>
#include <vorn/LuaInterface.h>

namespace {

// Stops the main loop; the frame ends normally and the program shuts down through teardown.
int endProgram(lua_State*)
{
    if (tarvo::window)
        tarvo::window->stopMainLoop();
    return 0;
}

} // namespace

void LuaInterface::registerVornFunctions()
{
    registerFunction(guarded<endProgram>, "vorn.endProgram");
}
