#pragma once
// Running a demonstration program and reading the screenshot it saved.

#include <png.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn_tools::testing {

struct Rgb {
    int r, g, b;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;

    Rgb at(int x, int y) const
    {
        const unsigned char* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2]};
    }

    // The number of pixels in the rectangle (x, y, w, h) for which test(colour) holds.
    template <class Test>
    int count(int x, int y, int w, int h, Test test) const
    {
        int n = 0;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                n += test(at(column, row)) ? 1 : 0;
        return n;
    }
};

inline bool readPng(const std::string& filename, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, filename.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

// Runs a program with arguments and extra environment entries ("NAME=value"); its exit status, or -1
// when it did not exit normally. Its output (standard output and error) goes to outputFile when one is
// named. The program inherits the test's sanitizer options: in a sanitizer tree it ends in the leak
// check a player's run ends in, and a report makes its status 1.
inline int runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const std::string& outputFile = "")
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        if (!outputFile.empty() && (!freopen(outputFile.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0))
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A copy of a game folder at target with the files of overlay laid over it (overlay's files replace
// the game's of the same name).
inline void copyGame(const std::string& game, const std::string& overlay, const std::string& target)
{
    namespace fs = std::filesystem;
    fs::copy(game, target, fs::copy_options::recursive);
    fs::copy(overlay, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

} // namespace vorn_tools::testing
