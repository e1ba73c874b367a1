/*
 * Creates and tears down the two global objects the library draws with, the render system and the
 * window. Each create call does nothing while its object exists and throws when the platform
 * yields none. destroy deletes both and nulls the pointers, so a later create starts afresh.
 */
#include <tarvo/tarvo.h>

#include <tarvo/rendersystem.h>
#include <tarvo/systeminfo.h>
#include <tarvo/window.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

#include "platformservices.h"
#include "systemdetect.h"
#include "tarvolog.h"

namespace tarvo {

namespace {

// The source position the creation errors name.
const char* const SOURCE = "tarvo.cpp";

// The platform's message boxes and display query are in place before main runs, for every
// program that uses the library's init or standard main.
const bool platformServicesInstalled = (detail::installPlatformServices(), true);

}  // namespace

void init() {
    yktypes::Log::writef(kLogTag, "Initializing TARVO. (Platform: %s %s (%d bit))", "Linux",
                         detail::machineArchitecture().c_str(), static_cast<int>(sizeof(void*) * 8));
    textureExtensions.push_back(".jpt");
    textureExtensions.push_back(".png");
    textureExtensions.push_back(".jpg");
}

void createRenderSystem() {
    if (renderSystem) {
        return;
    }
    renderSystem = detail::newPlatformRenderSystem();
    if (!renderSystem) {
        throw yktypes::exception("Could not create given rendersystem!", SOURCE, 243);
    }
}

void createWindow() {
    if (window) {
        return;
    }
    window = detail::newPlatformWindow();
    if (!window) {
        throw yktypes::exception("Could not create given windowsystem!", SOURCE, 299);
    }
}

void logUsedSystems() {
    yktypes::Log::writef(kLogTag, "Using: %s, %s", getRenderSystemName().c_str(), getWindowSystemName().c_str());
    getSystemInfo();
}

void destroy() {
    // Also the way out of a second call, since the first one nulled both pointers.
    if (!window && !renderSystem) {
        return;
    }
    yktypes::Log::write(kLogTag, "Destroying TARVO.", 4);
    // Order matters: the window prepares, the render system shuts down while the window still
    // exists, and only then does the window go. Both objects are deleted after these calls, so
    // neither step meets a deleted partner.
    if (window) {
        window->prepareShutdown();
        if (renderSystem) {
            renderSystem->destroy();
        }
        window->destroy();
    }
    delete window;
    window = nullptr;
    delete renderSystem;
    renderSystem = nullptr;
}

ystr getWindowSystemName() {
    // Without a window the name is empty rather than an error, so logUsedSystems needs no check of
    // its own.
    return window ? window->getName() : ystr();
}

ystr getRenderSystemName() {
    return renderSystem ? renderSystem->getName() : ystr();
}

ystr getPackageName() {
    yktypes::Log::warn(kLogTag, "Cannot use getPackageName() on this platform.");
    return ystr();
}

}  // namespace tarvo
