// vorn-run end to end on the engine's test game: it boots under SDL's offscreen driver, runs its
// frames through the game's hooks, tears down and exits; fatal paths end with a message and a failure
// status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <yktypes/testing/fifo.h>
#include <yktypes/testing/tempdir.h>

#include "screenshottesting.h"

namespace {

const std::string game = std::string(VORN_FIXTURES) + "/game";

// What every run gets: the offscreen driver, no display for boxes, a private data folder and a trace.
std::vector<std::string> environment(const yktypes::testing::TempDir& folder)
{
    return {"SDL_VIDEODRIVER=offscreen", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_DATA_HOME=" + folder.path,
            "VORN_TRACE=" + (folder / "trace.txt")};
}

// The test game laid over with the seek game, which starts on a room: the test game names no start scene.
std::string seekGame(const yktypes::testing::TempDir& folder, const std::string& name = "seek")
{
    const std::string path = folder / name;
    vorn_tools::testing::copyGame(game, std::string(VORN_TEST_DATA) + "/seekgame", path);
    return path;
}

int countLines(const std::string& text, const std::string& start)
{
    int count = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (text.compare(at, start.size(), start) == 0)
            ++count;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}

TEST(VornRun, BootsRunsThreeFramesAndTearsDown)
{
    const yktypes::testing::TempDir folder;
    const std::string output = folder / "output.txt";
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_RUN, {seekGame(folder), "--frames", "3"}, environment(folder), output),
              0)
        << yktypes::testing::slurp(output);
    const std::string log = yktypes::testing::slurp(output);
    const size_t start = log.find("[vorn] Initializing VORN (v3.5.0, Lua 5.1.5)");
    const size_t project = log.find("[vorn] Starting project 'Test Game'");
    const size_t end = log.find("[vorn] VORN destroyed");
    ASSERT_NE(start, std::string::npos) << log;
    EXPECT_LT(start, project);
    EXPECT_LT(project, end);
    EXPECT_NE(end, std::string::npos) << log;

    const std::string trace = yktypes::testing::slurp(folder / "trace.txt");
    EXPECT_EQ(countLines(trace, "init()"), 1) << trace;
    EXPECT_EQ(countLines(trace, "update(0.016667)"), 3) << trace;
    // The first run wrote the player's copy of the settings.
    EXPECT_NE(yktypes::testing::slurp(folder / "Belmir Games/Test Game/vorn.cfg").find("fullscreen: 0\n"),
              std::string::npos);
    EXPECT_NE(yktypes::testing::slurp(folder / "Belmir Games/Test Game/game.log").find("VORN destroyed"),
              std::string::npos);
}

TEST(VornRun, SavesTheLastFrame)
{
    const yktypes::testing::TempDir folder;
    const std::string shot = folder / "shot.png";
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_RUN, {seekGame(folder), "--frames", "2", "--screenshot", shot},
                                              environment(folder), folder / "output.txt"),
              0);
    vorn_tools::testing::Picture picture;
    ASSERT_TRUE(vorn_tools::testing::readPng(shot, picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
}

TEST(VornRun, AnEventListClicksAHiddenObjectOfTheGame)
{
    const yktypes::testing::TempDir folder;
    const std::string seek = seekGame(folder);
    const std::string events = folder.write("events.txt", "frame 3\nclick 150 130\nframe 3\n");
    const std::string output = folder / "output.txt";
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_RUN, {seek, "--frames", "10", "--events", events},
                                              environment(folder), output),
              0)
        << yktypes::testing::slurp(output);
    const std::string log = yktypes::testing::slurp(output);
    EXPECT_NE(log.find("activating scene room"), std::string::npos) << log;
    EXPECT_NE(log.find("$found_key: '1' (was '0')"), std::string::npos) << log;
}

TEST(VornRun, WheelSecondButtonTouchAndFocusLinesReachTheGame)
{
    const yktypes::testing::TempDir folder;
    const std::string seek = seekGame(folder);
    const std::string events = folder.write("events.txt", R"(frame 3
# A wheel notch up over the scene zooms in; a right click.
move 320 240
wheel 0 -1
frame 2
click 320 240 right
frame 2
# Away and back: the clock stands still meanwhile.
focus off
frame 2
focus on
# Two fingers: the touch input mode; a pointer line brings the mouse back.
touch down 100 100
touch down 200 200
frame 2
touch move 80 80 0
frame 2
touch up 80 80 0
touch up 200 200 0
frame 2
move 10 10
frame 2
)");
    const std::string output = folder / "output.txt";
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_RUN, {seek, "--frames", "40", "--events", events},
                                              environment(folder), output),
              0)
        << yktypes::testing::slurp(output);
    const std::string trace = yktypes::testing::slurp(folder / "trace.txt");
    // What the game heard, in order, up to the mouse's return.
    std::vector<std::string> lines;
    for (size_t at = 0; at < trace.size() && (lines.empty() || lines.back() != "mode mouse");) {
        const size_t end = std::min(trace.find('\n', at), trace.size());
        const std::string line = trace.substr(at, end - at);
        for (const char* start : {"scale ", "altreleased ", "OnFocusChanged", "update(0)", "mode ", "touches "})
            if (line.rfind(start, 0) == 0)
                lines.push_back(line);
        at = end + 1;
    }
    const std::vector<std::string> expected = {
        "scale 1.000000,1.000000", "scale 1.100000,1.100000", "altreleased 2", "OnFocusChanged(false)", "update(0)",
        "update(0)", "OnFocusChanged(true)", "mode touch", "touches 2", "touches 2",
        // The fingers spread apart: the scene zooms in further.
        "scale 1.231444,1.231444", "touches 0", "mode mouse"};
    EXPECT_EQ(lines, expected) << trace;
}

TEST(VornRun, FatalPathsEndWithAMessageAndAFailureStatus)
{
    const yktypes::testing::TempDir folder;
    const std::string broken = folder.write("broken/cfg/vorn.cfg", "title: Test Game\nwidth 640\n");
    const std::string badTitle = folder.write("title/cfg/vorn.cfg", "title: Test Game!\n");
    const std::string badSize = folder.write("size/cfg/vorn.cfg", "title: Test Game\nwidth: wide\nheight: 1\n");
    folder.mkdir("empty");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{folder / "broken"}, 1, "VORN ERROR\n[Session.cpp:351] invalid cfg line 'width 640'"},
        {{folder / "title"}, 1, "VORN ERROR\n[Session.cpp:429] Invalid 'title' property in cfg file"},
        {{folder / "empty"}, 1, "VORN ERROR\n"},
        {{folder / "size"}, 1, "VORN ERROR!\nAn error has ocurred!\n\nDetails:\n"},
        // As in the player: a folder that cannot be opened is a failed start, not a wrong command line.
        {{folder / "nowhere"}, 1, "vorn-run: cannot open the game folder '" + (folder / "nowhere") + "'"},
        {{game, "--frames", "none"}, 2, "usage: vorn-run"},
        {{}, 2, "no game folder"},
        {{game, "--events", folder.write("events.txt", "click 1 2\nkeydown\n")}, 2, "line 2 of the event list"},
        // An input list is a regular file: a folder or a device is refused as a missing list is.
        {{game, "--events", folder / "nolist"}, 2, "cannot read the event list '" + (folder / "nolist") + "'"},
        {{game, "--frames", "2", "--events", folder / "empty"}, 2,
         "cannot read the event list '" + (folder / "empty") + "'"},
        {{game, "--frames", "2", "--events", "/dev/null"}, 2, "cannot read the event list '/dev/null'"},
    };
    const std::string output = folder / "output.txt";
    for (const auto& c : cases) {
        EXPECT_EQ(vorn_tools::testing::runProgram(VORN_RUN, c.args, environment(folder), output), c.status)
            << (c.args.empty() ? "" : c.args[0]);
        const std::string text = yktypes::testing::slurp(output);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    // A FIFO is refused as well, never waited on for a writer.
    ASSERT_TRUE(yktypes::testing::makeFifo(folder / "fifo"));
    int status = -1;
    EXPECT_FALSE(yktypes::testing::waitsOnFifo(folder / "fifo", [&] {
        status = vorn_tools::testing::runProgram(VORN_RUN, {game, "--frames", "2", "--events", folder / "fifo"},
                                                 environment(folder), output);
    }));
    EXPECT_EQ(status, 2);
    EXPECT_NE(yktypes::testing::slurp(output).find("cannot read the event list '" + (folder / "fifo") + "'"),
              std::string::npos)
        << yktypes::testing::slurp(output);

    // Before its box, a broken configuration names the game folder and the file to mend.
    vorn_tools::testing::runProgram(VORN_RUN, {folder / "broken"}, environment(folder), output);
    const std::string place = "[vorn] ERROR: Stopped on an error in the game folder '" +
                              std::filesystem::canonical(folder / "broken").string() +
                              "', file 'cfg/vorn.cfg': [Session.cpp:351] invalid cfg line 'width 640'";
    EXPECT_NE(yktypes::testing::slurp(output).find(place), std::string::npos) << yktypes::testing::slurp(output);
}

// A start that fails once the sound device is open (OpenAL Soft's null device, its mixer thread
// running) ends with status 1, never in an abort, and says where the fault lies: the game folder and,
// where there is one, the file to mend, in the output and in the game's log. The first case runs five
// times: an exit racing the mixer thread aborted in most runs, not all.
TEST(VornRun, FatalStartsWithTheSoundOnEndWithStatusOneEveryTime)
{
    const yktypes::testing::TempDir folder;
    const std::string seekDefinition = "data/chapters/seek/seek.datadef";
    const struct {
        const char* name;
        const char* settings; // the local configuration, over the test game's
        std::function<void(const std::string& game)> breakGame;
        std::string file;
        const char* message;
    } cases[] = {
        {"texture", "scene: seek.room\n",
         [&](const std::string& path) {
             std::ofstream(path + "/" + seekDefinition) << "<Dataset>\n  <Texture filename=\"nosuch\"/>\n</Dataset>\n";
         },
         seekDefinition, "'data/chapters/seek/nosuch' could not be opened!"},
        {"uidataset", "scene: seek.room\n",
         [](const std::string& path) { std::filesystem::remove(path + "/data/ui/ui.dts"); }, "data/ui/ui.dts",
         "'data/ui/ui.dts' could not be opened!"},
        {"chapterdefinition", "scene: seek.room\n",
         [&](const std::string& path) { std::filesystem::remove(path + "/" + seekDefinition); }, seekDefinition,
         "'data/chapters/seek/seek.datadef' could not be opened!"},
        {"xml", "scene: seek.room\n",
         [&](const std::string& path) {
             std::ofstream(path + "/" + seekDefinition) << "<Dataset>\n  <Texture filename=\"x\">\n</Dataset>\n";
         },
         seekDefinition, "An error occcured parsing XML file 'data/chapters/seek/seek.datadef'"},
        {"scene", "scene: seek.rom\n", nullptr, "", "Scene 'rom' not found in chapter 'seek'"},
        {"chapter", "scene: seke.room\n", nullptr, "", "Chapter 'seke' not found!"},
        {"nostartscene", "", nullptr, "cfg/vorn.cfg",
         "No start scene: the key 'scene' is missing or empty in 'cfg/vorn.cfg'"},
    };
    std::vector<std::string> env = environment(folder);
    env.push_back("ALSOFT_DRIVERS=null");
    const std::string output = folder / "output.txt";
    const std::string log = folder / "Belmir Games/Test Game/game.log";
    for (const auto& c : cases) {
        const std::string path = seekGame(folder, c.name);
        folder.write(std::string(c.name) + "/cfg/vorn.cfg.local", std::string("audio_mute: 0\n") + c.settings);
        if (c.breakGame)
            c.breakGame(path);
        for (int run = 0; run < (&c == cases ? 5 : 1); ++run)
            ASSERT_EQ(vorn_tools::testing::runProgram(VORN_RUN, {path, "--frames", "5"}, env, output), 1)
                << c.name << ", run " << run + 1 << ":\n" << yktypes::testing::slurp(output);
        const std::string text = yktypes::testing::slurp(output);
        EXPECT_NE(text.find("Audio system created: "), std::string::npos) << text;
        const std::string place = "ERROR: Stopped on an error in the game folder '" +
                                  std::filesystem::canonical(path).string() + "'" +
                                  (c.file.empty() ? "" : ", file '" + c.file + "'") + ": [";
        EXPECT_NE(text.find("[vorn] " + place), std::string::npos) << c.name << ":\n" << text;
        // Once: standard error does not repeat what the log printed.
        EXPECT_EQ(text.find(place, text.find(place) + 1), std::string::npos) << c.name << ":\n" << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ":\n" << text;
        EXPECT_LT(text.find(place), text.find("VORN ERROR!")) << c.name << ":\n" << text;
        EXPECT_NE(yktypes::testing::slurp(log).find(place), std::string::npos) << c.name;
    }
}

} // namespace
