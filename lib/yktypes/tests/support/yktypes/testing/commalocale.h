#pragma once
// Makes a German locale (decimal comma) the process's for the life of the guard, as a script's
// os.setlocale could: builds it with localedef. Building takes longer than most test binaries run, so
// the first test process of a build tree keeps the locale it built in the tree (YKTYPES_TEST_LOCALES)
// and later ones load that copy; a kept copy that will not load is built anew. When it cannot be
// built, active() is false and the process locale is unchanged.

#include "yktypes/testing/tempdir.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace yktypes::testing {

class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
#ifdef YKTYPES_TEST_LOCALES
        // The C library remembers a locale it did not find: the kept folder is only asked once it is there.
        const std::string kept = YKTYPES_TEST_LOCALES;
        std::error_code ignored;
        bool keptWillNotLoad = false;
        if (std::filesystem::exists(kept + "/de_DE.UTF-8", ignored)) {
            if (use(kept)) {
                built = true;
                return;
            }
            // Built by another C library: it goes, and the next process keeps the copy it builds.
            std::filesystem::remove_all(kept, ignored);
            keptWillNotLoad = true;
        }
        // Built beside the kept folder, so that it can be renamed into its place whole.
        std::filesystem::create_directories(std::filesystem::path(kept).parent_path(), ignored);
        std::string fresh = kept + ".XXXXXX";
        if (!mkdtemp(fresh.data()))
            return;
        const bool made = build(fresh);
        if (made && !keptWillNotLoad && std::rename(fresh.c_str(), kept.c_str()) == 0) {
            built = use(kept);
            return;
        }
        // Another process kept its copy first: this one is used, and removed at the end.
        own = fresh;
        built = made && use(fresh);
#else
        if (!folder.path.empty() && build(folder.path))
            built = use(folder.path);
#endif
    }
    ~CommaDecimalLocale()
    {
        if (built) {
            std::setlocale(LC_ALL, "C");
            unsetenv("LOCPATH");
        }
        if (!own.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(own, ignored);
        }
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool active() const { return built; }

private:
    // Builds the locale into the folder.
    static bool build(const std::string& path)
    {
        const std::string command = "localedef -i de_DE -f UTF-8 '" + path + "/de_DE.UTF-8' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    // Makes the locale in the folder the process's; false (and nothing changed) when it does not load.
    static bool use(const std::string& path)
    {
        setenv("LOCPATH", path.c_str(), 1);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return true;
        unsetenv("LOCPATH");
        return false;
    }

#ifndef YKTYPES_TEST_LOCALES
    TempDir folder;
#endif
    std::string own;
    bool built = false;
};

} // namespace yktypes::testing
