// Runs vorn-demo with --screenshot and checks the picture it saved: the checker image's colours and
// the shadowed and bordered lines of text.
#include "screenshottesting.h"
#include "vorn_demo_scene.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using vorn_tools::testing::Picture;
using vorn_tools::testing::Rgb;

// Runs the demo with an environment entry added; its exit status, or -1.
int runDemo(const std::string& screenshot, const char* environment)
{
    return vorn_tools::testing::runProgram(VORN_DEMO, {"--screenshot", screenshot}, {environment});
}

bool isWhite(const Rgb& c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; }
bool isRed(const Rgb& c) { return c.r >= 240 && c.g <= 15 && c.b <= 15; }
bool isBlue(const Rgb& c) { return c.b >= 240 && c.r <= 15 && c.g <= 15; }

class DemoScreenshot : public ::testing::TestWithParam<const char*> {
protected:
    Picture shot;

    void SetUp() override
    {
        const char* driver = GetParam();
        if (std::string(driver).find("x11") != std::string::npos && !std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        const yktypes::testing::TempDir folder;
        const std::string file = folder / "vorn-demo.png";
        ASSERT_EQ(runDemo(file, driver), 0);
        ASSERT_TRUE(vorn_tools::testing::readPng(file, shot));
        ASSERT_EQ(shot.width, vorn_demo::width);
        ASSERT_EQ(shot.height, vorn_demo::height);
    }

    struct BandCounts {
        int white = 0, red = 0, blue = 0;
        int holding = 0; // white pixels for which the check holds
    };

    // Counts the colours in the band of one text row, inset by one pixel so that neighbours stay
    // inside it, and asks `check(x, y)` of each white pixel.
    template <class Check>
    BandCounts scanBand(int row, Check check) const
    {
        const int x0 = static_cast<int>(vorn_demo::textX) + 1;
        const int x1 = static_cast<int>(vorn_demo::textX + vorn_demo::textWidth) - 1;
        const int y0 = static_cast<int>(vorn_demo::firstRowY + row * vorn_demo::rowHeight) + 1;
        const int y1 = static_cast<int>(vorn_demo::firstRowY + (row + 1) * vorn_demo::rowHeight) - 1;
        BandCounts counts;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Rgb c = shot.at(x, y);
                counts.red += isRed(c);
                counts.blue += isBlue(c);
                if (!isWhite(c))
                    continue;
                ++counts.white;
                counts.holding += check(x, y);
            }
        }
        return counts;
    }
};

} // namespace

TEST_P(DemoScreenshot, PictureShowsItsFourColoursWithNearestFiltering)
{
    const float quarter = vorn_demo::imageSize / 4;
    const struct {
        float x, y;
        Rgb colour;
    } cells[] = {{1, 1, {255, 0, 0}}, {3, 1, {0, 255, 0}}, {1, 3, {0, 0, 255}}, {3, 3, {255, 255, 255}}};
    for (const auto& cell : cells) {
        const Rgb c = shot.at(static_cast<int>(vorn_demo::imageX + cell.x * quarter),
                              static_cast<int>(vorn_demo::imageY + cell.y * quarter));
        EXPECT_NEAR(c.r, cell.colour.r, 2);
        EXPECT_NEAR(c.g, cell.colour.g, 2);
        EXPECT_NEAR(c.b, cell.colour.b, 2);
    }
    const Rgb outside = shot.at(5, 300);
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);
}

TEST_P(DemoScreenshot, ShadowLiesOnePixelDownRightUnderTheText)
{
    // Red shadow and white text both have full red: below and right of solid text the red channel
    // stays full, whichever of the two is on top.
    const BandCounts band =
        scanBand(vorn_demo::shadowRow, [this](int x, int y) { return shot.at(x + 1, y + 1).r >= 240; });
    EXPECT_GT(band.white, 100);
    EXPECT_GT(band.red, 10); // a one-pixel shadow shows only in thin slivers
    EXPECT_EQ(band.blue, 0);
    EXPECT_EQ(band.holding, band.white);
}

TEST_P(DemoScreenshot, BorderSurroundsTheTextOnEverySide)
{
    // Each white pixel is surrounded by full blue: text or border.
    const BandCounts band = scanBand(vorn_demo::borderRow, [this](int x, int y) {
        bool all = true;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                all = all && shot.at(x + dx, y + dy).b >= 240;
        return all;
    });
    EXPECT_GT(band.white, 100);
    EXPECT_GT(band.blue, 50);
    EXPECT_EQ(band.red, 0);
    EXPECT_EQ(band.holding, band.white);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DemoScreenshot,
                         ::testing::Values("SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=x11"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("x11") != std::string::npos ? "X11" : "Offscreen";
                         });
