/*
 * Fills the global systemInfo from the kernel, the C library, the environment and an installable
 * display query. Detection runs on the first getSystemInfo call, and later calls return copies of
 * the stored result. An empty locale marks the record as not yet detected, which works because
 * detect leaves a locale of at least two letters. A display query must therefore be installed
 * before that first call to have an effect.
 */
#include <tarvo/systeminfo.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platformservices.h"
#include "systemdetect.h"

namespace tarvo {

SystemInfo systemInfo;

namespace detail {

namespace {

DisplayResolutionQuery displayQuery = nullptr;

// An empty text passes, which is how parseLocale accepts a locale without a country.
bool isLetters(const ystr& text) {
    for (const char c : text) {
        // The cast matters: isalpha is undefined for negative values, which a plain char above 127
        // can be.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void setDisplayResolutionQuery(DisplayResolutionQuery query) {
    displayQuery = query;
}

DisplayResolutionQuery getDisplayResolutionQuery() {
    return displayQuery;
}

const char* localeSetting() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return value;
        }
    }
    return nullptr;
}

bool parseLocale(const char* value, ystr& language, ystr& country) {
    if (!value) {
        return false;
    }
    const std::string text(value, std::strcspn(value, ".@"));  // drop the codeset and modifier
    // "pt_BR.UTF-8" has become "pt_BR" here and splits into "pt" and "BR". Without an underscore,
    // substr takes the whole text as the language and the region stays empty.
    const std::string::size_type underscore = text.find('_');
    const ystr lang(text.substr(0, underscore));
    const ystr region(underscore == std::string::npos ? std::string() : text.substr(underscore + 1));
    if (lang.size() < 2 || lang.size() > 3 || !isLetters(lang) || !isLetters(region)) {
        return false;  // also "C" and "POSIX"
    }
    language = lang.toLower();
    country = region.toUpper();
    return true;
}

ystr machineArchitecture() {
    utsname names;
    return uname(&names) == 0 ? ystr(names.machine) : ystr("unknown");
}

float parseOsVersion(const char* release) {
    int major = 0;
    int minor = 0;
    if (!release || std::sscanf(release, "%d.%d", &major, &minor) != 2) {
        return 1.0f;
    }
    // The minor number goes behind the decimal point: 6 and 1 become the text "6.1", then 6.1f.
    return ystr::format("%d.%d", major, minor).toFloat();
}

}  // namespace detail

namespace {

void detect(SystemInfo& info) {
    utsname names;
    if (uname(&names) == 0) {
        info.name = names.sysname;
        info.cpuArch = names.machine;
        info.osVersion = detail::parseOsVersion(names.release);
    } else {
        info.name = "Linux";
    }
    info.cpuBits = static_cast<int>(sizeof(void*) * 8);

    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    info.cpuCores = cores > 0 ? static_cast<int>(cores) : 1;
    struct sysinfo memory;
    if (sysinfo(&memory) == 0) {
        // totalram counts units of mem_unit bytes. The product is formed in 64 bits, and the shift
        // by 20 turns it into mebibytes: 8589934592 bytes give 8192.
        const unsigned long long bytes =
            static_cast<unsigned long long>(memory.totalram) * static_cast<unsigned long long>(memory.mem_unit);
        info.ram = static_cast<int>(bytes >> 20);
    }

    if (const detail::DisplayResolutionQuery query = detail::getDisplayResolutionQuery()) {
        info.displayResolution = query();
    }
    info.displayDpi = 96.0f;

    info.locale = "en";
    info.localeVariant = "";
    // The defaults above must come first: parseLocale leaves them alone when no setting is found
    // or it cannot be parsed.
    detail::parseLocale(detail::localeSetting(), info.locale, info.localeVariant);
}

}  // namespace

SystemInfo getSystemInfo() {
    if (systemInfo.locale.empty()) {
        detect(systemInfo);
    }
    return systemInfo;
}

}  // namespace tarvo
