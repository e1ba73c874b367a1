// The SDL window on a real X display (ctest runs under xvfb-run): borderless fullscreen, and
// cursors read from files and shown through SDL.
#include "cursorfixtures.h"
#include "platform/sdl/sdlcursor.h"
#include "platformservices.h"
#include "sdlwindowtesting.h"

#include "tarvo/systeminfo.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

using namespace sdltesting;
using namespace cursorfixtures;

namespace {

class SdlWindowX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        tarvo::detail::installPlatformServices();
        tarvo::Window::Options options;
        options.hotkeyFullscreen = true;
        ASSERT_TRUE(window.create(320, 200, false, "X11", options));
        window.systemDelegate = &recorder;
        window.settle();
        previous = tarvo::window;
        tarvo::window = &window;
        inside.emplace(folder.path);
    }
    void TearDown() override {
        if (!inside) return;
        tarvo::window = previous;
        window.setCursor(nullptr);
        cursors.clear();
        window.destroy();
        inside.reset();
    }
    void write(const std::string& name, const Bytes& bytes) {
        FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    tarvo::SdlCursor* load(const std::string& name, bool loads = true) {
        cursors.emplace_back(static_cast<tarvo::SdlCursor*>(window.newCursor()));
        EXPECT_EQ(cursors.back()->load(name), loads) << name;
        return cursors.back().get();
    }
    SDL_Rect display() {
        SDL_Rect r{};
        SDL_GetDisplayBounds(0, &r);
        return r;
    }
    SDL_Window* sdl() { return window.getSdlWindow(); }

    TestWindow window;
    Recorder recorder;
    tarvo::Window* previous = nullptr;
    yktypes::testing::TempDir folder;
    std::optional<yktypes::testing::WorkingDir> inside;
    std::vector<std::unique_ptr<tarvo::SdlCursor>> cursors;
};

}  // namespace

TEST_F(SdlWindowX11Test, RealWindowOpensAndFullscreenIsABorderlessWindowOverTheDisplay) {
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    const vtypes::Vector2 screen = tarvo::getSystemInfo().displayResolution;
    const int dw = static_cast<int>(screen.x + 0.5f), dh = static_cast<int>(screen.y + 0.5f);
    ASSERT_GT(dw, 0);

    tarvo::setFullscreen(true);
    EXPECT_TRUE(window.isFullscreen());
    EXPECT_EQ(window.getWidth(), dw);
    EXPECT_EQ(window.getHeight(), dh);
    int x = -1, y = -1;
    SDL_GetWindowPosition(sdl(), &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    const Uint32 flags = SDL_GetWindowFlags(sdl());
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);  // the display mode is never changed

    tarvo::setFullscreen(false);
    const int ww = static_cast<int>(dw * 0.6666667f), wh = static_cast<int>(dh * 0.6666667f);
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_EQ(window.getWidth(), ww);
    EXPECT_EQ(window.getHeight(), wh);
    SDL_GetWindowPosition(sdl(), &x, &y);
    EXPECT_EQ(x, (display().w - ww) / 2);
    EXPECT_EQ(y, (display().h - wh) / 2);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl()) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP));

    window.setResolution(ww, wh);  // nothing changes: nothing is dispatched
    EXPECT_EQ(recorder.sizes, (std::vector<std::tuple<int, int, bool>>{{dw, dh, true}, {ww, wh, false}}));
}

TEST_F(SdlWindowX11Test, StaticCursorIsShownAndCorruptOneFallsBackToTheArrow) {
    write("hand.cur", solidCursor(32, 32, 0xFF2040A0u, 3, 4));
    Bytes truncated = solidCursor(32, 32, 0xFF000000u);
    truncated.resize(40);
    write("broken.cur", truncated);
    SDL_Cursor* arrow = SDL_GetCursor();

    tarvo::SdlCursor* hand = load("hand.cur");
    EXPECT_EQ(hand->getFilename(), "hand.cur");
    ASSERT_TRUE(hand->hasPictures());
    window.setCursor(hand);
    EXPECT_NE(SDL_GetCursor(), arrow);
    EXPECT_EQ(SDL_GetCursor(), hand->sdlCursorAt(0));

    tarvo::SdlCursor* broken = load("broken.cur", false);  // fails, and shows the arrow when set anyway
    EXPECT_FALSE(broken->hasPictures());
    window.setCursor(broken);
    EXPECT_EQ(SDL_GetCursor(), arrow);

    tarvo::SdlCursor* missing = load("missing.cur", false);
    EXPECT_FALSE(missing->hasPictures());
    std::unique_ptr<tarvo::Cursor> unnamed(window.newCursor());
    EXPECT_FALSE(unnamed->load(""));
}

TEST_F(SdlWindowX11Test, AnimatedCursorStepsThroughItsPictures) {
    write("busy.ani", animation({solidCursor(16, 16, 0xFFFF0000u), solidCursor(16, 16, 0xFF00FF00u)}, 1));
    tarvo::SdlCursor* busy = load("busy.ani");
    ASSERT_TRUE(busy->isAnimated());
    SDL_Cursor* first = busy->sdlCursorAt(0);
    SDL_Cursor* second = busy->sdlCursorAt(20);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    window.setCursor(busy);
    std::set<SDL_Cursor*> seen;
    for (int i = 0; i < 50 && seen.size() < 2; ++i) {
        window.clock += 10.0;
        window.processFrame();
        seen.insert(SDL_GetCursor());
        SDL_Delay(5);
    }
    EXPECT_EQ(seen, (std::set<SDL_Cursor*>{first, second}));
}

TEST_F(SdlWindowX11Test, LoadCursorPrefersAniThenCurAndHidingFollowsThePointer) {
    write("pointer.cur", solidCursor(8, 8, 0xFF000000u));
    write("both.cur", solidCursor(8, 8, 0xFF000000u));
    write("both.ani", animation({solidCursor(8, 8, 0xFF000000u)}, 3));
    std::unique_ptr<tarvo::Cursor> pointer(tarvo::loadCursor("pointer"));
    std::unique_ptr<tarvo::Cursor> both(tarvo::loadCursor("both"));
    ASSERT_TRUE(pointer && both);
    EXPECT_EQ(pointer->getFilename(), "pointer.cur");
    EXPECT_EQ(both->getFilename(), "both.ani");
    EXPECT_EQ(tarvo::loadCursor("nothing"), nullptr);

    window.setPointerNow(10, 10);
    window.setCursorVisible(false);
    EXPECT_FALSE(window.isCursorVisible());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    window.setPointerNow(-5, 10);  // outside the client area the cursor always shows
    EXPECT_TRUE(window.isCursorVisible());
    window.applyCursor();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    window.setCursorVisible(true);
}

TEST_F(SdlWindowX11Test, PointerPositionIsInClientPixelsAlsoOutsideTheWindow) {
    window.realPointer = true;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(), &wx, &wy);
    const std::pair<int, int> places[] = {{30, 40}, {-10, 5}, {400, 250}};
    for (const auto& [x, y] : places) {
        SDL_WarpMouseGlobal(wx + x, wy + y);
        window.processFrame();
        EXPECT_EQ(window.getCursorPosition().x, x);
        EXPECT_EQ(window.getCursorPosition().y, y);
    }
}
