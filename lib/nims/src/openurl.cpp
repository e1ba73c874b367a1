#include "nims/desktop.h"

#include "nims/nims.h"

#include <yktypes/log.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace nims {

namespace {

// How long openUrl waits for the launcher to report an immediate failure (no browser, no handler).
constexpr auto launcherGrace = std::chrono::milliseconds(500);

bool isWebUrl(const ystr& url)
{
    std::size_t schemeLength = 0;
    for (const char* scheme : {"https:", "http:"}) {
        const std::size_t length = std::strlen(scheme);
        if (url.size() > length && strncasecmp(url.c_str(), scheme, length) == 0) {
            schemeLength = length;
            break;
        }
    }
    if (schemeLength == 0)
        return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

// The URL as it may appear in the log: control characters shown as "?".
ystr printable(const ystr& url)
{
    ystr out = url;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

} // namespace

bool openUrl(const ystr& url)
{
    if (!isWebUrl(url)) {
        yktypes::Log::warn(logTag, "Not opening '" + printable(url) +
                                       "': only http and https addresses without blanks or control characters open");
        return false;
    }
    yktypes::Log::write(logTag, "Opening URL: " + url, yktypes::Log::INFO);

    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
    if (error != 0) {
        yktypes::Log::warn(logTag, ystr("Could not start xdg-open: ") + std::strerror(error));
        return false;
    }

    // The launcher usually hands the URL over and ends at once; its status tells whether that worked.
    const auto deadline = std::chrono::steady_clock::now() + launcherGrace;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return true;
            yktypes::Log::warn(logTag, "The browser could not open URL: " + url);
            return false;
        }
        if (done < 0)
            return true; // someone else reaped it
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Still running (some launchers stay with the browser): reap it whenever it ends.
    std::thread([child] {
        int ignored = 0;
        waitpid(child, &ignored, 0);
    }).detach();
    return true;
}

} // namespace nims
