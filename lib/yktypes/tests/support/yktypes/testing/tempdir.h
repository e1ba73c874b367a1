#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end; a
// whole-file reader; and a guard that runs a test inside a folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace yktypes::testing {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir()
    {
        if (path.empty()) return;
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return path + "/" + name; }

    // Writes bytes to a file below the folder, making its folders; returns the file's path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        return write(name, bytes.data(), bytes.size());
    }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        return write(name, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void mkdir(const std::string& name) const { std::filesystem::create_directories(*this / name); }

    std::string path;

private:
    std::string write(const std::string& name, const char* bytes, std::size_t size) const
    {
        std::string file = *this / name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary).write(bytes, std::streamsize(size));
        return file;
    }
};

// Reads a whole file as bytes ("" when missing). The stream buffer is copied whole: the tests are
// built unoptimised, where a character iterator costs a call per byte.
inline std::string slurp(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs the current test inside a folder and goes back afterwards (resource names resolve against it).
class WorkingDir {
public:
    explicit WorkingDir(const std::string& folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingDir() { std::filesystem::current_path(previous); }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    std::filesystem::path previous;
};

}  // namespace yktypes::testing
