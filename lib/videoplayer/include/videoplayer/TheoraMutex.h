#pragma once
// The library's lock and the scope lock every library lock is taken through.

#include <mutex>

class TheoraMutex {
public:
    TheoraMutex() = default;
    TheoraMutex(const TheoraMutex&) = delete;
    TheoraMutex& operator=(const TheoraMutex&) = delete;

    void lock() { handle.lock(); }
    void unlock() { handle.unlock(); }

    // Locks on construction (a null mutex is allowed and does nothing). A mutex still held when the scope
    // lock goes away is released there; when an exception is leaving the scope, that release is logged.
    class ScopeLock {
    public:
        explicit ScopeLock(TheoraMutex* mutex = nullptr, bool logUnhandledUnlocks = true);
        ~ScopeLock();
        ScopeLock(const ScopeLock&) = delete;
        ScopeLock& operator=(const ScopeLock&) = delete;

        // Locks a mutex when none is held yet; false when one is.
        bool acquire(TheoraMutex* mutex);
        // Unlocks early and forgets the mutex; false when none was held.
        bool release();

    private:
        TheoraMutex* mutex = nullptr;
        bool logUnhandledUnlocks = true;
        int exceptionsAtLock = 0;
    };

private:
    // Owned by one thread at a time; its owner may lock it again (like the system mutexes of the
    // library's first platform).
    std::recursive_mutex handle;
};
