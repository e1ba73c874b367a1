#pragma once
// Sends standard output to /dev/null while it lives, for benchmarks and tests whose log lines would
// flood the console (the log writes every line there) or mix with a benchmark's report. Where
// /dev/null cannot be opened, output stays where it was.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace yktypes::testing {

class SilencedStdout {
public:
    SilencedStdout()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0)
            dup2(null, STDOUT_FILENO);
        if (null >= 0)
            close(null);
    }
    ~SilencedStdout()
    {
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
    SilencedStdout(const SilencedStdout&) = delete;
    SilencedStdout& operator=(const SilencedStdout&) = delete;

private:
    int saved = -1;
};

} // namespace yktypes::testing
