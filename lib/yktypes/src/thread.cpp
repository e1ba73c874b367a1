#include "yktypes/thread.h"

#include "yktypes/log.h"

#include <cstring>

namespace yktypes {

namespace {

// Linux keeps at most 15 bytes of a thread name; cut at a UTF-8 character boundary.
constexpr size_t OS_NAME_LIMIT = 15;

} // namespace

Thread::Thread(Function function, const ystr& name) : function(std::move(function)), name(name)
{
}

Thread::~Thread()
{
    if (running.load()) {
        Log::warn("yktypes", "Thread still running in destructor! Attempting 'stop', but this may be unsafe. "
                             "The thread should be joined before deleting it.");
    }
    // Clearing the flag asks a worker to stop; waiting for it keeps it from using this object after
    // its destruction.
    join();
}

bool Thread::start()
{
    {
        std::lock_guard<std::mutex> guard(lifecycle);
        running.store(true);
        if (workerAlive) {
            // The worker may be in its function or just leaving it: either way it runs the function
            // again before it ends, so this start is never lost.
            runAgain = true;
            return true;
        }
    }
    if (hasHandle) {
        pthread_join(handle, nullptr);
        hasHandle = false;
    }
    {
        std::lock_guard<std::mutex> guard(lifecycle);
        workerAlive = true;
    }
    int result = pthread_create(&handle, nullptr, &Thread::threadEntry, this);
    if (result != 0) {
        {
            std::lock_guard<std::mutex> guard(lifecycle);
            workerAlive = false;
            running.store(false);
        }
        Log::errorf("yktypes", "Thread '%s' could not be started: %s", name.c_str(), strerror(result));
        return false;
    }
    hasHandle = true;
    return true;
}

void Thread::join()
{
    {
        std::lock_guard<std::mutex> guard(lifecycle);
        running.store(false);
        runAgain = false;
    }
    if (!hasHandle)
        return;
    if (pthread_equal(handle, pthread_self()))
        pthread_detach(handle);
    else
        pthread_join(handle, nullptr);
    hasHandle = false;
}

void Thread::setOsThreadName(const ystr& name)
{
    std::string cut = name;
    if (cut.size() > OS_NAME_LIMIT) {
        size_t end = OS_NAME_LIMIT;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80)
            --end;
        cut.resize(end);
    }
    pthread_setname_np(pthread_self(), cut.c_str());
}

void Thread::execute()
{
    if (function)
        function(this);
    endRun();
}

void Thread::endRun()
{
    std::lock_guard<std::mutex> guard(lifecycle);
    if (!runAgain)
        running.store(false);
}

void* Thread::threadEntry(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    if (!thread->name.empty())
        setOsThreadName(thread->name);
    for (;;) {
        thread->execute();
        std::lock_guard<std::mutex> guard(thread->lifecycle);
        if (thread->runAgain) {
            thread->runAgain = false;
            thread->running.store(true);
            continue;
        }
        // Deciding to end and clearing running happen together, so a start after this point makes a
        // new system thread.
        thread->running.store(false);
        thread->workerAlive = false;
        return nullptr;
    }
}

} // namespace yktypes
