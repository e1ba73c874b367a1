/*
 * Runs an application from appInit through the window's main loop to appDestroy, then returns the
 * exit status.
 */
#include <tarvo/tarvo.h>

#include <tarvo/window.h>

#include "exitstatus.h"
#include "platformservices.h"

namespace tarvo {

namespace {

const bool platformServicesInstalled = (detail::installPlatformServices(), true);

}  // namespace

int runStandardMain(int argc, const char* const* argv) {
    detail::exitStatus = 0;
    yarray<ystr> args;
    // A null argv or argv[0] leaves args empty, whatever argc says.
    if (argv && argv[0]) {
        for (int i = 0; i < argc; ++i) {
            args.push_back(ystr(argv[i]));
        }
    }
    appInit(args);
    // Without a window, control passes straight to appDestroy.
    if (window) {
        window->runMainLoop();
    }
    appDestroy();
    return detail::exitStatus;
}

}  // namespace tarvo
