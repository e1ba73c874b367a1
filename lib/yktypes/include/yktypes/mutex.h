#pragma once
// A named, non-re-entrant lock with a scoped holder.
//
// The mutex knows which thread holds it: a thread that locks it a second time gets the report
// "'<name>' is deadlocked!" on the console (tag "ymutex"), and lock throws a yktypes::exception with
// that text instead of entering the critical section again or hanging.

#include "yktypes/ystr.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace yktypes {

class Mutex {
public:
    explicit Mutex(const ystr& name = "");
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    ~Mutex() = default;

    // Waits while another thread holds the mutex. Throws yktypes::exception when the calling thread
    // holds it already.
    void lock();
    // Does nothing when the calling thread does not hold the mutex.
    void unlock();
    // True while some thread holds the mutex.
    bool isLocked() const;
    const ystr& getName() const { return name; }

    class ScopeLock {
    public:
        // Locks and holds the mutex when it is not null.
        explicit ScopeLock(Mutex* mutex = nullptr);
        explicit ScopeLock(Mutex& mutex) : ScopeLock(&mutex) {}
        ScopeLock(const ScopeLock&) = delete;
        ScopeLock& operator=(const ScopeLock&) = delete;
        ~ScopeLock();

        // False when a mutex is held already or the argument is null.
        bool acquire(Mutex* mutex);
        // False when nothing is held.
        bool release();

    private:
        Mutex* held = nullptr;
    };

private:
    std::mutex section;
    std::atomic<std::thread::id> owner{};
    ystr name;
};

} // namespace yktypes
