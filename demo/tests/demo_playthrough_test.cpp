// The demo game in vorn-player: its landing page, a play-through from the input list
// playthrough.events (a new profile, the hall with an item picked up by a long press and dropped on
// another, the study, the clip, the match-three board, the end, the store and Quit), and a second
// start in debug mode (debug.events: Continue, the debug panel, the Lua console, Quit). The run ends
// with status 0, the game's trace shows every milestone in order and no scripting error, the
// screenshots hold the colours the asset script draws where they belong, and the profile keeps the
// state the play-through reached.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <yktypes/testing/tempdir.h>

#include "screenshottesting.h"

namespace {

using vorn_tools::testing::Picture;
using vorn_tools::testing::Rgb;

const std::string userFolder = "Belmir Games/Vorn Demo";

// The profile's folder, the user folder's log and the screenshots of one run.
struct Played {
    yktypes::testing::TempDir folder;
    int status = -1;
    std::string output, log;

    std::string user() const { return folder / ("data/" + userFolder); }
    std::string file(const std::string& name) const { return folder / name; }
};

// The settings a test gives the game go into the per-user configuration, before the first start.
void writeUserCfg(const Played& run, const std::string& text)
{
    run.folder.write("data/" + userFolder + "/vorn.cfg", text);
}

// Plays the list from the run's folder, where the list's screenshots land. The list ends with Quit;
// the frame limit only stops a run that missed it.
void play(Played& run, const std::vector<std::string>& options)
{
    mkdir((run.folder / "run").c_str(), 0700);
    const std::vector<std::string> environment{
        "SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "DISPLAY=", "WAYLAND_DISPLAY=",
        "XDG_DATA_HOME=" + (run.folder / "data"), "XDG_RUNTIME_DIR=" + (run.folder / "run")};
    const yktypes::testing::WorkingDir here(run.folder.path);
    run.output = run.folder / "output.txt";
    std::vector<std::string> args{"--game", VORN_DEMO_DIR, "--seed", "1"};
    args.insert(args.end(), options.begin(), options.end());
    run.status = vorn_tools::testing::runProgram(VORN_PLAYER, args, environment, run.output);
    run.log = yktypes::testing::slurp(run.user() + "/game.log");
}

// The lines of the trace: the game's milestones ("demo: ...") and the scenes it changed to.
std::vector<std::string> trace(const std::string& log)
{
    std::vector<std::string> lines;
    const std::string tag = "[scripting] ";
    size_t at = 0;
    while ((at = log.find(tag, at)) != std::string::npos) {
        at += tag.size();
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        if (line.rfind("demo: ", 0) == 0 || line.rfind("scene ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// Whether the expected lines occur in the trace in this order (other lines may come between); the
// first one missing is named.
std::string missingInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < expected.size() && line.rfind(expected[next], 0) == 0)
            ++next;
    return next == expected.size() ? "" : expected[next];
}

bool near(Rgb colour, Rgb want)
{
    return std::abs(colour.r - want.r) <= 4 && std::abs(colour.g - want.g) <= 4 && std::abs(colour.b - want.b) <= 4;
}

// The pixels of one colour in an area of a screenshot.
int pixels(const Picture& picture, int x, int y, int w, int h, Rgb want)
{
    return picture.count(x, y, w, h, [&](Rgb colour) { return near(colour, want); });
}

Picture screenshot(const Played& run, const std::string& name)
{
    Picture picture;
    EXPECT_TRUE(vorn_tools::testing::readPng(run.file(name), picture)) << name;
    EXPECT_EQ(picture.width, 1024) << name;
    EXPECT_EQ(picture.height, 768) << name;
    return picture;
}

// The landing screen: the demo's logo and the other games' thumbnails.
void expectLandingScreen(const Picture& landing)
{
    EXPECT_GT(pixels(landing, 384, 52, 256, 96, {200, 90, 40}), 5000);
    EXPECT_GT(pixels(landing, 352, 220, 320, 420, {40, 150, 160}) + pixels(landing, 352, 220, 320, 420, {120, 60, 170}),
              10000);
}

TEST(DemoPlaythrough, StartsOnTheLandingPageWithTheMakersOtherGames)
{
    Played run;
    play(run, {"--frames", "120", "--screenshot", "landing.png"});
    ASSERT_EQ(run.status, 0) << yktypes::testing::slurp(run.output);
    EXPECT_NE(run.log.find("[scripting] scene menu.KudrelStart"), std::string::npos) << run.log;
    expectLandingScreen(screenshot(run, "landing.png"));
}

TEST(DemoPlaythrough, PlaysFromTheMenuToQuitAndKeepsTheProgress)
{
    Played run;
    writeUserCfg(run, "demo_match3_quick: 1\n");
    play(run, {"--events", std::string(DEMO_TESTS) + "/playthrough.events", "--frames", "12000"});
    ASSERT_EQ(run.status, 0) << yktypes::testing::slurp(run.output);

    // The milestones in order; the board is dealt before the sweep wins it.
    const std::vector<std::string> lines = trace(run.log);
    EXPECT_EQ(missingInOrder(lines, {"scene menu.KudrelStart", "scene menu.MainMenu", "demo: profile Ada",
                                     "scene house.Hall", "demo: found key", "demo: found rope", "demo: found hook",
                                     "demo: holding rope", "demo: grapple", "scene house.Study", "demo: portrait",
                                     "demo: dialog asked", "demo: dialog done", "demo: desk", "demo: clip",
                                     "demo: clip done", "scene arena.Fight", "demo: board ", "demo: board ", "demo: board ",
                                     "demo: board ", "demo: board ", "demo: board ", "demo: match3 won",
                                     "demo: scene menu.End", "scene menu.End", "scene menu.MainMenu",
                                     "scene menu.StoreMenu", "demo: unlocked", "scene menu.MainMenu", "demo: quit"}),
              "")
        << run.log;
    for (const char* fault : {"Scripting Error", "scripting error", "Scene scripting error"})
        EXPECT_EQ(run.log.find(fault), std::string::npos) << fault << "\n" << run.log;

    // The landing page the run started on, before its Play button led to the menu.
    expectLandingScreen(screenshot(run, "landing.png"));
    // The hall with every name on its list crossed out.
    const Picture hall = screenshot(run, "hall.png");
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(pixels(hall, 830, 138 + row * 60, 124, 5, {200, 30, 30}), 400) << row;
    // The dialog box with its replies.
    const Picture dialog = screenshot(run, "dialog.png");
    EXPECT_GT(pixels(dialog, 112, 440, 800, 228, {240, 230, 200}), 40000);
    EXPECT_GT(pixels(dialog, 112, 440, 800, 228, {58, 108, 170}), 40000);
    // The board of the quick fight: its three gem colours.
    const Picture board = screenshot(run, "board.png");
    for (const Rgb gem : {Rgb{220, 40, 40}, Rgb{40, 180, 70}, Rgb{50, 90, 220}})
        EXPECT_GT(pixels(board, 272, 144, 480, 480, gem), 2000) << gem.r << "," << gem.g << "," << gem.b;
    // The upsell screen: the moving slider and the stepping one show the slides.
    const Picture upsell = screenshot(run, "upsell.png");
    int slides = 0;
    for (const Rgb slide : {Rgb{255, 80, 80}, Rgb{80, 200, 110}, Rgb{80, 120, 255}, Rgb{250, 210, 60}})
        slides += pixels(upsell, 112, 30, 800, 300, slide) + pixels(upsell, 412, 350, 200, 150, slide);
    EXPECT_GT(slides, 40000);
    // The end scene.
    const Picture end = screenshot(run, "end.png");
    EXPECT_GT(pixels(end, 0, 0, 1024, 96, {28, 70, 48}), 90000);
    EXPECT_GT(pixels(end, 392, 300, 240, 240, {232, 190, 40}), 10000);

    // The profile: its variables with a matching CRC, their backup, and both achievements.
    const std::string profile = run.user() + "/Ada";
    const std::string diff = yktypes::testing::slurp(profile + "/vars.diff");
    const size_t firstLine = diff.find('\n');
    ASSERT_EQ(diff.rfind("crc: ", 0), 0u) << diff;
    ASSERT_NE(firstLine, std::string::npos) << diff;
    const std::string body = diff.substr(firstLine + 1);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%lX",
                  crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    EXPECT_EQ(diff.substr(5, firstLine - 5), crc) << diff;
    for (const char* line : {"demo_found_key: 1\n", "demo_grapple: 1\n", "demo_match3_won: 1\n", "demo_unlocked: 1\n"})
        EXPECT_NE(body.find(line), std::string::npos) << line << diff;
    EXPECT_FALSE(yktypes::testing::slurp(profile + "/vars.diff.backup").empty());
    const std::string achievements = yktypes::testing::slurp(profile + "/achievements.bin");
    for (const char* id : {"demo_explorer", "demo_champion"})
        EXPECT_NE(achievements.find(id), std::string::npos) << id;

    // A second start on the same profile in debug mode: Continue leads back to the end scene, F1 shows
    // the debug panel over it, a click on the first variable row (the end scene registers
    // demo_found_key first) reports it, the Lua console runs a command, and Quit ends the game.
    writeUserCfg(run, "landing_page: 0\ndebug_mode: 1\nfps_counter: 1\n");
    play(run, {"--events", std::string(DEMO_TESTS) + "/debug.events", "--frames", "2000"});
    ASSERT_EQ(run.status, 0) << yktypes::testing::slurp(run.output);
    EXPECT_EQ(missingInOrder(trace(run.log), {"demo: continue", "scene menu.End", "demo: quit"}), "") << run.log;
    const size_t varLine = run.log.find("[VAR] demo_found_key: 1\n");
    EXPECT_NE(varLine, std::string::npos) << run.log;
    const size_t consoleLine = run.log.find("[scripting] console ok\n");
    EXPECT_LT(varLine, consoleLine) << run.log;
    EXPECT_NE(consoleLine, std::string::npos) << run.log;
    EXPECT_LT(consoleLine, run.log.find("[scripting] demo: quit")) << run.log;
    for (const char* fault : {"Scripting Error", "scripting error"})
        EXPECT_EQ(run.log.find(fault), std::string::npos) << fault << "\n" << run.log;
    // The panel's tab bar with its underline, and the variable list below it.
    const Picture panel = screenshot(run, "panel.png");
    EXPECT_GT(pixels(panel, 0, 6, 620, 40, {44, 48, 46}), 5000);
    EXPECT_GT(pixels(panel, 0, 49, 1024, 4, {166, 144, 11}), 1000);
    EXPECT_GT(pixels(panel, 6, 260, 334, 300, {9, 22, 15}), 50000);
}

} // namespace
