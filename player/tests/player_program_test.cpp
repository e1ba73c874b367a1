// vorn-player end to end on the engine's test game: it takes the single-instance lock, boots under
// SDL's offscreen driver, runs its frames, tears down and exits; a second copy and bad command lines
// end with their messages and statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <yktypes/testing/tempdir.h>

#include "screenshottesting.h"

namespace {

const std::string game = std::string(VORN_FIXTURES) + "/game";

// What every run gets: the offscreen driver, no display for boxes, a private data folder and a lock
// folder of its own.
std::vector<std::string> environment(const yktypes::testing::TempDir& folder)
{
    mkdir((folder / "run").c_str(), 0700);
    return {"SDL_VIDEODRIVER=offscreen", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_DATA_HOME=" + folder.path,
            "XDG_RUNTIME_DIR=" + (folder / "run")};
}

TEST(VornPlayer, RunsTheGameToAScreenshotAndExitsCleanly)
{
    const yktypes::testing::TempDir folder;
    const std::string output = folder / "output.txt";
    const std::string shot = folder / "shot.png";
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, {game, "--frames", "3", "--screenshot", shot, "one", "two"},
                                              environment(folder), output),
              0)
        << yktypes::testing::slurp(output);
    const std::string log = yktypes::testing::slurp(output);
    const size_t start = log.find("[vorn] Starting project 'Test Game'");
    const size_t end = log.find("[vorn] VORN destroyed");
    ASSERT_NE(start, std::string::npos) << log;
    EXPECT_LT(start, end);
    // The test game carries no cross-promotion data: the library stays off and teardown skips it.
    EXPECT_NE(log.find("[vornplayer] Unable to find kudrel games path, disabling kudrel features."), std::string::npos);
    EXPECT_EQ(log.find("[kudrel]"), std::string::npos) << log;
    EXPECT_NE(end, std::string::npos) << log;
    vorn_tools::testing::Picture picture;
    ASSERT_TRUE(vorn_tools::testing::readPng(shot, picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);

    // The lock stays behind as a private file in the private folder.
    struct stat lock {};
    ASSERT_EQ(stat((folder / "run/VORN.lock").c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 0777, 0600u);
}

TEST(VornPlayer, GameFolderOptionAndSeedAreTakenBeforeTheGameStarts)
{
    const yktypes::testing::TempDir folder;
    const std::string output = folder / "output.txt";
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, {"--game", game, "--frames", "2", "--seed", "7"},
                                              environment(folder), output),
              0);
    EXPECT_NE(yktypes::testing::slurp(output).find("[vorn-player] Random generator reseeded with 7"), std::string::npos)
        << yktypes::testing::slurp(output);
}

TEST(VornPlayer, ASecondCopyWarnsAndExitsZero)
{
    const yktypes::testing::TempDir folder;
    const std::vector<std::string> env = environment(folder);
    // The first copy: this process holds the lock as a running player would.
    const int held = open((folder / "run/VORN.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string output = folder / "output.txt";
    EXPECT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, {game, "--frames", "2"}, env, output), 0);
    const std::string text = yktypes::testing::slurp(output);
    EXPECT_NE(text.find("already running!"), std::string::npos) << text;
    EXPECT_EQ(text.find("Starting project"), std::string::npos) << text;
    close(held);
}

TEST(VornPlayer, BadCommandLinesAndBrokenGamesFailWithAMessage)
{
    const yktypes::testing::TempDir folder;
    const std::string broken = folder.write("broken/cfg/vorn.cfg", "title: Test Game\nwidth 640\n");
    const std::string events = folder.write("events.txt", "click 1 2\nwiggle\n");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{folder / "broken", "--frames", "2"}, 1, "invalid cfg line 'width 640'"},
        {{"--game", folder / "nowhere"}, 1, "cannot open the game folder"},
        {{game, "--frames", "none"}, 2, "usage: vorn-player"},
        {{game, "--frames"}, 2, "--frames needs a value"},
        {{game, "--seed", "x"}, 2, "--seed needs a whole number"},
        {{game, "--bogus"}, 2, "unknown option '--bogus'"},
        {{game, "--events", events}, 2, "line 2"},
    };
    const std::string output = folder / "output.txt";
    for (const auto& c : cases) {
        EXPECT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, c.args, environment(folder), output), c.status)
            << c.message;
        const std::string text = yktypes::testing::slurp(output);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

} // namespace
