#pragma once
// Named pipes put where a file should be, and a bounded run of a call that must never wait on one.
//
// Opening a FIFO blocks until its other end is opened, so code that forgets to refuse one hangs. The
// call runs on a thread; when it has not ended within the bound, the FIFO's other end is opened and
// closed again (which releases an open waiting for a reader or a writer) until it ends, and the result
// says it had to be released: a regression fails instead of hanging the test run.

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace yktypes::testing {

// Makes a FIFO at the path; false when it cannot.
inline bool makeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// Runs the call; true when it waited on the FIFO. An exception of the call is thrown again here.
inline bool waitsOnFifo(const std::string& fifo, const std::function<void()>& call,
                        std::chrono::seconds bound = std::chrono::seconds(20))
{
    // A released writer must not end the test run when it writes into the FIFO closed behind it.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::exception_ptr failure;
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread runner([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        done.set_value();
    });
    bool waited = false;
    for (auto wait = bound; finished.wait_for(wait) != std::future_status::ready; wait = std::chrono::seconds(1)) {
        waited = true;
        const int end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (end >= 0)
            ::close(end);
    }
    runner.join();
    std::signal(SIGPIPE, previous);
    if (failure)
        std::rethrow_exception(failure);
    return waited;
}

} // namespace yktypes::testing
