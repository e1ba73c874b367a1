// Runs vorn-gallery headless, once as it opens and once driven by an event list (a click on the
// button, a toggle, the progress bar and the name field, then typed text), and checks both pictures.
// The places are those of tools/gallery/gallery.xml, in window pixels.
#include "screenshottesting.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vorn_tools::testing::Picture;
using vorn_tools::testing::Rgb;

const char* const offscreen = "SDL_VIDEODRIVER=offscreen";

struct Box {
    int x, y, w, h;
    int centerX() const { return x + w / 2; }
    int centerY() const { return y + h / 2; }
};

// Cards sit at (20, 80), (334, 80), (648, 80) and (20, 346), (334, 346), (648, 346).
const Box title{28, 14, 600, 36};
const Box clickButton{36, 136, 160, 44};
const Box clickStatus{208, 136, 92, 44};
const Box musicToggle{36, 250, 28, 28};
const Box hintsToggle{36, 286, 28, 28};
const Box nameFrame{350, 272, 260, 40};
const Box bar{664, 162, 260, 16};
const Box circle{664, 214, 96, 96};
const Box list{350, 400, 260, 164}; // items 38 high, the icons and text on their left

// The script: click "Click me", the Music toggle, the bar at a fifth of its length, the list's second
// item and the name field, type a name, and take the pointer away so that nothing shows its hover
// look.
const char* const script = R"(# a visit to the gallery
click 116 158
frame
click 50 264
frame
click 716 170
frame
click 480 457
frame
click 480 292
frame
text Vorn
move 5 5
)";

bool isAccent(const Rgb& c) { return c.b >= 180 && c.r <= 110 && c.g >= 90 && c.g <= 170; }
bool isTrack(const Rgb& c) { return std::abs(c.r - 0x2E) <= 6 && std::abs(c.g - 0x36) <= 6 && std::abs(c.b - 0x46) <= 6; }
bool isRingFill(const Rgb& c) { return c.g >= 160 && c.r <= 90 && c.b <= 150; }
bool isGreenText(const Rgb& c) { return c.g >= c.r + 50 && c.g >= c.b + 25; }
// Light text on the dark ground; the quiet grey of hints stays below.
bool isLightText(const Rgb& c) { return c.r >= 150 && c.g >= 150 && c.b >= 150; }
// The selected item's highlight (0xEDA7057F over the list's dark ground).
bool isHighlight(const Rgb& c) { return c.r >= 100 && c.r > c.g + 15 && c.g > c.b + 40; }
bool isDarkField(const Rgb& c) { return c.r <= 0x30 && c.g <= 0x30 && c.b <= 0x40; }

// The point of the progress ring at an angle clockwise from the top, in the middle of the ring.
Rgb ringAt(const Picture& shot, double degrees)
{
    const double radians = degrees * 3.14159265358979 / 180.0;
    return shot.at(circle.centerX() + static_cast<int>(std::lround(41 * std::sin(radians))),
                   circle.centerY() - static_cast<int>(std::lround(41 * std::cos(radians))));
}

// The share of the bar's middle row that shows the fill.
double barFill(const Picture& shot)
{
    return shot.count(bar.x, bar.centerY(), bar.w, 1, isAccent) / static_cast<double>(bar.w);
}

// Runs the gallery for some frames to its screenshot, with extra arguments.
void shoot(Picture& shot, const char* frames, const std::vector<std::string>& extra = {})
{
    const yktypes::testing::TempDir folder;
    const std::string file = folder / "gallery.png";
    std::vector<std::string> args{"--screenshot", file, "--frames", frames};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_EQ(vorn_tools::testing::runProgram(VORN_GALLERY, args, {offscreen}), 0);
    ASSERT_TRUE(vorn_tools::testing::readPng(file, shot));
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 600);
}

} // namespace

// Each test runs the program once: the two pictures are checked in sections.
TEST(GalleryScreenshot, OpensWithItsWidgetsInPlace)
{
    Picture still;
    ASSERT_NO_FATAL_FAILURE(shoot(still, "2"));
    {
        SCOPED_TRACE("labels and buttons");
        EXPECT_GT(still.count(title.x, title.y, title.w, title.h, isLightText), 300);
        EXPECT_TRUE(isAccent(still.at(clickButton.x + 12, clickButton.centerY())));
        EXPECT_EQ(still.count(clickStatus.x, clickStatus.y, clickStatus.w, clickStatus.h, isGreenText), 0);
        // Music starts off, Hints on.
        EXPECT_TRUE(isDarkField(still.at(musicToggle.centerX(), musicToggle.centerY())));
        EXPECT_TRUE(isAccent(still.at(hintsToggle.x + 6, hintsToggle.y + 6)));
        // The list is filled and nothing in it is selected.
        EXPECT_GT(still.count(list.x, list.y, list.w, list.h, isLightText), 300);
        for (int item = 0; item < 4; ++item)
            EXPECT_FALSE(isHighlight(still.at(list.x + 230, list.y + item * 38 + 19))) << item;
    }
    {
        SCOPED_TRACE("the empty name field shows only its quiet hint, in a quiet frame");
        EXPECT_EQ(still.count(nameFrame.x + 4, nameFrame.y + 4, nameFrame.w - 8, nameFrame.h - 8, isLightText), 0);
        EXPECT_GT(still.count(nameFrame.x + 4, nameFrame.y + 4, nameFrame.w - 8, nameFrame.h - 8,
                              [](const Rgb& c) { return c.r >= 0x50 && c.b > c.r; }),
                  30);
        EXPECT_FALSE(isAccent(still.at(nameFrame.x, nameFrame.centerY())));
    }
    {
        SCOPED_TRACE("65%: the bar's fill covers 169 of its 260 pixels, the ring's sector reaches 234 degrees");
        EXPECT_NEAR(barFill(still), 0.65, 0.02);
        for (double degrees : {10.0, 90.0, 180.0, 225.0})
            EXPECT_TRUE(isRingFill(ringAt(still, degrees))) << degrees;
        for (double degrees : {245.0, 300.0, 350.0})
            EXPECT_TRUE(isTrack(ringAt(still, degrees))) << degrees;
    }
}

TEST(GalleryScreenshot, InjectedClicksAndTypingChangeWhatItShows)
{
    const yktypes::testing::TempDir folder;
    const std::string events = folder.write("events.txt", script);
    Picture played;
    // The list's eleven batches and two frames to settle.
    ASSERT_NO_FATAL_FAILURE(shoot(played, "14", {"--events", events}));
    {
        SCOPED_TRACE("the button's handler and the toggle");
        EXPECT_GT(played.count(clickStatus.x, clickStatus.y, clickStatus.w, clickStatus.h, isGreenText), 20);
        EXPECT_TRUE(isAccent(played.at(musicToggle.x + 6, musicToggle.y + 6)));
    }
    {
        SCOPED_TRACE("the click on the list's second item selects it");
        EXPECT_TRUE(isHighlight(played.at(list.x + 230, list.y + 38 + 19)));
        EXPECT_FALSE(isHighlight(played.at(list.x + 230, list.y + 19)));
        EXPECT_FALSE(isHighlight(played.at(list.x + 230, list.y + 2 * 38 + 19)));
    }
    {
        SCOPED_TRACE("the click on the bar moves both progress widgets to 20%");
        EXPECT_NEAR(barFill(played), 0.2, 0.02);
        EXPECT_TRUE(isRingFill(ringAt(played, 45)));
        EXPECT_TRUE(isTrack(ringAt(played, 90)));
    }
    {
        SCOPED_TRACE("typed text shows in the focused field, whose frame lights up");
        EXPECT_GT(played.count(nameFrame.x + 4, nameFrame.y + 4, nameFrame.w - 8, nameFrame.h - 8, isLightText), 45);
        EXPECT_TRUE(isAccent(played.at(nameFrame.x, nameFrame.centerY())));
    }
}

TEST(GalleryProgram, RefusesBadArgumentsWithAMessage)
{
    const yktypes::testing::TempDir folder;
    const std::string events = folder.write("events.txt", "click 10 10\nwiggle 3 4\n");
    const std::string output = folder / "output.txt";
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--events", events}, 2, "line 2 of the event list"},
        {{"--events", folder / "missing.txt"}, 2, "cannot read the event list"},
        {{"--frames", "none"}, 2, "usage: vorn-gallery"},
        {{"--data"}, 2, "--data needs a value"},
        {{"--help"}, 0, "  --data FOLDER "},
        {{"--events", folder.write("long.txt", "frame 10\nclick 10 10\n"), "--frames", "5"}, 1,
         "The event list was not played to its end: the run stopped after 5 frames, before line 2 ('click 10 10')."},
        {{"--data", folder / "nowhere", "--screenshot", folder / "shot.png"}, 1, "Cannot open the gallery folder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vorn_tools::testing::runProgram(VORN_GALLERY, c.args, {offscreen}, output), c.status);
        const std::string text = yktypes::testing::slurp(output);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}
