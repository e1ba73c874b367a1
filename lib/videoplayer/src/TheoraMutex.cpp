/*
 * Ties a mutex to a scope while still allowing an early release or a later acquire. One lock holds
 * at most one mutex.
 */
#include "videoplayer/TheoraMutex.h"

#include <exception>

#include "videoplayer/TheoraVideoManager.h"

TheoraMutex::ScopeLock::ScopeLock(TheoraMutex* mutex, bool logUnhandledUnlocks)
    : logUnhandledUnlocks(logUnhandledUnlocks)
{
    acquire(mutex);
}

TheoraMutex::ScopeLock::~ScopeLock()
{
    if (mutex == nullptr) return;
    // Compared with the count at locking, so a lock taken while an exception was already unwinding
    // raises no false report.
    bool unwinding = std::uncaught_exceptions() > exceptionsAtLock;
    // Released before logging, so the log function runs without this mutex.
    release();
    if (unwinding && logUnhandledUnlocks)
        TheoraVideoManager::logMessage("A mutex has been scope-unlocked automatically!");
}

bool TheoraMutex::ScopeLock::acquire(TheoraMutex* mutex)
{
    if (this->mutex != nullptr || mutex == nullptr) return false;
    mutex->lock();
    this->mutex = mutex;
    exceptionsAtLock = std::uncaught_exceptions();
    return true;
}

bool TheoraMutex::ScopeLock::release()
{
    if (mutex == nullptr) return false;
    mutex->unlock();
    mutex = nullptr;
    return true;
}
