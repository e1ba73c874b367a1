// The guide's example game in vorn-player: played from its input list (examples/hello.events) it
// shows the garden with the game's pointer and a hand over the lantern, finds the lantern, names it
// over the inventory, carries it from the inventory to the door, goes into the house, starts over
// from its menu, quits from it with the profile saved and ends with status 0, logging no warning and
// no error. The guide quotes the example's files, and the demo's where it shows them, as they are.
// Broken on purpose in the ways the guide's section on errors describes, it stops or shows its error
// screen with the very text the guide quotes, so the guide and the engine cannot drift apart.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <yktypes/testing/tempdir.h>

#include "screenshottesting.h"

namespace {

using vorn_tools::testing::Picture;
using vorn_tools::testing::Rgb;

// One run of the example (or of a broken copy) in a folder of its own.
struct Played {
    yktypes::testing::TempDir folder;
    int status = -1;
    std::string output, log;

    std::string game() const { return folder / "game"; }
    std::string file(const std::string& name) const { return folder / name; }
    std::string profileFile(const std::string& name) const
    {
        return yktypes::testing::slurp(folder / ("data/Belmir Games/Hello Vorn/Player/" + name));
    }
    // An input list of the run's own, and the frames the run lasts at most.
    std::vector<std::string> events(const std::string& steps, int frames) const
    {
        std::ofstream(folder / "steps.events") << steps;
        return {"--events", folder / "steps.events", "--frames", std::to_string(frames)};
    }
};

// A copy of the example to break, in the run's folder.
void copyHello(const Played& run)
{
    std::filesystem::copy(VORN_EXAMPLES_DIR "/hello", run.game(), std::filesystem::copy_options::recursive);
}

// The log's lines that hold a warning or an error.
std::string warningsAndErrors(const std::string& log)
{
    std::string found;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find("WARNING") != std::string::npos || line.find("ERROR") != std::string::npos)
            found += line + "\n";
        start = end + 1;
    }
    return found;
}

void play(Played& run, const std::string& game, const std::vector<std::string>& options)
{
    mkdir((run.folder / "run").c_str(), 0700);
    const std::vector<std::string> environment{
        "SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "DISPLAY=", "WAYLAND_DISPLAY=",
        "XDG_DATA_HOME=" + (run.folder / "data"), "XDG_RUNTIME_DIR=" + (run.folder / "run")};
    const yktypes::testing::WorkingDir here(run.folder.path);
    std::vector<std::string> args{"--game", game};
    args.insert(args.end(), options.begin(), options.end());
    run.status = vorn_tools::testing::runProgram(VORN_PLAYER, args, environment, run.folder / "output.txt");
    run.output = yktypes::testing::slurp(run.folder / "output.txt");
    run.log = yktypes::testing::slurp(run.folder / "data/Belmir Games/Hello Vorn/game.log");
}

// Whether the lines occur in the text in this order; the first one missing is named.
std::string missingInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        at = text.find(line, at);
        if (at == std::string::npos)
            return line;
        at += line.size();
    }
    return "";
}

// A screenshot of the run, read back at the window's size.
Picture screenshot(const Played& run, const std::string& name)
{
    Picture picture;
    const bool read = vorn_tools::testing::readPng(run.file(name), picture);
    EXPECT_TRUE(read && picture.width == 800 && picture.height == 600)
        << name << ": " << picture.width << " x " << picture.height;
    return picture;
}

// The lantern's lit glass, yellow to orange, in the 64 x 64 place from (x, y): where it lies in the grass
// unless told otherwise.
int lanternPixels(const Picture& picture, int x = 560, int y = 470)
{
    return picture.count(x, y, 64, 64, [](Rgb c) { return c.r > 230 && c.g > 140 && c.b < 130; });
}

// The wall of the house, violet, above the floor.
int houseWallPixels(const Picture& picture)
{
    return picture.count(0, 80, 480, 320, [](Rgb c) {
        return c.r > 80 && c.r < 130 && c.g > 55 && c.g < 100 && c.b > 100 && c.b < 150 && c.b > c.r;
    });
}

bool white(Rgb c)
{
    return c.r > 240 && c.g > 240 && c.b > 240;
}

// Hello's pointer: a white arrow whose tip is the pointer's place, drawn by the game's cursor hooks.
int pointerPixels(const Picture& picture, int x, int y)
{
    return picture.count(x, y, 24, 24, white);
}

// The hand over what can be taken: its palm lies left of the pointer's place, where the arrow has
// nothing.
int handPixels(const Picture& picture, int x, int y)
{
    return picture.count(x - 8, y + 8, 8, 20, white);
}

// The text of the label above the inventory pane.
int itemNamePixels(const Picture& picture)
{
    return picture.count(304, 486, 192, 36, white);
}

// The menu's buttons, slate blue.
int menuButtonPixels(const Picture& picture)
{
    return picture.count(280, 190, 240, 190, [](Rgb c) {
        return c.r > 35 && c.r < 65 && c.g > 50 && c.g < 80 && c.b > 75 && c.b < 110;
    });
}

TEST(HelloExample, FindsTheLanternCarriesItIntoTheHouseStartsOverAndQuits)
{
    Played run;
    // The list waits while a scene loads; the frame bound only ends a run that went wrong.
    play(run, VORN_EXAMPLES_DIR "/hello", {"--events", EXAMPLES_SOURCE "/hello.events", "--frames", "3000"});
    ASSERT_EQ(run.status, 0) << run.output;

    EXPECT_EQ(missingInOrder(run.log, {"[scripting] hello: profile Player", "[scripting] hello: scene hello.Garden",
                                       "$hello_lantern: '1' (was '0')", "[scripting] hello: found the lantern",
                                       "$items: 'lantern'", "[scripting] hello: achievement lantern",
                                       "activating scene House", "[scripting] hello: inside",
                                       "[scripting] hello: scene hello.House", "[scripting] hello: menu",
                                       "$hello_lantern: '0' (was '1')", "Profile 'Player' saved successfully.",
                                       "[scripting] hello: scene hello.Garden", "[scripting] hello: menu",
                                       "Profile 'Player' saved"}),
              "")
        << run.log;
    EXPECT_EQ(run.log.find("Scripting Error"), std::string::npos) << run.log;
    // A game that draws its own cursor and has no system cursors, run as it should: not a line for
    // a beginner to hunt down.
    EXPECT_EQ(warningsAndErrors(run.log), "");
    // Started over from the menu and saved: the new game, in the profile.
    const std::string saved = run.profileFile("vars.diff");
    EXPECT_NE(saved.find("profile_dir: Player\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("hello_lantern"), std::string::npos) << saved;
    EXPECT_FALSE(run.profileFile("achievements.bin").empty());

    const Picture garden = screenshot(run, "garden.png");
    EXPECT_GT(lanternPixels(garden), 300);
    EXPECT_EQ(houseWallPixels(garden), 0);
    EXPECT_GT(pointerPixels(garden, 400, 300), 60) << "the pointer where the list moved it";
    EXPECT_EQ(handPixels(garden, 400, 300), 0);
    // Over the lantern the pointer is a hand, found by the cursor's own hit test.
    EXPECT_GT(handPixels(screenshot(run, "hand.png"), 592, 502), 15);
    // Found, the lantern is gone from the grass once the scene was reset, and lies in the inventory's
    // first slot, at the pane's left edge; the pointer over it there shows its name from the texts.
    const Picture found = screenshot(run, "found.png");
    EXPECT_EQ(lanternPixels(found), 0);
    EXPECT_GT(lanternPixels(found, 304, 526), 300);
    EXPECT_EQ(itemNamePixels(found), 0);
    EXPECT_GT(itemNamePixels(screenshot(run, "name.png")), 40);
    // Carried to the door: the lantern under the pointer, and the pointer on it.
    const Picture carry = screenshot(run, "carry.png");
    EXPECT_GT(lanternPixels(carry, 148, 338), 300);
    EXPECT_GT(pointerPixels(carry, 180, 370), 60);
    const Picture house = screenshot(run, "house.png");
    EXPECT_GT(houseWallPixels(house), 100000);
    EXPECT_EQ(menuButtonPixels(house), 0);
    EXPECT_GT(menuButtonPixels(screenshot(run, "menu.png")), 20000);
    // Started over: the lantern back in the grass, the inventory empty.
    const Picture again = screenshot(run, "again.png");
    EXPECT_GT(lanternPixels(again), 300);
    EXPECT_EQ(lanternPixels(again, 304, 526), 0);
    EXPECT_EQ(menuButtonPixels(again), 0);
}

// The guide shows the example's written files whole, and parts of the demo's where it explains what
// the example does not have: each as the file has it, so that the guide's code is the code that runs.
TEST(HelloExample, TheGuideQuotesTheFilesItShowsAsTheyAre)
{
    const std::string guide = yktypes::testing::slurp(GUIDE);
    for (const char* file : {"hello/cfg/vorn.cfg", "hello/data/ui/ui.dts", "hello/data/ui/texts/texts.txt",
                             "hello/data/lib/cursor.lua", "hello/data/lib/hello.lua", "hello/data/lib/menu.lua",
                             "hello/data/chapters/hello/hello.datadef",
                             "hello/data/chapters/hello/scenes/Garden.scene",
                             "hello/data/chapters/hello/scenes/House.scene", "hello.events"}) {
        const std::string text = yktypes::testing::slurp(std::string(EXAMPLES_SOURCE "/") + file);
        ASSERT_FALSE(text.empty()) << file;
        EXPECT_NE(guide.find(text), std::string::npos) << "the guide does not show " << file << " as it is";
    }

    // The demo's parts: from a first line to a last one.
    struct Excerpt {
        const char* file;
        const char* first;
        const char* last;
    };
    const Excerpt excerpts[] = {
        {"data/chapters/house/scenes/Study.scene", "-- the door\n", "the way through.\")\n    return\n  end\n"},
        {"data/lib/demo.lua", "-- A short message in a box", "title = title, text = text})\nend\n"},
        {"data/lib/ui.lua", "-- The inventory: a wooden shelf", "\"rollover_label\", \"inventory_name\")\nend\n"},
    };
    for (const Excerpt& excerpt : excerpts) {
        const std::string text = yktypes::testing::slurp(std::string(DEMO_SOURCE "/") + excerpt.file);
        const size_t first = text.find(excerpt.first);
        ASSERT_NE(first, std::string::npos) << excerpt.file << ": " << excerpt.first;
        const size_t last = text.find(excerpt.last, first);
        ASSERT_NE(last, std::string::npos) << excerpt.file << ": " << excerpt.last;
        const std::string part = text.substr(first, last + std::strlen(excerpt.last) - first);
        EXPECT_NE(guide.find(part), std::string::npos) << "the guide does not quote " << excerpt.file << " as it is:\n"
                                                         << part;
    }
}

void replaceInFile(const std::string& file, const std::string& from, const std::string& to)
{
    std::string text = yktypes::testing::slurp(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
}

using Edit = std::function<void(const std::string& game)>;

// The first occurrence of a text in a file of the game, replaced.
Edit replacing(const std::string& file, const std::string& from, const std::string& to)
{
    return [=](const std::string& game) { replaceInFile(game + "/" + file, from, to); };
}

Edit removing(const std::string& file)
{
    return [=](const std::string& game) { EXPECT_TRUE(std::filesystem::remove(game + "/" + file)) << file; };
}

struct Breakage {
    const char* name;
    Edit edit;
    int status;            // 1: the player stopped with its fatal box; 0: the error screen showed
    const char* expected;  // printed by the player, and quoted by the guide
};

const char* const cfg = "cfg/vorn.cfg";
const char* const dataset = "data/chapters/hello/hello.datadef";

const Breakage breakages[] = {
    {"MissingUiDataset", removing("data/ui/ui.dts"), 1, "'data/ui/ui.dts' could not be opened! File not found!"},
    {"NoStartScene", replacing(cfg, "scene: hello.Garden\n", ""), 1,
     "No start scene: the key 'scene' is missing or empty in 'cfg/vorn.cfg'; give it the full name of the first "
     "scene, as in 'scene: <chapter>.<scene>'"},
    {"MisspeltScene", replacing(cfg, "scene: hello.Garden", "scene: hello.Gardn"), 1,
     "Scene 'Gardn' not found in chapter 'hello'"},
    {"MisspeltChapter", replacing(cfg, "scene: hello.Garden", "scene: helo.Garden"), 1, "Chapter 'helo' not found!"},
    {"MisspeltConfigurationKey", replacing(cfg, "width: 800", "widht: 800"), 1,
     "No window size: the key 'width' is missing or empty in 'cfg/vorn.cfg'; give it the window's width in pixels, "
     "as in 'width: 800' ('width: 0' takes the display's size)"},
    {"ConfigurationLineWithoutBlank", replacing(cfg, "width: 800", "width:800"), 1,
     "invalid cfg line 'width:800', statements must be in format <key>: <value>. empty lines and #/-- comment "
     "lines are ignored."},
    {"MissingBackground", replacing(dataset, "name=\"Garden\"", "name=\"garden\""), 0,
     "Image doesn't exist: 'Garden' in dataset 'hello'"},
    {"MissingTexture", removing("data/chapters/hello/textures/lantern.png"), 1,
     "'data/chapters/hello/textures/lantern.png' could not be opened! File not found! System error: No such file or "
     "directory"},
    {"WrongDatasetTag",
     replacing(dataset,
               "<Texture filename=\"textures/lantern.png\" prefix_images=\"0\"><Image name=\"lantern\" "
               "rect=\"0,0,64,64\"/></Texture>",
               "<Textur filename=\"textures/lantern.png\" prefix_images=\"0\"><Image name=\"lantern\" "
               "rect=\"0,0,64,64\"/></Textur>"),
     0, "Skipping unknown element <Textur>, in file data/chapters/hello/hello.datadef, line 5"},
    {"LuaSyntaxErrorInLibrary", replacing("data/lib/hello.lua", "function ui.setup()", "function ui.setup("), 1,
     "<data/lib/hello.lua>:8: ')' expected near '.'"},
    {"LuaSyntaxErrorInScene",
     replacing("data/chapters/hello/scenes/Garden.scene", "if vars.hello_lantern == 0 then", "if vars.hello_lantern == 0"),
     0, "Scene scripting error: <data/chapters/hello/scenes/Garden.scene>:7: 'then' expected near 'local'"},
    {"MissingFont", removing("data/ui/fonts/DejaVuSans.ttf"), 0,
     "Unable to create font resource 'data/ui/fonts/DejaVuSans.ttf', file not found!"},
    // The loading hooks run for the interface too, before its dataset is loaded.
    {"InterfacePictureInALoadingHook",
     replacing("data/lib/hello.lua", "function ui.init()",
               "function ui.OnBeginLoading(chapter)\n"
               "  object.create(\"ImageBox\", \"loading\", \"ui.root\", {w = 800, h = 600, image = \"ui.pointer\"})\n"
               "end\n"
               "function ui.OnFinishLoading(chapter)\n"
               "  object.destroy(\"ui.loading\")\n"
               "end\n"
               "function ui.init()"),
     1, "Image doesn't exist: 'pointer' in dataset 'ui'"},
};

void PrintTo(const Breakage& breakage, std::ostream* out)
{
    *out << breakage.name;
}

class BrokenHello : public testing::TestWithParam<Breakage> {};

TEST_P(BrokenHello, SaysWhatTheGuideQuotes)
{
    const Breakage& breakage = GetParam();
    Played run;
    copyHello(run);
    breakage.edit(run.game());
    // Frames for the scene to load (the fatal breakages end before): a load ends at the latest after
    // ten seconds of the run's fixed clock, 600 frames, however slowly its pictures come.
    play(run, run.game(), {"--frames", "900"});
    EXPECT_EQ(run.status, breakage.status) << run.output;
    EXPECT_NE(run.output.find(breakage.expected), std::string::npos) << run.output;
    // A stop names the game folder once, before its box.
    const std::string place = "Stopped on an error in the game folder";
    const size_t first = run.output.find(place);
    EXPECT_EQ(first == std::string::npos ? first : run.output.find(place, first + 1), std::string::npos) << run.output;
    // A box that cannot be shown without a display is no error of its own after the one that stopped it.
    EXPECT_EQ(run.output.find("Unknown message box callback"), std::string::npos) << run.output;

    const std::string guide = yktypes::testing::slurp(GUIDE);
    EXPECT_NE(guide.find(breakage.expected), std::string::npos) << "the guide does not quote: " << breakage.expected;
}

INSTANTIATE_TEST_SUITE_P(Breakages, BrokenHello, testing::ValuesIn(breakages),
                         [](const testing::TestParamInfo<Breakage>& info) { return std::string(info.param.name); });

// The error screen takes the input list's steps even while the scene loads, as it takes a player's
// clicks: the list clicks its Continue, the garden's load goes on, and Escape then opens the menu.
TEST(HelloExample, AnInputListDismissesTheErrorScreenShownWhileTheSceneLoads)
{
    Played run;
    copyHello(run);
    replaceInFile(run.game() + "/data/chapters/hello/scenes/Garden.scene", "if vars.hello_lantern == 0 then",
                  "if vars.hello_lantern == 0");
    // Continue is the right one of the screen's two buttons along its bottom.
    play(run, run.game(), run.events("frame 2\nclick 450 580\nframe 10\nkey 27\nframe 10\n", 900));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(missingInOrder(run.log, {"Scene scripting error: ", "hello: menu"}), "") << run.log;
}

// A save from a message box's button while the game is paused keeps what the profile held before the
// box, and the log says why, naming the state and profile.sync(): Hello's menu without its sync,
// starting over once the found lantern was copied into the profile (it is, every second).
TEST(HelloExample, ASaveFromABoxWithoutSyncSaysTheGameIsPaused)
{
    Played run;
    copyHello(run);
    replaceInFile(run.game() + "/data/lib/menu.lua", "  profile.sync()\n", "");
    // Start over, then Quit, which ends the run.
    play(run, run.game(),
         run.events("click 592 502\nframe 120\nkey 27\nframe 10\nclick 400 284\nframe 90\nkey 27\nframe 10\n"
                    "click 400 354\n",
                    3000));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string expected = "were not copied into it, because the game is paused (profile.sync() copies them).";
    EXPECT_EQ(missingInOrder(run.log, {"$hello_lantern: '0' (was '1')", "Profile 'Player' ", expected}), "") << run.log;
    EXPECT_EQ(run.log.find("no change since last save"), std::string::npos) << run.log;
    // The save of Start over kept the found lantern; Quit's save, a second later, made it the backup.
    EXPECT_NE(run.profileFile("vars.diff.backup").find("hello_lantern: 1\n"), std::string::npos);
    EXPECT_NE(yktypes::testing::slurp(GUIDE).find(expected), std::string::npos) << "the guide does not quote it";
}

// Two presses of Escape within one frame open one menu: the second finds the first waiting to show.
// Continue shows the garden again, not a second menu, and Quit ends the run.
TEST(HelloExample, TwoEscapesWithinOneFrameOpenOneMenu)
{
    Played run;
    play(run, VORN_EXAMPLES_DIR "/hello",
         run.events("frame 2\nkey 27\nkey 27\nframe 10\nclick 400 214\nframe 90\nshot closed.png\nkey 27\nframe 10\n"
                    "click 400 354\n",
                    3000));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(missingInOrder(run.log, {"hello: menu", "Screenshot saved", "hello: menu", "Profile 'Player' "}), "")
        << run.log;
    const std::string beforeShot = run.log.substr(0, run.log.find("Screenshot saved"));
    EXPECT_EQ(beforeShot.find("hello: menu", beforeShot.find("hello: menu") + 1), std::string::npos) << run.log;
    EXPECT_EQ(menuButtonPixels(screenshot(run, "closed.png")), 0);
}

// A hook of a misspelt name is an ordinary function nobody calls, and nothing says so: the guide
// names the case and points to its table of hooks.
TEST(HelloExample, AMisspeltHookIsNeverCalledAndNothingSaysSo)
{
    Played run;
    copyHello(run);
    replaceInFile(run.game() + "/data/lib/menu.lua", "function ui.OnKeyDown(key)", "function ui.OnKeyDwon(key)");
    // Frames for the scene to load, as for the breakages.
    play(run, run.game(), run.events("frame 2\nkey 27\nframe 10\n", 900));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.log.find("[scripting] hello: scene hello.Garden"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("hello: menu"), std::string::npos) << run.log;
    EXPECT_EQ(warningsAndErrors(run.log), "");
    EXPECT_NE(yktypes::testing::slurp(GUIDE).find("`function ui.OnKeyDwon(key)` for `ui.OnKeyDown`"), std::string::npos);
}

} // namespace
