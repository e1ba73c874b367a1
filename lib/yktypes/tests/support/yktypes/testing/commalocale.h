#pragma once
// Makes a German locale (decimal comma) the process's for the life of the guard, as a script's
// os.setlocale could: builds it with localedef into a temporary folder. When it cannot be built,
// active() is false and the process locale is unchanged.

#include "yktypes/testing/tempdir.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace yktypes::testing {

class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
        if (folder.path.empty())
            return;
        std::string command = "localedef -i de_DE -f UTF-8 " + folder.path + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        setenv("LOCPATH", folder.path.c_str(), 1);
        built = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (!built)
            unsetenv("LOCPATH");
    }
    ~CommaDecimalLocale()
    {
        if (!built)
            return;
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool active() const { return built; }

private:
    TempDir folder;
    bool built = false;
};

} // namespace yktypes::testing
