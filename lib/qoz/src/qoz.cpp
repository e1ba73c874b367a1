/*
 * Holds the one global audio manager and controls its life. initWithDevice tears down an earlier
 * manager, tries the back end asked for and falls back to the silent one if no manager came of it;
 * destroy clears and deletes the manager, then stops the asynchronous loading. With the fixed
 * clock on, stepFixedClock moves the manager forward by hand; without a manager or that flag it
 * does nothing.
 */
#include "qoz/qoz.h"

#include "qoz/asyncload.h"
#include "qoz/audiomanager.h"
#include "qoz/directsound.h"
#include "qoz/noaudio.h"

#include "yktypes/exceptions.h"
#include "yktypes/log.h"

#include <atomic>

using yktypes::Log;

namespace qoz {

const char* const logTag = "qoz";
AudioManager* manager = nullptr;

namespace {

std::atomic<bool> fixedClock{false};

} // namespace

void setFixedClock(bool fixed)
{
    fixedClock = fixed;
}

bool hasFixedClock()
{
    return fixedClock.load();
}

void stepFixedClock(float seconds)
{
    if (!manager || !fixedClock)
        return;
    // Rendering and updating share one hold of the mutex, so no other thread that takes it can get
    // in between the two.
    yktypes::Mutex::ScopeLock lock(manager->getMutex());
    manager->_renderDevice(seconds);
    manager->_update(seconds);
}

void initWithDevice(int systemType, void* windowHandle, float updateTime, const ystr& deviceName,
                    const DeviceOpener& openDevice)
{
    Log::write(logTag, "Initializing QOZ.", Log::INFO);
    if (systemType == Default || systemType == DirectSound || systemType == Disabled)
        destroy(); // a second init replaces the manager instead of leaking it
    if (systemType == Default || systemType == DirectSound) {
        try {
            manager = new DirectSound_AudioManager(windowHandle, updateTime, deviceName, openDevice);
        } catch (const yktypes::exception& e) {
            // destroy left manager null and a throwing constructor never assigns it, so the
            // fallback below installs the silent back end.
            Log::error(logTag, e.getMessage());
        }
    } else if (systemType == Disabled) {
        manager = new NoAudio_AudioManager(windowHandle, updateTime, deviceName);
        Log::write(logTag, "Audio is disabled.", Log::INFO);
        return;
    }
    if (!manager) {
        Log::warn(logTag, "Could not create given audio system!");
        manager = new NoAudio_AudioManager(windowHandle, updateTime, deviceName);
        Log::warn(logTag, "Audio is disabled.");
        return;
    }
    Log::write(logTag, "Audio system created: " + manager->getSystemName(), Log::INFO);
    manager->init();
}

void destroy()
{
    if (manager) {
        Log::write(logTag, "Destroying QOZ.", Log::INFO);
        // The global pointer must still be set here: Sound's destructor takes its buffer off the
        // manager's list only while manager is not null.
        manager->clear();
        delete manager;
        manager = nullptr;
    }
    stopAsync();
}

ystr getSystemName()
{
    return manager ? manager->getSystemName() : ystr();
}

} // namespace qoz
