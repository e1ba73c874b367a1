#pragma once
// Runs a call in a child process under a time limit and a memory budget, for the tests of hostile
// input that must be refused quickly and without large allocations.
//
// The limit is processor time, so a busy machine does not make a quick call look slow; a call that
// waits without working (a hang) is stopped by a wall clock of ten times the limit plus ten seconds.
//
// Under a sanitizer the bytes the call holds allocated at once count against the budget, and the child
// stops at the first allocation past it. Without one the child's address space is capped, so an
// allocation past the budget fails instead.

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*)) __attribute__((weak));
int __sanitizer_get_ownership(const volatile void* pointer) __attribute__((weak));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer) __attribute__((weak));
}

namespace yktypes::testing {

enum class BoundedCall {
    Succeeded,      // the call returned true
    Failed,         // the call returned false
    TooSlow,        // still running when the processor time or the wall clock ran out
    TooMuchMemory,  // allocated more than the budget
    Crashed,        // ended any other way
};

inline const char* toString(BoundedCall result) {
    switch (result) {
        case BoundedCall::Succeeded: return "succeeded";
        case BoundedCall::Failed: return "failed";
        case BoundedCall::TooSlow: return "too slow";
        case BoundedCall::TooMuchMemory: return "too much memory";
        case BoundedCall::Crashed: return "crashed";
    }
    return "?";
}

namespace boundedcall {

inline std::int64_t budget = 0;
inline std::int64_t held = 0;  // bytes allocated since the hooks were installed, less those freed
constexpr int kOverBudget = 77;

inline void countAllocation(const volatile void*, std::size_t size) {
    held += std::int64_t(size);
    if (held > budget)
        _exit(kOverBudget);
}
// Called while the block is still allocated, so its size can be asked.
inline void countFree(const volatile void* pointer) {
    if (pointer && __sanitizer_get_ownership(pointer))
        held -= std::int64_t(__sanitizer_get_allocated_size(pointer));
}

// Bytes of address space the process uses now.
inline std::size_t addressSpaceInUse() {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * std::size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace boundedcall

inline BoundedCall runBounded(const std::function<bool()>& call, unsigned seconds, std::size_t bytes) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return BoundedCall::Crashed;
    if (child == 0) {
        const rlimit cpu{rlim_t(seconds), rlim_t(seconds) + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        alarm(seconds * 10 + 10);
        if (__sanitizer_install_malloc_and_free_hooks && __sanitizer_get_ownership && __sanitizer_get_allocated_size) {
            boundedcall::budget = std::int64_t(bytes);
            boundedcall::held = 0;
            __sanitizer_install_malloc_and_free_hooks(boundedcall::countAllocation, boundedcall::countFree);
        } else {
            const rlim_t cap = rlim_t(boundedcall::addressSpaceInUse() + bytes);
            const rlimit limit{cap, cap};
            setrlimit(RLIMIT_AS, &limit);
        }
        const bool result = call();
        std::fflush(nullptr);
        _exit(result ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return BoundedCall::Crashed;
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU ? BoundedCall::TooSlow
                                                                          : BoundedCall::Crashed;
    switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
        case 0: return BoundedCall::Succeeded;
        case 1: return BoundedCall::Failed;
        case boundedcall::kOverBudget: return BoundedCall::TooMuchMemory;
        default: return BoundedCall::Crashed;
    }
}

}  // namespace yktypes::testing
