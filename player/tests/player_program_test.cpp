// vorn-player end to end on the engine's test game: it takes the single-instance lock, boots under
// SDL's offscreen driver, runs its frames, tears down and exits; a second copy and bad command lines
// end with their messages and statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <yktypes/testing/tempdir.h>

#include "kudrelgame.h"
#include "screenshottesting.h"

namespace {

// Only runs that must end before the game starts are pointed straight at this fixture folder: the
// second copy, the help text and the bad command lines. Tests that let a game start copy it into a
// temporary folder first.
const std::string game = std::string(VORN_FIXTURES) + "/game";

// What every run gets: the offscreen driver, no display for boxes, a private data folder and a lock
// folder of its own.
std::vector<std::string> environment(const yktypes::testing::TempDir& folder)
{
    // The result is ignored because a test may call this several times for one folder; from the
    // second call on mkdir fails with EEXIST and the existing folder serves. Tests that put
    // something at the lock path themselves must call this first, since it makes the folder they
    // write into.
    mkdir((folder / "run").c_str(), 0700);
    // XDG_RUNTIME_DIR has to stay the last entry: the test of the lock without a runtime folder
    // replaces it through env.back(). Entries a test needs on top are appended to the returned
    // list.
    return {"SDL_VIDEODRIVER=offscreen", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_DATA_HOME=" + folder.path,
            "XDG_RUNTIME_DIR=" + (folder / "run")};
}

// The test game laid over with the seek game, which starts on a room: the test game names no start scene.
std::string seekGame(const yktypes::testing::TempDir& folder)
{
    // The target name "seek" is fixed, and some tests drop the returned path and build folder /
    // "seek" themselves, so changing the name here means changing them too.
    vorn_tools::testing::copyGame(game, std::string(VORN_TOOLS_TEST_DATA) + "/seekgame", folder / "seek");
    return folder / "seek";
}

TEST(VornPlayer, RunsTheGameToAScreenshotAndExitsCleanly)
{
    const yktypes::testing::TempDir folder;
    const std::string output = folder / "output.txt";
    const std::string shot = folder / "shot.png";
    // The game copy and the "run" folder are both made while the arguments are evaluated, so they
    // exist before the program starts. They touch different subfolders, so the unspecified
    // evaluation order does not matter.
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER,
                                              {seekGame(folder), "--frames", "3", "--screenshot", shot},
                                              environment(folder), output),
              0)
        << yktypes::testing::slurp(output);
    const std::string log = yktypes::testing::slurp(output);
    const size_t start = log.find("[vorn] Starting project 'Test Game'");
    const size_t end = log.find("[vorn] VORN destroyed");
    ASSERT_NE(start, std::string::npos) << log;
    // find gives npos, the largest size_t, for text that is absent, so this comparison would also
    // hold if the closing message were missing. The check of end against npos further down is what
    // proves that teardown was reached.
    EXPECT_LT(start, end);
    // The test game carries no cross-promotion data: the library stays off and teardown skips it.
    EXPECT_NE(log.find("[vornplayer] Unable to find kudrel games path, disabling kudrel features."), std::string::npos);
    // The brackets matter: the line that reports the missing games path carries the tag
    // [vornplayer] and has the bare word kudrel in it, so only a message logged by the library
    // itself would match here.
    EXPECT_EQ(log.find("[kudrel]"), std::string::npos) << log;
    EXPECT_NE(end, std::string::npos) << log;
    vorn_tools::testing::Picture picture;
    ASSERT_TRUE(vorn_tools::testing::readPng(shot, picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);

    // The lock stays behind as a private file in the private folder.
    struct stat lock {};
    ASSERT_EQ(stat((folder / "run/VORN.lock").c_str(), &lock), 0);
    // st_mode also holds the file type; the mask 0777 leaves just the permission bits, so a
    // regular file with mode 0100600 compares as 0600.
    EXPECT_EQ(lock.st_mode & 0777, 0600u);
}

TEST(VornPlayer, GameFolderOptionAndSeedAreTakenBeforeTheGameStarts)
{
    const yktypes::testing::TempDir folder;
    const std::string output = folder / "output.txt";
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, {"--game", seekGame(folder), "--frames", "2", "--seed", "7"},
                                              environment(folder), output),
              0);
    EXPECT_NE(yktypes::testing::slurp(output).find("[vorn-player] Random generator reseeded with 7"), std::string::npos)
        << yktypes::testing::slurp(output);
}

TEST(VornPlayer, TheLockIsAPrivateFileInAPrivateFolder)
{
    // Without a runtime folder the lock goes into a folder of the user's own under TMPDIR.
    const yktypes::testing::TempDir folder;
    std::vector<std::string> env = environment(folder);
    // This overwrites the runtime folder that environment() put last with an empty value, so the
    // player has to fall back on TMPDIR, which points into the same temporary folder and keeps the
    // run away from the real one.
    env.back() = "XDG_RUNTIME_DIR=";
    env.push_back("TMPDIR=" + folder.path);
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, {seekGame(folder), "--frames", "1"}, env, folder / "output.txt"),
              0)
        << yktypes::testing::slurp(folder / "output.txt");
    // The folder name ends in the effective user id, so user 1000 gets "tarvo-1000" and two users
    // sharing one TMPDIR get different folders.
    const std::string lockFolder = folder / ("tarvo-" + std::to_string(geteuid()));
    struct stat info {};
    // lstat does not follow links, so a symbolic link standing where the folder or the lock file
    // should be would fail the type checks below, even if it led to something of the right type.
    ASSERT_EQ(lstat(lockFolder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat((lockFolder + "/VORN.lock").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(VornPlayer, ALinkPlantedAtTheLockPathIsLeftAloneWithItsTarget)
{
    const yktypes::testing::TempDir folder;
    const std::vector<std::string> env = environment(folder);
    const std::string target = folder.write("precious.txt", "keep me");
    // The mode is set outright so that the umask has no say in it, and it differs from the 0600 of
    // a lock file: a player that changed permissions through the link would show up in the check
    // at the end.
    chmod(target.c_str(), 0644);
    ASSERT_EQ(symlink(target.c_str(), (folder / "run/VORN.lock").c_str()), 0);
    const std::string output = folder / "output.txt";
    // Failing to create the lock does not stop the player: it reports the problem, runs its frame
    // and ends with 0. Only a lock held by another copy ends the run, as the next test shows.
    EXPECT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, {seekGame(folder), "--frames", "1"}, env, output), 0)
        << yktypes::testing::slurp(output);
    EXPECT_NE(yktypes::testing::slurp(output).find("Cannot create the single-instance lock for 'VORN'"),
              std::string::npos)
        << yktypes::testing::slurp(output);
    struct stat info {};
    // Three things are checked: lstat looks at the path itself, which must still be a link and not
    // a file put in its place; then the target's mode; then its content, which opening with
    // truncation would have emptied.
    ASSERT_EQ(lstat((folder / "run/VORN.lock").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(yktypes::testing::slurp(target), "keep me");
}

TEST(VornPlayer, ASecondCopyWarnsAndEndsWithAFailureStatus)
{
    const yktypes::testing::TempDir folder;
    const std::vector<std::string> env = environment(folder);
    // The first copy: this process holds the lock as a running player would.
    const int held = open((folder / "run/VORN.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file description, so it holds until this descriptor is
    // closed at the end of the test, and the player, which opens the file for itself, runs into
    // it.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string output = folder / "output.txt";
    EXPECT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, {game, "--frames", "2"}, env, output), 1);
    const std::string text = yktypes::testing::slurp(output);
    EXPECT_NE(text.find("already running!"), std::string::npos) << text;
    // Status 1 alone could also come from a game that failed to load; the absent start message
    // shows that the second copy gave up before it got to the project.
    EXPECT_EQ(text.find("Starting project"), std::string::npos) << text;
    // The first copy still holds its lock.
    const int other = open((folder / "run/VORN.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // A second open of the same file conflicts with the first even within one process, so a
    // refusal means the lock is still held. It also shows that the path still names the locked
    // file: had the second copy put a new file there, this flock would succeed.
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    close(held);
}

TEST(VornPlayer, AnEventListHoldsKeysSavesShotsAndClicksIntoTheGame)
{
    const yktypes::testing::TempDir folder;
    vorn_tools::testing::copyGame(game, std::string(VORN_TOOLS_TEST_DATA) + "/seekgame", folder / "seek");
    // The list asks for 3 + 2 + 3 = 8 frames, which fits in the run's 12, so it is played to its
    // end. The key goes down as 17 and up as 0x11, the same code written in decimal and in
    // hexadecimal.
    const std::string events = folder.write("events.txt", "frame 3\nkeydown 17\nframe 2\nkeyup 0x11\nshot " +
                                                              (folder / "middle.png") + "\nclick 150 130\nframe 3\n");
    std::vector<std::string> env = environment(folder);
    env.push_back("VORN_TRACE=" + (folder / "trace.txt"));
    const std::string output = folder / "output.txt";
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER,
                                              {"--game", folder / "seek", "--events", events, "--frames", "12",
                                               "--screenshot", folder / "end.png"},
                                              env, output),
              0)
        << yktypes::testing::slurp(output);
    const std::string log = yktypes::testing::slurp(output);
    EXPECT_NE(log.find("$found_key: '1' (was '0')"), std::string::npos) << log;
    const std::string trace = yktypes::testing::slurp(folder / "trace.txt");
    // The trace writes both codes in decimal, however the list spelled them. The newline in the
    // searched text keeps a longer code such as 170 from matching.
    const size_t down = trace.find("keydown 17\n");
    const size_t up = trace.find("keyup 17\n");
    ASSERT_NE(down, std::string::npos) << trace;
    EXPECT_LT(down, up) << trace;
    // The two pictures come by different ways: middle.png from the list's own shot line, end.png
    // from the --screenshot option.
    for (const char* shot : {"middle.png", "end.png"}) {
        vorn_tools::testing::Picture picture;
        ASSERT_TRUE(vorn_tools::testing::readPng(folder / shot, picture)) << shot;
        EXPECT_EQ(picture.width, 640);
    }
}

// The lines of a trace that begin with start, in order.
std::vector<std::string> traceLines(const std::string& trace, const std::string& start)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < trace.size();) {
        // Without the clamp a last line with no newline would give npos, and end + 1 would wrap to
        // 0 and start over for ever. For "a\nb" the steps are at 0, end 1, then at 2, end 3, then
        // at 4, which ends the loop.
        const size_t end = std::min(trace.find('\n', at), trace.size());
        // Comparing at a fixed position tests just the beginning of the line. A line shorter than
        // start cannot match by running on into the next one, as long as start itself holds no
        // newline.
        if (trace.compare(at, start.size(), start) == 0)
            lines.push_back(trace.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(VornPlayer, TheListHoldsThePointerStillAcrossFramesWithoutPointerLines)
{
    // A long press on the hidden object: down, frames with no pointer line, then up.
    const yktypes::testing::TempDir folder;
    seekGame(folder);
    const std::string events = folder.write("events.txt", "frame 3\ndown 150 130\nframe 8\nup 150 130\nframe 3\n");
    std::vector<std::string> env = environment(folder);
    env.push_back("VORN_TRACE=" + (folder / "trace.txt"));
    const std::string output = folder / "output.txt";
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, {"--game", folder / "seek", "--events", events, "--frames", "30"},
                                              env, output),
              0)
        << yktypes::testing::slurp(output);
    // The game saw the pointer move once and stay, where it was pressed and let go.
    const std::string trace = yktypes::testing::slurp(folder / "trace.txt");
    // The whole list is compared, so a repeated line would fail too: neither the eight frames
    // without pointer lines nor the release at the same spot may add an entry after "pointer
    // 150,130".
    EXPECT_EQ(traceLines(trace, "pointer "), (std::vector<std::string>{"pointer 0,0", "pointer 150,130"})) << trace;
    EXPECT_NE(yktypes::testing::slurp(output).find("$found_key: '1' (was '0')"), std::string::npos);
}

TEST(VornPlayer, ARunThatLeavesItsListUnplayedOrItsScreenshotUnsavedFailsSayingWhich)
{
    const yktypes::testing::TempDir folder;
    seekGame(folder);
    const struct {
        std::string folder;
        std::string events;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        // The game ends itself (Q) before the click; the last frame is still saved.
        {"seek", "frame 3\nkey 81\nframe 2\nclick 150 130\n", {"--frames", "100", "--screenshot", folder / "end.png"},
         "before line 4 ('click 150 130')."},
        // The frames run out first.
        {"seek", "frame 3\n\nclick 400 400\nframe 50\nkey 65\n", {"--frames", "20"},
         "before line 5 ('key 65')."},
        {"seek", "", {"--frames", "2", "--screenshot", folder / "no/such/folder/shot.png"},
         "Could not save the screenshot '" + (folder / "no/such/folder/shot.png") + "'."},
    };
    const std::string output = folder / "output.txt";
    for (const auto& c : cases) {
        std::vector<std::string> args{"--game", folder / c.folder};
        // An empty list means the option is left out altogether, so in the third case the unsaved
        // screenshot is the only reason for the run to fail.
        if (!c.events.empty()) {
            args.push_back("--events");
            args.push_back(folder.write("events.txt", c.events));
        }
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, args, environment(folder), output), 1) << c.message;
        const std::string text = yktypes::testing::slurp(output);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // No case may find the object: the first run ends before its click on 150 130, the second
        // clicks elsewhere, at 400 400, and the third has no input.
        EXPECT_EQ(text.find("$found_key: '1'"), std::string::npos) << text;
    }
    vorn_tools::testing::Picture picture;
    // Only the first case writes end.png, so this shows that a run which ended with status 1 still
    // saved its last frame.
    EXPECT_TRUE(vorn_tools::testing::readPng(folder / "end.png", picture));
}

TEST(VornPlayer, HelpPrintsTheUsageAndEndsWithZero)
{
    const yktypes::testing::TempDir folder;
    const std::string output = folder / "output.txt";
    // The third command line shows that help wins over everything around it: a valid game folder
    // and frame count before it, and an unknown option after it that would otherwise end with
    // status 2.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {game, "--frames", "2", "-h", "--bogus"}}) {
        EXPECT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, args, environment(folder), output), 0) << args.back();
        const std::string text = yktypes::testing::slurp(output);
        // rfind with position 0 can match only at the very start, so nothing may be printed ahead
        // of the usage line.
        EXPECT_EQ(text.rfind("usage: vorn-player [--game DIR | DIR] [options]\n", 0), 0u) << text;
        EXPECT_NE(text.find("  --game DIR "), std::string::npos) << text;
        // The input list's steps are the guide's to explain.
        EXPECT_NE(text.find("  --events FILE "), std::string::npos) << text;
        EXPECT_NE(text.find("docs/making-a-game.md"), std::string::npos) << text;
        EXPECT_EQ(text.find(".h)"), std::string::npos) << text;
        EXPECT_EQ(text.find("Starting project"), std::string::npos) << text;
    }
}

// The test game with the cross-promotion data, the chapter "menu" and the given lines added to its local configuration.
std::string kudrelGame(const yktypes::testing::TempDir& folder, const std::string& settings)
{
    const std::string path = folder / "kudrelgame";
    // This copy makes the folder that the next steps add to, so it has to come first.
    std::filesystem::copy(game, path, std::filesystem::copy_options::recursive);
    vornplayer::testing::addKudrelData(path);
    std::filesystem::copy(std::string(VORN_TEST_DATA) + "/menu", path + "/data/chapters/menu",
                          std::filesystem::copy_options::recursive);
    // The settings are appended as they are after a finished line, so the caller passes whole
    // "key: value" lines, each with its own newline. The relative path repeats the folder name
    // chosen for path above.
    folder.write("kudrelgame/cfg/vorn.cfg.local", "voice_volume: 45\nupsell: data/kudrel/system/upsell/upsell.gui\n" + settings);
    return path;
}

TEST(VornPlayer, TheCrossPromotionLibraryIsShutDownBeforeTheEngine)
{
    const yktypes::testing::TempDir folder;
    const std::string path = kudrelGame(folder, "kudrel_id: a\nlanding_page: 1\nscene: ch2.hall\n");
    const std::string output = folder / "output.txt";
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, {path, "--frames", "5", "--screenshot", folder / "landing.png"},
                                              environment(folder), output),
              0)
        << yktypes::testing::slurp(output);
    const std::string log = yktypes::testing::slurp(output);
    const size_t landing = log.find("[vorn] activating scene KudrelStart");
    const size_t shown = log.find("[kudrel] Creating More-Games Screen.");
    const size_t library = log.find("[kudrel] Destroying Kudrel.");
    const size_t engine = log.find("[vorn] VORN destroyed");
    ASSERT_NE(landing, std::string::npos) << log;
    // The comparisons form a chain, landing < shown < library < engine. A missing message in the
    // middle has position npos, and the next comparison fails because nothing is greater than
    // npos; only the last one needs a check of its own.
    EXPECT_LT(landing, shown);
    EXPECT_LT(shown, library);
    EXPECT_LT(library, engine);
    EXPECT_NE(engine, std::string::npos) << log;
}

TEST(VornPlayer, ACrossPromotionGameThatCannotBeFoundEndsStartUpWithStatusOneWithTheSoundOn)
{
    // An unknown game id (five runs: an exit racing the sound device's mixer thread aborted in most
    // runs, not all), and a games folder without any game: the fatal report comes once the sound device
    // (OpenAL Soft's null device) is open, and the program still ends with 1.
    const yktypes::testing::TempDir folder;
    const std::string path = kudrelGame(folder, "audio_mute: 0\nkudrel_id: nosuch\n");
    std::vector<std::string> env = environment(folder);
    env.push_back("ALSOFT_DRIVERS=null");
    const std::string output = folder / "output.txt";
    // The order matters: emptying the games folder is not undone, so the unknown id has to be
    // tried first, while the folder still holds its games.
    for (const bool emptyGames : {false, true}) {
        if (emptyGames) {
            // The folder is removed with its content and made again, so the second case meets a
            // games folder that exists but is empty, not one that is missing.
            std::filesystem::remove_all(path + "/data/kudrel/games/test/games");
            std::filesystem::create_directories(path + "/data/kudrel/games/test/games");
        }
        for (int run = 0; run < (emptyGames ? 1 : 5); ++run)
            ASSERT_EQ(vorn_tools::testing::runProgram(VORN_PLAYER, {path, "--frames", "2"}, env, output), 1)
                << "run " << run + 1 << ":\n" << yktypes::testing::slurp(output);
        const std::string text = yktypes::testing::slurp(output);
        EXPECT_NE(text.find("Audio system created: "), std::string::npos) << text;
        EXPECT_NE(text.find("VORN ERROR"), std::string::npos) << text;
        EXPECT_NE(text.find("Game ID 'nosuch' does not match any directory"), std::string::npos) << text;
        // The message names the resolved path, so the expected text is passed through canonical as
        // well; a temporary folder reached through a link would otherwise be spelled differently.
        EXPECT_NE(text.find("Stopped on an error in the game folder '" + std::filesystem::canonical(path).string() +
                            "': "),
                  std::string::npos)
            << text;
    }
}

TEST(VornPlayer, BadCommandLinesAndBrokenGamesFailWithAMessage)
{
    const yktypes::testing::TempDir folder;
    // The second line lacks the colon after its key, which makes it the line the expected message
    // quotes.
    const std::string broken = folder.write("broken/cfg/vorn.cfg", "title: Test Game\nwidth 640\n");
    const std::string events = folder.write("events.txt", "click 1 2\nwiggle\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{folder / "broken", "--frames", "2"}, 1, "invalid cfg line 'width 640'"},
        // A mistyped folder, named either way, is never the current folder's game.
        {{"--game", folder / "nowhere"}, 1, "cannot open the game folder '" + (folder / "nowhere") + "'"},
        {{folder / "nowhere", "--frames", "2"}, 1, "cannot open the game folder '" + (folder / "nowhere") + "'"},
        {{game, "--game", game}, 2, "two game folders"},
        {{game, "--frames", "2", "extra"}, 2, "unknown argument 'extra'"},
        {{"--game"}, 2, "--game needs a value"},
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
