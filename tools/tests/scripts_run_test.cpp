// scripts/run, the README's first command, on a copy of itself whose set-up, cmake and xvfb-run only
// record how they were called: the build takes the jobs CMAKE_BUILD_PARALLEL_LEVEL names, every
// processor without it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include <filesystem>
#include <string>

#include <yktypes/testing/tempdir.h>

#include "screenshottesting.h"

namespace {

// A stand-in for a program: it appends its name and arguments to calls.txt and succeeds.
void writeRecorder(const yktypes::testing::TempDir& folder, const std::string& name)
{
    const std::string file =
        folder.write("bin/" + name, "#!/bin/sh\necho \"" + name + " $*\" >>\"" + (folder / "calls.txt") + "\"\n");
    chmod(file.c_str(), 0755);
}

// The build line of a run of the copy with the given parallel level ("" for none).
std::string buildCall(const std::string& level)
{
    const yktypes::testing::TempDir folder;
    std::filesystem::create_directories(folder / "repo/scripts");
    std::filesystem::copy_file(SCRIPTS_RUN, folder / "repo/scripts/run");
    folder.write("repo/scripts/setup", "exit 0\n");
    writeRecorder(folder, "cmake");
    writeRecorder(folder, "xvfb-run");
    const std::string output = folder / "output.txt";
    const int status = vorn_tools::testing::runProgram(
        folder / "repo/scripts/run", {},
        {"PATH=" + (folder / "bin") + ":/usr/bin:/bin", "DISPLAY=", "WAYLAND_DISPLAY=",
         "CMAKE_BUILD_PARALLEL_LEVEL=" + level},
        output);
    EXPECT_EQ(status, 0) << yktypes::testing::slurp(output);
    const std::string calls = yktypes::testing::slurp(folder / "calls.txt");
    const size_t build = calls.find("cmake --build build");
    if (build == std::string::npos)
        return "no build in:\n" + calls;
    return calls.substr(build, calls.find('\n', build) - build);
}

TEST(ScriptsRun, BuildsWithTheJobsOfCmakeBuildParallelLevelOrEveryProcessor)
{
    EXPECT_EQ(buildCall("3"), "cmake --build build -j 3");
    // The processors as nproc counts them, in this process's environment as the script's.
    std::string processors(16, '\0');
    FILE* nproc = popen("nproc", "r");
    ASSERT_NE(nproc, nullptr);
    processors.resize(fread(processors.data(), 1, processors.size(), nproc));
    pclose(nproc);
    EXPECT_EQ(buildCall("") + "\n", "cmake --build build -j " + processors);
}

} // namespace
