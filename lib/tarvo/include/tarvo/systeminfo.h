#pragma once
// What the program knows about the machine it runs on.

#include <vtypes/vector2.h>
#include <yktypes/ystr.h>

namespace tarvo {

// A plain record, copied by value to callers. The values are the defaults until the first
// getSystemInfo call detects them.
struct SystemInfo {
    ystr name;                   // operating system, e.g. "Linux"
    ystr cpuArch = "x86";        // machine architecture, e.g. "x86_64"
    int cpuBits = 32;            // pointer width of this build
    float osVersion = 1.0f;      // kernel major.minor
    int cpuCores = 1;            // online processors
    int ram = 256;               // physical memory in MB
    vtypes::Vector2 displayResolution{0.0f, 0.0f};  // primary display in pixels
    float displayDpi = 0.0f;
    ystr locale;                 // ISO 639 language in lower case ("en" when unknown)
    ystr localeVariant;          // ISO 3166 country in upper case, or empty
};

// The library's record; holds its defaults until the first getSystemInfo call.
extern SystemInfo systemInfo;

// Detects the record on the first call (main thread), then returns a copy of it.
SystemInfo getSystemInfo();

}  // namespace tarvo
