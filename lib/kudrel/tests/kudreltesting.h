#pragma once
// Surroundings of the library's tests: the fixture folders copied into a temporary working folder with
// the pictures and fonts they need, a host dataset with a root object to put screens under, a stand-in
// for xdg-open that records what would open, and kudrel torn down after every test.

#include "kudrel/kudrel.h"
#include "kudrel/moregames.h"
#include "kudrel/upsell.h"

#include "imagefixtures.h"

#include <merok/renderer.h>
#include <merokttf/merokttf.h>
#include <tarvoui/dataset.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/testing/uitesting.h>
#include <yktypes/testing/tempdir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kudrel::testing {

// `count` copies of one RGBA pixel. The pixels are copied in doubling blocks: the tests are built
// unoptimised, where a loop over pixels costs calls for every one.
inline void fillPixels(std::uint8_t* out, std::size_t count, const std::array<std::uint8_t, 3>& colour)
{
    if (count == 0)
        return;
    const std::uint8_t pixel[] = {colour[0], colour[1], colour[2], 255};
    std::memcpy(out, pixel, sizeof pixel);
    const std::size_t total = count * sizeof pixel;
    for (std::size_t done = sizeof pixel; done < total; done *= 2)
        std::memcpy(out + done, out, std::min(done, total - done));
}

// A PNG of one colour.
inline std::vector<std::uint8_t> solidPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    fillPixels(pixels.data(), std::size_t(width) * height, {{r, g, b}});
    return imagefixtures::encodePng8(width, height, 4, pixels);
}

// A PNG of vertical stripes of the given colours, each `stripe` pixels wide.
inline std::vector<std::uint8_t> stripesPng(int stripe, int height, const std::vector<std::array<std::uint8_t, 3>>& colours)
{
    const int width = stripe * static_cast<int>(colours.size());
    const std::size_t row = std::size_t(width) * 4;
    std::vector<std::uint8_t> pixels(row * height);
    if (!pixels.empty()) {
        for (std::size_t i = 0; i < colours.size(); ++i)
            fillPixels(pixels.data() + i * stripe * 4, std::size_t(stripe), colours[i]);
        for (int y = 1; y < height; ++y)
            std::memcpy(pixels.data() + y * row, pixels.data(), row);
    }
    return imagefixtures::encodePng8(width, height, 4, pixels);
}

// The font names the library looks for, each a copy of one TrueType file.
inline const char* const fontFiles[] = {"ptsans.ttf", "ume-tgs5.ttf", "UnDotum.ttf", "simhei.ttf",
                                        "SourceSansPro-Regular.ttf"};

// The fixture tree in a temporary folder that is the working folder while it lives.
class Fixture {
public:
    Fixture() : cwd(dir.path)
    {
        std::filesystem::copy(VORN_TEST_DATA, dir.path, std::filesystem::copy_options::recursive);
        const Pictures& made = pictures();
        const char* ids[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            dir.write(std::string("games/") + ids[i] + "/thumbnail.png", made.thumbnails[i]);
            dir.write(std::string("games/") + ids[i] + "/logo.png", made.logos[i]);
        }
        dir.mkdir("games/e");
        dir.write("system/upsell/slides.png", made.slides);
        dir.write("system/upsell/dots.png", made.dots);
        dir.mkdir("system/fonts");
        for (const char* name : fontFiles)
            std::filesystem::copy_file(KUDREL_TEST_FONT, dir / ("system/fonts/" + std::string(name)));
    }

    // A file of the tree with every `from` replaced by `to`, written under a new name.
    void writeVariant(const std::string& source, const std::string& target, const std::string& from,
                      const std::string& to) const
    {
        std::string text = yktypes::testing::slurp(dir / source);
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        dir.write(target, text);
    }

    yktypes::testing::TempDir dir;
    yktypes::testing::WorkingDir cwd;

private:
    // The pictures every fixture writes, encoded once: the encoder's set-up alone costs more than the
    // library's use of them in most tests.
    struct Pictures {
        Pictures()
        {
            const std::array<std::uint8_t, 3> gameColours[] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};
            for (int i = 0; i < 3; ++i) {
                const auto& c = gameColours[i];
                thumbnails[i] = solidPng(160, 90, c[0], c[1], c[2]);
                logos[i] = solidPng(64, 32, c[0], c[1], c[2]);
            }
            slides = stripesPng(100, 60, {{{255, 0, 0}}, {{0, 255, 0}}, {{0, 0, 255}}, {{255, 255, 0}}});
            dots = stripesPng(8, 8, {{{255, 255, 255}}, {{60, 60, 60}}});
        }
        std::vector<std::uint8_t> thumbnails[3];
        std::vector<std::uint8_t> logos[3];
        std::vector<std::uint8_t> slides;
        std::vector<std::uint8_t> dots;
    };
    static const Pictures& pictures()
    {
        static const Pictures made;
        return made;
    }
};

// xdg-open first on PATH: records the URL it is given.
class FakeBrowser {
public:
    FakeBrowser() : record(dir / "opened.txt")
    {
        dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n");
        chmod((dir / "bin/xdg-open").c_str(), 0755);
        if (const char* old = std::getenv("PATH"))
            previous = old;
        setenv("PATH", ((dir / "bin") + ":" + previous).c_str(), 1);
    }
    ~FakeBrowser() { setenv("PATH", previous.c_str(), 1); }
    // The URLs opened so far, one per line.
    std::string opened() const { return yktypes::testing::slurp(record); }

private:
    yktypes::testing::TempDir dir;
    std::string record;
    std::string previous;
};

class KudrelTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        merok::init();
        merokttf::init();
        host = new tarvoui::Dataset("", "host");
        host->load();
        root = new tarvoui::Object("root", vtypes::Rectangle(0, 0, 1024, 768));
        host->registerObjects(root);
    }
    void TearDown() override
    {
        if (moreGamesScreen)
            destroyMoreGamesScreen();
        if (upsellScreen)
            destroyUpsellScreen();
        if (tarvoui::hasObjectFactory("UpsellImageSlider"))
            kudrel::destroy();
        currentGame = GameInfo();
        tarvoui::setLocalization("");
        merok::destroy();
        merokttf::destroy();
        UiTest::TearDown();
    }

    // Starts the library on the fixture's system folder and games, with a as the running game.
    void start(const ystr& gameId = "a") { kudrel::init(gameId, "system", "games"); }

    Fixture files;
    tarvoui::Dataset* host = nullptr;
    tarvoui::Object* root = nullptr;
};

} // namespace kudrel::testing
