#pragma once
// Parsers behind the system-information detection, kept apart so that they can be tested.

#include <yktypes/ystr.h>

namespace tarvo::detail {

// The locale setting that names the user's language: LC_ALL, LC_MESSAGES, then LANG, the first
// that is set and not empty; null when none is.
const char* localeSetting();

// Splits a POSIX locale name such as "de_AT.UTF-8@euro" into its language ("de", lower case) and
// country ("AT", upper case, empty when absent). False, outputs untouched, for "C", "POSIX" and
// names whose language is not two or three letters.
bool parseLocale(const char* value, ystr& language, ystr& country);

// The machine architecture as the kernel names it ("x86_64", "aarch64", ...).
ystr machineArchitecture();

// The "major.minor" of a kernel release such as "6.1.0-18-amd64" as a float; 1.0 when unreadable.
float parseOsVersion(const char* release);

}  // namespace tarvo::detail
