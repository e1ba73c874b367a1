#pragma once
// A named system thread that runs one function.
//
// The running flag is also the stop request: a worker loops while isRunning() holds, and join clears
// the flag before it waits. Only start sets the flag, so a join that comes before the worker has begun
// still stops it. A Thread is joined by its owner before it is destroyed and may be started again after
// join. A subclass that replaces execute must join in its own destructor.

#include "yktypes/ystr.h"

#include <pthread.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace yktypes {

class Thread {
public:
    using Function = std::function<void(Thread*)>;

    explicit Thread(Function function = nullptr, const ystr& name = "");
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Warns, stops and waits for a thread that is still running.
    virtual ~Thread();

    // Sets running and makes sure the function runs from now on: starts the system thread, or, while
    // the system thread is still alive (even when its function is just returning), has it run the
    // function once more after the current run. A thread that has ended but was not joined is joined
    // first. False, with an error logged, when the system thread could not be created.
    bool start();
    // Clears running, cancels a run asked for by start, and waits for the system thread to end.
    void join();
    bool isRunning() const { return running.load(); }
    const ystr& getName() const { return name; }

    // Names the calling system thread for debuggers and tools (cut to the system's 15 bytes).
    static void setOsThreadName(const ystr& name);

protected:
    // Runs the function with this Thread, then clears running unless start asked for another run.
    virtual void execute();

private:
    static void* threadEntry(void* thread);
    // Clears running at the end of a run, unless start asked for another one meanwhile.
    void endRun();

    Function function;
    ystr name;
    pthread_t handle{};
    bool hasHandle = false;
    std::atomic<bool> running{false};
    // Shared by the owner and the worker: the system thread has not yet decided to end, and start
    // asked it for another run.
    std::mutex lifecycle;
    bool workerAlive = false;
    bool runAgain = false;
};

} // namespace yktypes
