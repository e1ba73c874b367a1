// The demo game in vorn-player: its landing page, a play-through from the input list
// playthrough.events (a new profile; the hall with the letter read from the inventory, the take
// cursor over a hidden thing, three things found, the take cursor over an item on the inventory's page
// and not beside it, an item carried by a long press across the inventory's pages onto another, the
// game's menu on Escape; the study's Menu button and the way through the main menu back, the locked
// door, dialog and desk, the framed clip; the match-three board; the end, the store with Unlock
// confirmed, and Quit), and a second start in debug mode
// (debug.events: Continue, the debug panel, the Lua console, Quit in the game's menu). The run ends with status 0,
// the game's trace shows every milestone in order and no scripting error, each screenshot shows what
// its scene must (checked on the colours the asset script draws, where the layout puts them), and the
// profile keeps the state the play-through reached. Two shorter first starts in debug mode follow the
// game's menu: on a held Escape (held-escape.events), and taken to the main menu while a dialog runs
// (dialog-menu.events). One has Play's switch raise once: after the error screen's Continue, Play
// starts the game (failing-play.events); another has Continue's switch fail once its fade has begun,
// and after the error screen Play still starts the game (failing-continue.events). Another resizes the
// window in the hall: the cursor still shows what lies under the pointer, in the scene and on the
// inventory (resized.events). With the sound off, the clip ends once and leads to the arena
// (clip-muted.events).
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

bool near(Rgb colour, Rgb want, int tolerance = 4)
{
    return std::abs(colour.r - want.r) <= tolerance && std::abs(colour.g - want.g) <= tolerance &&
           std::abs(colour.b - want.b) <= tolerance;
}

// The pixels of one colour in an area of a screenshot.
int pixels(const Picture& picture, int x, int y, int w, int h, Rgb want, int tolerance = 4)
{
    return picture.count(x, y, w, h, [&](Rgb colour) { return near(colour, want, tolerance); });
}

// The colours the asset script (demo/make_assets.py) and the game's scripts draw with.
const Rgb strike{200, 30, 30}, slotFrame{214, 170, 84}, arrowCursor{250, 246, 236}, takeCursor{96, 200, 120},
    lookCursor{90, 160, 230}, clipFrame{90, 58, 30},
    useCursor{240, 140, 40}, noticeBack{34, 58, 44}, enemyBar{214, 48, 48}, timeBar{60, 180, 236},
    selection{255, 226, 90}, bulletOn{255, 226, 120}, rope{176, 128, 70}, combineIcon{230, 160, 40},
    speakerText{106, 42, 16}, enemyLabel{240, 160, 160}, timeLabel{160, 220, 248}, headingText{240, 224, 176};

// Parchment, the paper of the dialog and message boxes: a light warm beige.
bool parchment(Rgb c)
{
    return c.r >= 200 && c.g >= 180 && c.b >= 140 && c.r >= c.g && c.g >= c.b && c.r - c.b >= 20 && c.r - c.b <= 60;
}

// The blue of the demo's buttons.
bool buttonBlue(Rgb c)
{
    return c.b > 120 && c.b > c.r + 50;
}

// The arrow cursor with its tip at a point.
int arrowAt(const Picture& picture, int x, int y)
{
    return pixels(picture, x, y, 32, 40, arrowCursor, 10);
}

// Text drawn white (or nearly).
bool white(Rgb c)
{
    return c.r >= 235 && c.g >= 235 && c.b >= 235;
}

// A message box on screen: its sheet of parchment in the middle, and its title.
void expectMessageBox(const Picture& picture, const std::string& name)
{
    EXPECT_GT(picture.count(232, 254, 560, 260, parchment), 80000) << name;
    EXPECT_GT(pixels(picture, 262, 274, 500, 40, speakerText, 24), 150) << name;
}

// A screenshot of the window, 1024 x 768 unless it was resized.
Picture screenshot(const Played& run, const std::string& name, int width = 1024, int height = 768)
{
    Picture picture;
    EXPECT_TRUE(vorn_tools::testing::readPng(run.file(name), picture)) << name;
    EXPECT_EQ(picture.width, width) << name;
    EXPECT_EQ(picture.height, height) << name;
    return picture;
}

// The landing screen: the demo's logo with its name written on it, and the other games' thumbnails
// (teal and purple) with their titles.
void expectLandingScreen(const Picture& landing)
{
    EXPECT_GT(landing.count(384, 52, 256, 96, [](Rgb c) { return c.r > 150 && c.r - c.b > 90 && c.g < 150; }), 8000);
    EXPECT_GT(landing.count(384, 52, 256, 96, white), 600);
    EXPECT_GT(landing.count(352, 220, 320, 420, [](Rgb c) { return c.g > 90 && c.b > 90 && c.r + 40 < c.g; }), 5000);
    EXPECT_GT(landing.count(352, 220, 320, 420, [](Rgb c) { return c.b > 100 && c.r > 60 && c.g + 40 < c.r; }), 5000);
    EXPECT_GT(landing.count(352, 220, 320, 420, white), 800);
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
                                     "scene house.Hall", "demo: letter read", "demo: achievement demo_explorer",
                                     "demo: found key", "demo: found hook", "demo: found rope", "demo: holding rope",
                                     "demo: grapple", "demo: menu", "scene house.Study", "demo: menu",
                                     "scene menu.MainMenu", "demo: continue", "scene house.Study",
                                     "demo: door locked", "demo: portrait",
                                     "demo: dialog asked", "demo: dialog done", "demo: desk", "demo: clip",
                                     "demo: clip done", "scene arena.Fight", "demo: board ", "demo: board ", "demo: board ",
                                     "demo: board ", "demo: board ", "demo: board ", "demo: achievement demo_champion", "demo: match3 won",
                                     "demo: scene menu.End", "scene menu.End", "scene menu.MainMenu",
                                     "scene menu.StoreMenu", "demo: unlocked", "scene menu.MainMenu", "demo: quit"}),
              "")
        << run.log;
    for (const char* fault : {"Scripting Error", "scripting error", "Scene scripting error"})
        EXPECT_EQ(run.log.find(fault), std::string::npos) << fault << "\n" << run.log;

    // The landing page the run started on, before its Play button led to the menu.
    expectLandingScreen(screenshot(run, "landing.png"));

    // The letter read from the inventory: the message box over the hall.
    expectMessageBox(screenshot(run, "letter.png"), "letter.png");

    // The pointer over the key, half under its cushion, shows the take cursor; below, the inventory's
    // three slots on their shelf, the first holding the letter.
    const Picture cursor = screenshot(run, "cursor.png");
    EXPECT_GT(pixels(cursor, 448, 590, 48, 48, takeCursor, 10), 250);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_GT(pixels(cursor, 388 + slot * 80, 668, 88, 88, slotFrame, 10), 400) << slot;
    EXPECT_GT(cursor.count(392, 672, 80, 80, parchment), 600);

    // The hall with every name on its list crossed out, the notice of the first achievement at the
    // top, and the inventory's second page (two bullets, the second lit).
    const Picture hall = screenshot(run, "hall.png");
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(pixels(hall, 830, 138 + row * 60, 124, 5, strike), 400) << row;
    EXPECT_GT(pixels(hall, 302, 16, 420, 84, noticeBack, 10), 15000);
    EXPECT_GT(hall.count(380, 24, 330, 70, white), 400);
    EXPECT_EQ(hall.count(698, 16, 24, 84, white), 0) << "the notice's text keeps a margin to its frame";
    // The Menu button at the top left of the scene.
    EXPECT_GT(hall.count(12, 12, 96, 40, buttonBlue), 2500);
    EXPECT_GT(pixels(hall, 512, 752, 20, 16, bulletOn, 12), 30);
    EXPECT_LT(pixels(hall, 492, 752, 20, 16, bulletOn, 12), 10);

    // The pointer on the inventory's second page, the rope alone on it: the take cursor over the rope;
    // the arrow over the empty slot beside it and over the left arrow, where the first page's hook lies
    // scrolled out of the pane.
    const struct {
        const char* shot;
        int x;
        bool take;
    } shelf[] = {{"shelf-item.png", 432, true}, {"shelf-empty.png", 512, false}, {"shelf-page.png", 356, false}};
    for (const auto& point : shelf) {
        const Picture picture = screenshot(run, point.shot);
        if (point.take) {
            EXPECT_GT(pixels(picture, point.x, 712, 48, 48, takeCursor, 10), 250) << point.shot;
        } else {
            EXPECT_LT(pixels(picture, point.x, 712, 48, 48, takeCursor, 10), 10) << point.shot;
            EXPECT_GT(arrowAt(picture, point.x, 712), 250) << point.shot;
        }
    }

    // The rope in hand, carried over the first page: the cursor is the rope's picture, the slot under
    // it offers to combine, and the first bullet is lit.
    const Picture pages = screenshot(run, "pages.png");
    EXPECT_GT(pixels(pages, 388, 680, 64, 64, rope, 16), 150);
    EXPECT_GT(pixels(pages, 432, 672, 40, 40, combineIcon, 12), 80);
    EXPECT_GT(pixels(pages, 492, 752, 20, 16, bulletOn, 12), 30);

    // Escape opened the game's menu over the hall: parchment with Continue, Main Menu and Quit, and the
    // arrow where the pointer was left.
    const Picture menu = screenshot(run, "menu.png");
    EXPECT_GT(menu.count(352, 204, 320, 320, parchment), 40000);
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(menu.count(392, 276 + row * 76, 240, 56, buttonBlue), 9000) << row;
    EXPECT_GT(arrowAt(menu, 592, 712), 250);

    // The locked door answers in a message box; over the box's veil the pointer on the door is the
    // arrow, not the use cursor.
    const Picture door = screenshot(run, "door.png");
    expectMessageBox(door, "door.png");
    EXPECT_GT(arrowAt(door, 180, 300), 250);
    EXPECT_LT(pixels(door, 180, 300, 48, 48, useCursor, 12), 10);

    // The dialog box names the speaker above the replies, with parchment between the two replies; the
    // pointer on the portrait is the arrow, not the look cursor.
    const Picture dialog = screenshot(run, "dialog.png");
    EXPECT_GT(dialog.count(112, 432, 800, 228, parchment), 30000);
    EXPECT_GT(pixels(dialog, 140, 446, 400, 36, speakerText, 24), 200);
    EXPECT_GT(dialog.count(140, 488, 744, 110, buttonBlue), 20000);
    EXPECT_GT(dialog.count(160, 537, 700, 6, parchment), 3500) << "a gap between the replies";
    EXPECT_GT(arrowAt(dialog, 860, 240), 250);
    EXPECT_LT(pixels(dialog, 860, 240, 48, 48, lookCursor, 12), 10);

    // The clip plays framed in the middle of the darkened study, and the pointer over it is the arrow.
    const Picture clip = screenshot(run, "clip.png");
    EXPECT_GT(pixels(clip, 180, 82, 664, 12, clipFrame), 6000);
    EXPECT_GT(pixels(clip, 180, 574, 664, 12, clipFrame), 6000);
    EXPECT_LT(clip.count(850, 380, 170, 280, [](Rgb c) { return c.r + c.g + c.b > 150; }), 200);
    EXPECT_GT(arrowAt(clip, 180, 300), 250);

    // The board of the quick fight: its three gem colours, the frame round the selected gem, and the
    // two bars with their names.
    const Picture board = screenshot(run, "board.png");
    for (const Rgb gem : {Rgb{220, 40, 40}, Rgb{40, 180, 70}, Rgb{50, 90, 220}})
        EXPECT_GT(pixels(board, 272, 144, 480, 480, gem), 1500) << gem.r << "," << gem.g << "," << gem.b;
    EXPECT_GT(pixels(board, 272, 144, 80, 80, selection, 10), 400);
    EXPECT_LT(pixels(board, 352, 144, 400, 480, selection, 10), 50);
    EXPECT_GT(pixels(board, 186, 52, 300, 24, enemyBar), 3000);
    EXPECT_GT(pixels(board, 596, 52, 300, 24, timeBar), 3000);
    EXPECT_GT(pixels(board, 186, 12, 120, 34, enemyLabel, 30), 100);
    EXPECT_GT(pixels(board, 596, 12, 120, 34, timeLabel, 30), 100);

    // The end scene: its title over the emblem, and the Menu button under the pointer showing its hover
    // picture, lighter than Quit beside it (below the gloss, without the white of the labels).
    const Picture end = screenshot(run, "end.png");
    EXPECT_GT(end.count(312, 110, 400, 100, white), 1500);
    EXPECT_GT(end.count(362, 270, 300, 300, [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 110; }), 20000);
    const auto lightBlue = [](Rgb c) { return c.b > 175 && c.r < 150; };
    EXPECT_GT(end.count(240, 664, 224, 26, lightBlue), 3000);
    EXPECT_LT(end.count(560, 664, 224, 26, lightBlue), 300);

    // The upsell screen: the heading, the slideshow within its place with its four dots below, and
    // Unlock confirmed in a message box.
    const Picture upsell = screenshot(run, "upsell.png");
    EXPECT_GT(pixels(upsell, 0, 24, 1024, 64, headingText, 12), 3000);
    EXPECT_GT(upsell.count(112, 110, 400, 250, [](Rgb c) { return c.r + c.g + c.b > 150; }), 30000);
    EXPECT_LT(upsell.count(112, 362, 400, 4, [](Rgb c) { return c.r + c.g + c.b > 150; }), 40);
    EXPECT_GT(pixels(upsell, 112, 366, 400, 20, bulletOn, 12), 30);
    EXPECT_GT(pixels(upsell, 112, 366, 400, 20, {130, 130, 150}, 12), 40);
    expectMessageBox(screenshot(run, "unlock.png"), "unlock.png");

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
    // demo_found_key first) reports it, the Lua console runs a command, and the Quit of the menu that
    // Escape opens ends the game.
    writeUserCfg(run, "landing_page: 0\ndebug_mode: 1\nfps_counter: 1\n");
    play(run, {"--events", std::string(DEMO_TESTS) + "/debug.events", "--frames", "2000"});
    ASSERT_EQ(run.status, 0) << yktypes::testing::slurp(run.output);
    EXPECT_EQ(missingInOrder(trace(run.log), {"demo: continue", "scene menu.End", "demo: menu", "demo: quit"}), "")
        << run.log;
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
    EXPECT_GT(panel.count(6, 260, 334, 300, [](Rgb c) { return c.r < 24 && c.g < 24 && c.b < 24; }), 80000);
}

// The lines of the trace that begin with a text.
int countLines(const std::vector<std::string>& lines, const std::string& start)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.rfind(start, 0) == 0;
    return count;
}

// The body of a profile's saved variables (after its CRC line).
std::string savedVariables(const Played& run, const std::string& profile)
{
    const std::string diff = yktypes::testing::slurp(run.user() + "/" + profile + "/vars.diff");
    const size_t firstLine = diff.find('\n');
    return firstLine == std::string::npos ? "" : diff.substr(firstLine + 1);
}

// A first start in debug mode (for the Lua console) without the landing page, from an input list.
void playFirstStartInDebugMode(Played& run, const std::string& list, int frames)
{
    writeUserCfg(run, "landing_page: 0\ndebug_mode: 1\n");
    play(run, {"--events", std::string(DEMO_TESTS) + "/" + list, "--frames", std::to_string(frames)});
}

void expectNoScriptingError(const Played& run)
{
    for (const char* fault : {"Scripting Error", "scripting error"})
        EXPECT_EQ(run.log.find(fault), std::string::npos) << fault << "\n" << run.log;
}

// Escape held down in the hall, repeating every 40 ms: the menu opens once and stays open, without a
// scripting error (the boxes a repeating key would open and close never take one another's names). A
// variable the Lua console changes while the menu pauses the game is kept by the menu's Quit.
TEST(DemoPlaythrough, AHeldEscapeOpensTheMenuOnceAndItsQuitKeepsWhatChangedMeanwhile)
{
    Played run;
    playFirstStartInDebugMode(run, "held-escape.events", 2000);
    ASSERT_EQ(run.status, 0) << yktypes::testing::slurp(run.output);
    const std::vector<std::string> lines = trace(run.log);
    EXPECT_EQ(missingInOrder(lines, {"demo: profile Ada", "scene house.Hall", "demo: menu", "demo: quit"}), "")
        << run.log;
    EXPECT_EQ(countLines(lines, "demo: menu"), 1) << run.log;
    expectNoScriptingError(run);
    const Picture held = screenshot(run, "held.png");
    EXPECT_GT(held.count(352, 204, 320, 320, parchment), 40000);
    EXPECT_NE(savedVariables(run, "Ada").find("demo_clip_seen: 1\n"), std::string::npos) << run.log;
}

// Main Menu from the game's menu while the portrait talks: the main menu shows without the dialog, and
// Play starts a game whose hall has none either, Continue clicked in the same frame leaving Play's switch
// as it is (no error, no second switch); the second time, the main menu's Quit, where the
// dialog's Goodbye stood, ends the game. The talk never counts as done.
TEST(DemoPlaythrough, MainMenuDuringTheDialogLeavesNoDialogBehind)
{
    Played run;
    playFirstStartInDebugMode(run, "dialog-menu.events", 3000);
    ASSERT_EQ(run.status, 0) << yktypes::testing::slurp(run.output);
    const std::vector<std::string> lines = trace(run.log);
    EXPECT_EQ(missingInOrder(lines, {"scene house.Study", "demo: portrait", "demo: menu", "scene menu.MainMenu",
                                     "scene house.Hall", "scene house.Study", "demo: portrait", "demo: menu",
                                     "scene menu.MainMenu", "demo: quit"}),
              "")
        << run.log;
    EXPECT_EQ(countLines(lines, "demo: dialog"), 0) << run.log;
    expectNoScriptingError(run);
    for (const char* shot : {"after-dialog.png", "new-hall.png"})
        EXPECT_LT(screenshot(run, shot).count(112, 432, 800, 228, parchment), 3000) << shot;
    EXPECT_EQ(savedVariables(run, "Ada").find("demo_talked: 1\n"), std::string::npos) << run.log;
}

// The game's menu from clip-menu.events: two Escapes within one frame open one menu, and Continue
// shows the hall again, not a second menu. Main Menu in the clip's last moments leads to the main menu,
// not to the arena where the clip's end would have led. Play from there starts a new game that is
// saved at once: a program ended without the menu's Quit keeps it, not the old game's key.
TEST(DemoPlaythrough, TheMenuOpensOnceLeadsToTheMainMenuDuringTheClipAndPlaySavesTheNewGame)
{
    Played run;
    playFirstStartInDebugMode(run, "clip-menu.events", 3000);
    ASSERT_EQ(run.status, 0) << yktypes::testing::slurp(run.output);
    const std::vector<std::string> lines = trace(run.log);
    EXPECT_EQ(missingInOrder(lines, {"demo: profile Ada", "scene house.Hall", "demo: menu", "scene house.Study",
                                     "demo: clip", "demo: menu", "scene menu.MainMenu", "scene house.Hall"}),
              "")
        << run.log;
    EXPECT_EQ(countLines(lines, "demo: menu"), 2) << run.log;
    EXPECT_EQ(countLines(lines, "demo: clip done"), 0) << run.log;
    EXPECT_EQ(countLines(lines, "scene arena.Fight"), 0) << run.log;
    expectNoScriptingError(run);
    EXPECT_LT(screenshot(run, "after-menu.png").count(352, 204, 320, 320, parchment), 3000);
    const std::string saved = savedVariables(run, "Ada");
    EXPECT_EQ(saved.find("demo_found_key: 1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("items: letter\n"), std::string::npos) << saved;
}

// A switch of the main menu's that fails: after the error screen's Continue the menu's buttons work again,
// so that Play starts the game.
// - failing-play.events: the Lua console has the next switch raise once, in Play's handler.
// - failing-continue.events: Continue's saved scene is of a chapter the game does not have, so its switch
//   fails when it runs, after the fade has begun; the menu stays the scene behind the error screen (no
//   switch brings it back).
TEST(DemoPlaythrough, AfterASwitchThatFailedTheMenuStillStartsTheGame)
{
    struct Case {
        const char* events;
        int frames;
        std::vector<std::string> trace;
        const char* from;  // the trace line the failure comes after
        const char* failure;
        bool menuStays;
    };
    const Case cases[] = {
        {"failing-play.events",
         1000,
         {"scene menu.MainMenu", "demo: profile Ada", "demo: new game", "demo: new game", "scene house.Hall"},
         "[scripting] scene menu.MainMenu",
         "Scripting Error: <>:1: the switch to house.Hall failed",
         false},
        {"failing-continue.events",
         2000,
         {"demo: profile Ada", "scene house.Hall", "scene menu.MainMenu", "demo: continue", "demo: new game",
          "scene house.Hall"},
         "[scripting] demo: continue",
         "Chapter 'attic' not found!",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        Played run;
        playFirstStartInDebugMode(run, c.events, c.frames);
        ASSERT_EQ(run.status, 0) << yktypes::testing::slurp(run.output);
        EXPECT_EQ(missingInOrder(trace(run.log), c.trace), "") << run.log;
        const size_t from = run.log.find(c.from);
        const size_t failure = run.log.find(c.failure, from);
        EXPECT_NE(failure, std::string::npos) << run.log;
        EXPECT_LT(failure, run.log.find("[scripting] scene house.Hall", from)) << run.log;
        if (c.menuStays)
            EXPECT_EQ(run.log.find("[scripting] scene menu.MainMenu", from), std::string::npos) << run.log;
    }
}

// With the sound off, the study's clip (clip-muted.events) runs on its own clock: its end is raised once
// and leads to the arena, where Escape's menu shows its box and its Quit ends the game.
TEST(DemoPlaythrough, WithTheSoundOffTheClipEndsOnceAndLeadsToTheArena)
{
    Played run;
    writeUserCfg(run, "landing_page: 0\ndebug_mode: 1\naudio_mute: 1\n");
    play(run, {"--events", std::string(DEMO_TESTS) + "/clip-muted.events", "--frames", "2000"});
    ASSERT_EQ(run.status, 0) << yktypes::testing::slurp(run.output);
    EXPECT_NE(run.log.find("Audio is disabled."), std::string::npos) << run.log;
    const std::vector<std::string> lines = trace(run.log);
    EXPECT_EQ(missingInOrder(lines, {"demo: profile Ada", "scene house.Study", "demo: clip", "demo: clip done",
                                     "scene arena.Fight", "demo: menu", "demo: quit"}),
              "")
        << run.log;
    EXPECT_EQ(countLines(lines, "demo: clip done"), 1) << run.log;
    expectNoScriptingError(run);
    const Picture menu = screenshot(run, "arena-menu.png");
    EXPECT_GT(menu.count(352, 204, 320, 320, parchment), 40000);
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(menu.count(392, 276 + row * 76, 240, 56, buttonBlue), 9000) << row;
}

// A window resized in the hall (resized.events: the console switches full screen on and off, which
// leaves it at two thirds of the display, 682 x 512) has the root scaled to fill it: the pointer on
// the hook shows the take cursor, and on the painting beside the shelf, where nothing reacts, the
// arrow; on the letter in the inventory the take cursor, and on the empty slot beside it the arrow.
// The cursors are drawn at two thirds of their size too.
TEST(DemoPlaythrough, AfterTheWindowIsResizedTheCursorShowsWhatIsUnderThePointer)
{
    Played run;
    playFirstStartInDebugMode(run, "resized.events", 2000);
    ASSERT_EQ(run.status, 0) << yktypes::testing::slurp(run.output);
    EXPECT_EQ(missingInOrder(trace(run.log), {"demo: profile Ada", "scene house.Hall", "demo: menu", "demo: quit"}), "")
        << run.log;
    expectNoScriptingError(run);
    const Picture hook = screenshot(run, "resized-hook.png", 682, 512);
    EXPECT_GT(pixels(hook, 440, 135, 32, 32, takeCursor, 10), 150);
    const Picture painting = screenshot(run, "resized-painting.png", 682, 512);
    EXPECT_LT(pixels(painting, 293, 90, 32, 32, takeCursor, 10), 10);
    EXPECT_GT(pixels(painting, 293, 90, 32, 32, arrowCursor, 10), 100);
    const Picture letter = screenshot(run, "resized-letter.png", 682, 512);
    EXPECT_GT(pixels(letter, 280, 470, 32, 32, takeCursor, 10), 150);
    const Picture slot = screenshot(run, "resized-slot.png", 682, 512);
    EXPECT_LT(pixels(slot, 334, 470, 32, 32, takeCursor, 10), 10);
    EXPECT_GT(pixels(slot, 334, 470, 32, 32, arrowCursor, 10), 100);
}

} // namespace
