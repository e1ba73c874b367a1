#pragma once
// The process's own memory as the kernel reports it in /proc/self/status, for the checks of resident
// memory (label memory).

#include <cstring>
#include <fstream>
#include <string>

namespace yktypes::testing {

// A field of /proc/self/status in kilobytes (VmHWM: the peak resident set, VmRSS: the current one);
// -1 when there is no such field.
inline long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

}  // namespace yktypes::testing
