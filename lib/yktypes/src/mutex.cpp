/*
 * Pairs the lock in `section` with a record of the thread that holds it, so that a second lock()
 * by the same thread throws instead of hanging. lock() stores the owner once it has the section,
 * and unlock() ignores callers that are not the owner. ScopeLock holds at most one mutex and gives
 * it back in its destructor.
 */
#include "yktypes/mutex.h"

#include "yktypes/exceptions.h"
#include "yktypes/log.h"

#include <cinttypes>
#include <cstdint>

namespace yktypes {

Mutex::Mutex(const ystr& name) : name(name)
{
}

void Mutex::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    // Relaxed order is enough: a thread can find its own id here only if it stored it itself.
    if (owner.load(std::memory_order_relaxed) == self) {
        // Entering again would deadlock: report it on the console only, which works even when the
        // mutex re-entered is the log's own, and refuse to enter.
        ystr label = name.empty()
            ? ystr::format("<0x%0*" PRIXPTR ">", int(sizeof(void*) * 2), reinterpret_cast<uintptr_t>(this))
            : name;
        ystr text = ystr::format("'%s' is deadlocked!", label.c_str());
        Log::writeToConsole("ymutex", text, 1000);
        throw exception(text, __FILE__, __LINE__);
    }
    section.lock();
    owner.store(self, std::memory_order_relaxed);
}

void Mutex::unlock()
{
    if (owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return;
    // Cleared while the section is still held; done after the unlock, this store could wipe out
    // the next owner's id.
    owner.store(std::thread::id(), std::memory_order_relaxed);
    section.unlock();
}

bool Mutex::isLocked() const
{
    return owner.load(std::memory_order_relaxed) != std::thread::id();
}

Mutex::ScopeLock::ScopeLock(Mutex* mutex)
{
    acquire(mutex);
}

Mutex::ScopeLock::~ScopeLock()
{
    release();
}

bool Mutex::ScopeLock::acquire(Mutex* mutex)
{
    if (held || !mutex)
        return false;
    mutex->lock();
    held = mutex;
    return true;
}

bool Mutex::ScopeLock::release()
{
    if (!held)
        return false;
    held->unlock();
    held = nullptr;
    return true;
}

} // namespace yktypes
