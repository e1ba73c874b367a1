#pragma once
// Files tests put into the shared test game before they run. Test cases of several binaries run at the
// same time and may write the same file, while others copy the whole game folder: each file is written
// under a temporary name in a folder outside the game and renamed into place, so no reader ever sees half
// a file and a copy never lists a file that then vanishes.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <yktypes/testing/tempdir.h>

namespace vorn::testing {

inline void writeFixtureFile(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder);
    const std::filesystem::path incoming = std::filesystem::path(VORN_FIXTURES) / ".incoming";
    std::filesystem::create_directories(incoming);
    const std::string temporary =
        (incoming / (std::filesystem::path(path).filename().string() + "." + std::to_string(getpid()))).string();
    std::ofstream(temporary, std::ios::binary) << bytes;
    std::rename(temporary.c_str(), path.c_str());
}

inline void copyFixtureFile(const std::string& from, const std::string& to)
{
    writeFixtureFile(to, yktypes::testing::slurp(from));
}

} // namespace vorn::testing
