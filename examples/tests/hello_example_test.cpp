// The guide's example game in vorn-player: played from its input list (examples/hello.events) it
// shows the garden with the game's pointer, finds the lantern, carries it from the inventory to the
// door, goes into the house and ends with status 0. The guide quotes the example's files, and the
// demo's where it shows them, as they are.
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
};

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

// Hello's pointer: a white arrow whose tip is the pointer's place, drawn by the game's cursor hooks.
int pointerPixels(const Picture& picture, int x, int y)
{
    return picture.count(x, y, 24, 24, [](Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; });
}

TEST(HelloExample, FindsTheLanternAndCarriesItIntoTheHouse)
{
    Played run;
    // The list waits while a scene loads; the frame bound only ends a run that went wrong.
    play(run, VORN_EXAMPLES_DIR "/hello", {"--events", EXAMPLES_SOURCE "/hello.events", "--frames", "3000"});
    ASSERT_EQ(run.status, 0) << run.output;

    EXPECT_EQ(missingInOrder(run.log, {"[scripting] hello: scene hello.Garden", "$hello_lantern: '1' (was '0')",
                                       "[scripting] hello: found the lantern", "$items: 'lantern'",
                                       "activating scene House",
                                       "[scripting] hello: inside", "[scripting] hello: scene hello.House"}),
              "")
        << run.log;
    EXPECT_EQ(run.log.find("Scripting Error"), std::string::npos) << run.log;

    const Picture garden = screenshot(run, "garden.png");
    EXPECT_GT(lanternPixels(garden), 300);
    EXPECT_EQ(houseWallPixels(garden), 0);
    EXPECT_GT(pointerPixels(garden, 400, 300), 60) << "the pointer where the list moved it";
    // Found, the lantern is gone from the grass once the scene was reset, and lies in the inventory's
    // first slot, at the pane's left edge.
    const Picture found = screenshot(run, "found.png");
    EXPECT_EQ(lanternPixels(found), 0);
    EXPECT_GT(lanternPixels(found, 304, 526), 300);
    // Carried to the door: the lantern under the pointer, and the pointer on it.
    const Picture carry = screenshot(run, "carry.png");
    EXPECT_GT(lanternPixels(carry, 148, 338), 300);
    EXPECT_GT(pointerPixels(carry, 180, 370), 60);
    EXPECT_GT(houseWallPixels(screenshot(run, "house.png")), 100000);
}

// The guide shows the example's written files whole, and parts of the demo's where it explains what
// the example does not have: each as the file has it, so that the guide's code is the code that runs.
TEST(HelloExample, TheGuideQuotesTheFilesItShowsAsTheyAre)
{
    const std::string guide = yktypes::testing::slurp(GUIDE);
    for (const char* file : {"hello/cfg/vorn.cfg", "hello/data/ui/ui.dts", "hello/data/lib/cursor.lua",
                             "hello/data/lib/hello.lua", "hello/data/chapters/hello/hello.datadef",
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
        {"data/lib/ui.lua", "-- A message box: parchment with a title", "\"OK\", function() end, 160)\nend\n"},
        {"data/lib/ui.lua", "-- The game's menu: a message box of its own type", "      demo.openMenu()\n    end\n  end\nend\n"},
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
    std::filesystem::copy(VORN_EXAMPLES_DIR "/hello", run.game(), std::filesystem::copy_options::recursive);
    breakage.edit(run.game());
    // Frames for the scene to load on a busy machine (the fatal breakages end before); an error shown
    // while it loads holds any input list, so this run has none.
    play(run, run.game(), {"--frames", "600"});
    EXPECT_EQ(run.status, breakage.status) << run.output;
    EXPECT_NE(run.output.find(breakage.expected), std::string::npos) << run.output;
    // A stop names the game folder once, before its box.
    const std::string place = "Stopped on an error in the game folder";
    const size_t first = run.output.find(place);
    EXPECT_EQ(first == std::string::npos ? first : run.output.find(place, first + 1), std::string::npos) << run.output;

    const std::string guide = yktypes::testing::slurp(GUIDE);
    EXPECT_NE(guide.find(breakage.expected), std::string::npos) << "the guide does not quote: " << breakage.expected;
}

INSTANTIATE_TEST_SUITE_P(Breakages, BrokenHello, testing::ValuesIn(breakages),
                         [](const testing::TestParamInfo<Breakage>& info) { return std::string(info.param.name); });

} // namespace
