#include <tarvo/tarvo.h>

#include <tarvo/window.h>

#include "platformservices.h"

namespace tarvo {

namespace {

const bool platformServicesInstalled = (detail::installPlatformServices(), true);

int exitStatus = 0;

}  // namespace

void setExitStatus(int status) {
    exitStatus = status;
}

int runStandardMain(int argc, const char* const* argv) {
    exitStatus = 0;
    yarray<ystr> args;
    if (argv && argv[0]) {
        for (int i = 0; i < argc; ++i) {
            args.push_back(ystr(argv[i]));
        }
    }
    appInit(args);
    if (window) {
        window->runMainLoop();
    }
    appDestroy();
    return exitStatus;
}

}  // namespace tarvo
