// The SDL window on a real X display (ctest runs under xvfb-run): borderless fullscreen, and
// cursors read from files and shown through SDL.
#include "cursorfixtures.h"
#include "platform/sdl/sdlcursor.h"
#include "platformservices.h"
#include "rendersystems/opengl/glfunctions.h"
#include "rendersystems/opengl/glrendersystem.h"
#include "sdlwindowtesting.h"

#include "tarvo/image.h"
#include "tarvo/rendersystem.h"
#include "tarvo/systeminfo.h"
#include "tarvo/tarvo.h"
#include "yktypes/testing/tempdir.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
    // Frames a few milliseconds apart, so that the X server's answers and events come in between.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            SDL_Delay(5);
            window.processFrame();
        }
    }
    std::pair<float, float> cursor() { return {window.getCursorPosition().x, window.getCursorPosition().y}; }
    // Frames run until the cursor is at the place (or long enough to say it never came there).
    std::pair<float, float> cursorComesTo(std::pair<float, float> at) {
        for (int i = 0; i < 200 && cursor() != at; ++i) frames(1);
        return cursor();
    }
    // The window's presses go to the list, from the real pointer.
    template <class Presses>
    void recordPresses(Presses& presses) {
        presses.window = &window;
        window.mouseDelegate = &presses;
        window.realPointer = true;
    }
    // Another client's click where the pointer rests: frames run until the window has its press, and two
    // more for the release.
    template <class Client, class Presses>
    void clickAtRest(Client& other, const Presses& presses) {
        const size_t before = presses.places.size();
        other.button(true);
        other.button(false);
        for (int i = 0; i < 200 && presses.places.size() == before; ++i) frames(1);
        frames(2);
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

// Fullscreen with a client of another shape than the display: the picture is scaled to fit the
// display, centred between black bars, screenshots keep the client's size, and the pointer on the
// display lands on the client pixel it shows.
TEST_F(SdlWindowX11Test, FullscreenPictureFitsTheDisplayCentredAndThePointerMapsIntoIt) {
    tarvo::createRenderSystem();
    struct Release {
        ~Release() {
            tarvo::renderSystem->destroy();
            delete tarvo::renderSystem;
            tarvo::renderSystem = nullptr;
        }
    } release;
    ASSERT_TRUE(tarvo::renderSystem->create(tarvo::RenderSystem::Options()));
    static_cast<tarvo::OpenGL_RenderSystem*>(tarvo::renderSystem)->setVSync(false);
    tarvo::renderSystem->attachWindow(&window);

    const int cw = 160, ch = 40;  // four times as wide as high: bars above and below
    window.setResolution(cw, ch, true);
    const SDL_Rect d = display();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl(), &w, &h);
    ASSERT_EQ(std::make_pair(w, h), std::make_pair(d.w, d.h));
    const double scale = std::min(double(d.w) / cw, double(d.h) / ch);
    const int pw = int(std::lround(cw * scale)), ph = int(std::lround(ch * scale));
    const int px = (d.w - pw) / 2, py = (d.h - ph) / 2;
    ASSERT_GT(py, 2);

    tarvo::RenderSystem& rs = *tarvo::renderSystem;
    rs.setViewport(vtypes::Rectangle(0, 0, cw, ch));
    rs.setOrthoProjection(vtypes::Rectangle(0, 0, cw, ch));
    const auto draw = [&] {
        rs.clearRect(false, vtypes::Rectangle(0, 0, cw, ch), tarvo::Color(255, 0, 0, 255));
        rs.clearRect(false, vtypes::Rectangle(0, 0, 4, 4), tarvo::Color(0, 255, 0, 255));
        rs.clearRect(false, vtypes::Rectangle(cw - 4, ch - 4, 4, 4), tarvo::Color(0, 0, 255, 255));
    };
    // The X server resizes the window's buffers as the frames go on.
    for (int i = 0; i < 3; ++i) {
        draw();
        rs.presentFrame();
        SDL_Delay(20);
    }
    draw();

    tarvo::Image* shot = rs.takeScreenshot(tarvo::Image::RGBA);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(std::make_pair(shot->width, shot->height), std::make_pair(cw, ch));
    EXPECT_EQ(std::vector<int>(shot->data, shot->data + 3), (std::vector<int>{0, 255, 0}));
    tarvo::Image::destroy(shot);

    std::vector<unsigned char> shown(size_t(d.w) * d.h * 4);
    window.beforeSwap = [&] {
        GLint reading = 0;
        tarvo::gl::GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
        tarvo::gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        tarvo::gl::ReadBuffer(GL_BACK);
        tarvo::gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
        tarvo::gl::ReadPixels(0, 0, d.w, d.h, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
        tarvo::gl::BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(reading));
    };
    rs.presentFrame();
    window.beforeSwap = nullptr;
    // Top-down display pixels.
    const auto at = [&](int x, int y) {
        const unsigned char* p = shown.data() + (size_t(d.h - 1 - y) * d.w + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
    EXPECT_EQ(at(d.w / 2, d.h / 2), red);
    EXPECT_EQ(at(px + 1, py + 1), green);
    EXPECT_EQ(at(px + pw - 2, py + ph - 2), blue);
    EXPECT_EQ(at(px + 1, py - 2), black);
    EXPECT_EQ(at(px + pw - 2, py + ph + 1), black);
    EXPECT_EQ(at(0, 0), black);

    window.realPointer = true;
    SDL_WarpMouseGlobal(d.x + px + pw / 2, d.y + py + ph / 2);
    window.processFrame();
    EXPECT_NEAR(window.getCursorPosition().x, cw / 2, 1.0f);
    EXPECT_NEAR(window.getCursorPosition().y, ch / 2, 1.0f);
    EXPECT_TRUE(window.isCursorInside());
    SDL_WarpMouseGlobal(d.x + px + 1, d.y + py - 2);  // on the bar above
    window.processFrame();
    EXPECT_LT(window.getCursorPosition().y, 0.0f);
    EXPECT_FALSE(window.isCursorInside());

    window.setResolution(320, 200, false);
    tarvo::Image* windowed = rs.takeScreenshot(tarvo::Image::RGBA);
    ASSERT_NE(windowed, nullptr);
    EXPECT_EQ(std::make_pair(windowed->width, windowed->height), std::make_pair(320, 200));
    tarvo::Image::destroy(windowed);
}

namespace {

// Plays the window manager's part of fullscreen from a connection of its own: it sets and clears the
// window's _NET_WM_STATE, as a window manager does on its key binding, and hears the requests the
// window sends to the root.
class FakeWindowManager {
public:
    explicit FakeWindowManager(SDL_Window* window) : display(XOpenDisplay(nullptr)) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!display || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
        client = info.info.x11.window;
        state = XInternAtom(display, "_NET_WM_STATE", False);
        fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }
    ~FakeWindowManager() {
        if (display) XCloseDisplay(display);
    }
    bool ready() const { return display && client; }
    void setFullscreen(bool on) {
        if (on) {
            XChangeProperty(display, client, state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&fullscreen), 1);
        } else {
            XDeleteProperty(display, client, state);
        }
        XSync(display, False);
    }
    // The state changes the window asked of the window manager: +1 add, 0 remove, per request.
    std::vector<long> requests() {
        std::vector<long> out;
        XEvent e;
        while (XCheckTypedEvent(display, ClientMessage, &e)) {
            if (e.xclient.window == client && Atom(e.xclient.message_type) == state &&
                Atom(e.xclient.data.l[1]) == fullscreen)
                out.push_back(e.xclient.data.l[0]);
        }
        return out;
    }

private:
    Display* display;
    ::Window client = 0;
    Atom state = None, fullscreen = None;
};

}  // namespace

TEST_F(SdlWindowX11Test, TheWindowManagersFullscreenCoversTheDisplayAndLeavingItRestoresTheWindow) {
    FakeWindowManager manager(sdl());
    ASSERT_TRUE(manager.ready());
    const SDL_Rect d = display();
    const auto frameUntil = [&](bool fullscreen) {
        for (int i = 0; i < 200 && window.isFullscreen() != fullscreen; ++i) {
            SDL_Delay(5);
            window.pumpEvents();
        }
        return window.isFullscreen() == fullscreen;
    };
    const auto frame = [&] {
        int x = -1, y = -1, w = 0, h = 0;
        SDL_GetWindowPosition(sdl(), &x, &y);
        SDL_GetWindowSize(sdl(), &w, &h);
        return std::vector<int>{x, y, w, h};
    };

    // Put into fullscreen by the window manager, a window of a fixed size covers the display with its
    // picture scaled, as with Alt+Enter; the client keeps its size.
    manager.setFullscreen(true);
    ASSERT_TRUE(frameUntil(true));
    EXPECT_EQ(frame(), (std::vector<int>{d.x, d.y, d.w, d.h}));
    EXPECT_TRUE(SDL_GetWindowFlags(sdl()) & SDL_WINDOW_BORDERLESS);
    EXPECT_EQ(std::make_pair(window.getWidth(), window.getHeight()), std::make_pair(320, 200));

    // Taken out of it by the window manager: the window of before, with its frame.
    manager.setFullscreen(false);
    ASSERT_TRUE(frameUntil(false));
    const std::vector<int> windowed = frame();
    EXPECT_EQ(std::vector<int>(windowed.begin() + 2, windowed.end()), (std::vector<int>{320, 200}));
    EXPECT_FALSE(SDL_GetWindowFlags(sdl()) & SDL_WINDOW_BORDERLESS);

    // The player leaves the window manager's fullscreen with Alt+Enter: the window asks the window
    // manager to drop its state too, which would otherwise hold the window over the display.
    manager.setFullscreen(true);
    ASSERT_TRUE(frameUntil(true));
    manager.requests();
    window.toggleFullscreen();
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_EQ(manager.requests(), std::vector<long>{0});
    EXPECT_EQ(std::make_pair(window.getWidth(), window.getHeight()), std::make_pair(320, 200));
    // The window manager drops it; nothing changes again.
    manager.setFullscreen(false);
    for (int i = 0; i < 20; ++i) {
        SDL_Delay(5);
        window.pumpEvents();
    }
    EXPECT_FALSE(window.isFullscreen());

    EXPECT_EQ(recorder.sizes, (std::vector<std::tuple<int, int, bool>>{
                                  {320, 200, true}, {320, 200, false}, {320, 200, true}, {320, 200, false}}));
}

namespace {

// Moves the window and presses the pointer's button from a connection of its own, as a window manager
// moves a window and the X server delivers a click: the pointer itself stays where it is. It also
// takes the pointer and puts it elsewhere, as another program may.
class OtherClient {
public:
    explicit OtherClient(SDL_Window* window) : display(XOpenDisplay(nullptr)) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (display && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            client = info.info.x11.window;
    }
    ~OtherClient() {
        if (!display) return;
        uncover();
        XCloseDisplay(display);
    }
    bool ready() const { return display && client; }
    void move(int x, int y) {
        XMoveWindow(display, client, x, y);
        XSync(display, False);
    }
    // Gives the window a place and a size, as a window manager does when it takes the window into
    // its fullscreen and out again: a pointer over the window stays over it all along (the window
    // grows before it moves, and moves before it shrinks), so that no crossing tells where it is.
    void place(const SDL_Rect& area) {
        XWindowAttributes now{};
        XGetWindowAttributes(display, client, &now);
        const bool grows = area.w >= now.width && area.h >= now.height;
        if (!grows) XMoveWindow(display, client, area.x, area.y);
        XResizeWindow(display, client, unsigned(area.w), unsigned(area.h));
        if (grows) XMoveWindow(display, client, area.x, area.y);
        XSync(display, False);
    }
    // Moves and resizes the window in one request, as a window manager may when it places it.
    void moveResize(const SDL_Rect& area) {
        XMoveResizeWindow(display, client, area.x, area.y, unsigned(area.w), unsigned(area.h));
        XSync(display, False);
    }
    // Takes the pointer for this client, as a menu or a screenshot tool does, and lets it go; while
    // it holds the pointer, the game's window hears of no motion.
    bool grab() {
        const int result = XGrabPointer(display, DefaultRootWindow(display), False,
                                        ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                        GrabModeAsync, None, None, CurrentTime);
        XSync(display, False);
        return result == GrabSuccess;
    }
    void ungrab() {
        XUngrabPointer(display, CurrentTime);
        XSync(display, False);
    }
    // Puts the pointer at a place of the screen.
    void warp(int x, int y) {
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
        XSync(display, False);
    }
    // Puts a window of this client's on top over the area of the root window, or takes it away.
    void cover(const SDL_Rect& area) {
        uncover();
        covering = XCreateSimpleWindow(display, DefaultRootWindow(display), area.x, area.y, unsigned(area.w),
                                      unsigned(area.h), 0, 0, 0);
        XMapRaised(display, covering);
        XSync(display, False);
    }
    void uncover() {
        if (!covering) return;
        XDestroyWindow(display, covering);
        covering = 0;
        XSync(display, False);
    }
    // Gives the keyboard focus to the game's window, or to this client's window on top.
    void focusGame() { focus(client); }
    void focusCover() { focus(covering); }
    // Whether the X server can take input as from the devices (its XTEST extension).
    bool canPressDevice() const {
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    // A press or release of a button of the pointer device itself, where the pointer is: the X server
    // delivers it as the player's own, to the window under the pointer or to the one that holds the
    // pointer.
    void pressDevice(unsigned button, bool down) {
        XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
        XSync(display, False);
    }
    // A press or release of the left button where the pointer is, delivered to the window.
    void button(bool down) {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(display, client, &root, &child, &rootX, &rootY, &x, &y, &mask);
        XEvent e{};
        e.xbutton.type = down ? ButtonPress : ButtonRelease;
        e.xbutton.display = display;
        e.xbutton.window = client;
        e.xbutton.root = root;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.x_root = rootX;
        e.xbutton.y_root = rootY;
        e.xbutton.state = down ? 0 : Button1Mask;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        XSendEvent(display, client, False, down ? ButtonPressMask : ButtonReleaseMask, &e);
        XSync(display, False);
    }

private:
    void focus(::Window window) {
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    }

    Display* display;
    ::Window client = 0;
    ::Window covering = 0;
};

// Where the pointer was, in client pixels, at each press and each release the delegate heard.
struct PressPlaces : tarvo::MouseDelegate {
    tarvo::Window* window = nullptr;
    std::vector<std::pair<float, float>> places, releases;
    void onMouseDown(int) override {
        places.emplace_back(window->getCursorPosition().x, window->getCursorPosition().y);
    }
    void onMouseUp(int) override {
        releases.emplace_back(window->getCursorPosition().x, window->getCursorPosition().y);
    }
};

}  // namespace

// The window moves under a pointer at rest, as when it leaves fullscreen: no motion says where the
// pointer now is over it. The frame still finds the pointer at its place in the window, and a click
// without a move acts there.
TEST_F(SdlWindowX11Test, APointerAtRestOverAMovedWindowIsFoundWhereItIs) {
    OtherClient other(sdl());
    ASSERT_TRUE(other.ready());
    PressPlaces presses;
    recordPresses(presses);

    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(), &wx, &wy);
    SDL_WarpMouseGlobal(wx + 100, wy + 80);
    frames(3);
    ASSERT_EQ(cursor(), std::make_pair(100.0f, 80.0f));

    other.move(wx - 30, wy - 20);
    frames(3);
    EXPECT_EQ(cursor(), std::make_pair(130.0f, 100.0f));
    EXPECT_TRUE(window.isCursorInside());

    clickAtRest(other, presses);
    EXPECT_EQ(presses.places, (std::vector<std::pair<float, float>>{{130.0f, 100.0f}}));
    EXPECT_EQ(cursor(), std::make_pair(130.0f, 100.0f));
    window.mouseDelegate = nullptr;
}

// The window goes over the whole display and comes back under a pointer that rests where it went
// while the window was large: SDL's place for it, in the large window's pixels, lies beyond the small
// window's size. The pointer is found where it is, and a press without a move acts there, whoever
// changed the window: another client (as a window manager does for its fullscreen), or the game.
TEST_F(SdlWindowX11Test, AClickAtRestAfterTheWindowWasLargeLandsWhereThePointerIs) {
    OtherClient other(sdl());
    ASSERT_TRUE(other.ready());
    PressPlaces presses;
    recordPresses(presses);
    const SDL_Rect d = display();
    SDL_Rect small{0, 0, 320, 200};
    SDL_GetWindowPosition(sdl(), &small.x, &small.y);
    const auto windowIs = [&](const SDL_Rect& area) {
        SDL_Rect now{};
        for (int i = 0; i < 200; ++i) {
            SDL_GetWindowPosition(sdl(), &now.x, &now.y);
            SDL_GetWindowSize(sdl(), &now.w, &now.h);
            if (SDL_RectEquals(&now, &area)) return true;
            frames(1);
        }
        return false;
    };
    // The place in the small window where the pointer comes to rest, beyond its size in the large one.
    const int x = 250, y = 150;
    ASSERT_TRUE(small.x + x - d.x >= small.w || small.y + y - d.y >= small.h);

    struct Way {
        const char* name;
        std::function<void()> large, back;
    };
    const Way ways[] = {
        {"the game", [&] { window.setResolution(320, 200, true); }, [&] { window.setResolution(320, 200, false); }},
        {"another client", [&] { other.place(d); }, [&] { other.place(small); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        SDL_WarpMouseGlobal(small.x + 20, small.y + 20);
        ASSERT_EQ(cursorComesTo(std::make_pair(20.0f, 20.0f)), std::make_pair(20.0f, 20.0f));

        way.large();
        ASSERT_TRUE(windowIs(d));
        SDL_WarpMouseGlobal(small.x + x, small.y + y);
        SDL_Point sdlPlace{};
        for (int i = 0; i < 200 && (sdlPlace.x != small.x + x - d.x || sdlPlace.y != small.y + y - d.y); ++i) {
            frames(1);
            SDL_GetMouseState(&sdlPlace.x, &sdlPlace.y);
        }
        ASSERT_EQ(std::make_pair(sdlPlace.x, sdlPlace.y), std::make_pair(small.x + x - d.x, small.y + y - d.y));

        way.back();
        ASSERT_TRUE(windowIs(small));
        frames(3);
        EXPECT_EQ(cursor(), std::make_pair(float(x), float(y)));
        EXPECT_TRUE(window.isCursorInside());

        presses.places.clear();
        for (int click = 0; click < 2; ++click) {
            clickAtRest(other, presses);
        }
        EXPECT_EQ(presses.places, (std::vector<std::pair<float, float>>(2, {float(x), float(y)})));
        EXPECT_EQ(cursor(), std::make_pair(float(x), float(y)));
    }

    // Another window comes over the pointer, still at rest where SDL's place for it is stale: the
    // pointer is outside the game, also once the game's window moves under it.
    other.cover(small);
    for (int i = 0; i < 200 && window.isCursorInside(); ++i) frames(1);
    EXPECT_FALSE(window.isCursorInside());
    other.move(small.x + 10, small.y + 10);
    ASSERT_TRUE(windowIs(SDL_Rect{small.x + 10, small.y + 10, small.w, small.h}));
    frames(3);
    EXPECT_FALSE(window.isCursorInside());
    window.mouseDelegate = nullptr;
}

// Another program takes the pointer while it rests over the window (a menu, a screenshot tool, the
// window manager's window menu), puts it elsewhere and lets it go: the window heard of no motion
// meanwhile. Let go over the window, the pointer is found where it is, and a press without a move acts
// there. Let go beside the window or over another window on top, it is not the game's, until that
// window goes.
TEST_F(SdlWindowX11Test, APointerAtRestAfterAnotherProgramsGrabIsFoundWhereItIs) {
    OtherClient other(sdl());
    ASSERT_TRUE(other.ready());
    PressPlaces presses;
    recordPresses(presses);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(), &wx, &wy);

    struct End {
        int x, y;
        bool covered;  // a window of another program comes over the place meanwhile
    };
    const End ends[] = {{250, 150, false}, {100, 80, false}, {10, 190, false}, {340, 100, false}, {250, 150, true}};
    for (const End& end : ends) {
        SCOPED_TRACE(testing::Message() << "let go at " << end.x << "," << end.y << (end.covered ? " covered" : ""));
        SDL_WarpMouseGlobal(wx + 100, wy + 80);
        ASSERT_EQ(cursorComesTo(std::make_pair(100.0f, 80.0f)), std::make_pair(100.0f, 80.0f));

        ASSERT_TRUE(other.grab());
        frames(3);
        if (end.covered) other.cover(SDL_Rect{wx + 200, wy + 100, 120, 100});
        other.warp(wx + end.x, wy + end.y);
        frames(3);
        other.ungrab();
        frames(3);
        if (end.covered) {
            EXPECT_FALSE(window.isCursorInside());
            other.uncover();
            frames(3);
        }
        const bool inside = end.x < window.getWidth() && end.y < window.getHeight();
        EXPECT_EQ(window.isCursorInside(), inside);
        // Off the window the place is the desktop's as SDL follows it, from the input devices: the
        // warp of another program's is not among them.
        if (!inside) continue;
        EXPECT_EQ(cursor(), std::make_pair(float(end.x), float(end.y)));

        presses.places.clear();
        clickAtRest(other, presses);
        EXPECT_EQ(presses.places, (std::vector<std::pair<float, float>>{{float(end.x), float(end.y)}}));
    }
    window.mouseDelegate = nullptr;
}

// After a change that left SDL's place for the pointer stale, the pointer moves in one step exactly to
// that place (a warp, a tablet's pen): SDL takes the motion for none, but the pointer is there.
TEST_F(SdlWindowX11Test, APointerThatGoesToThePlaceSdlHadStaleIsFollowed) {
    OtherClient other(sdl());
    ASSERT_TRUE(other.ready());
    PressPlaces presses;
    recordPresses(presses);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(), &wx, &wy);
    SDL_WarpMouseGlobal(wx + 100, wy + 80);
    ASSERT_EQ(cursorComesTo(std::make_pair(100.0f, 80.0f)), std::make_pair(100.0f, 80.0f));

    // Moved under the pointer at rest: it is at 130, 100 in the window, SDL has it at 100, 80.
    other.move(wx - 30, wy - 20);
    ASSERT_EQ(cursorComesTo(std::make_pair(130.0f, 100.0f)), std::make_pair(130.0f, 100.0f));

    other.warp(wx - 30 + 100, wy - 20 + 80);
    frames(5);
    EXPECT_EQ(cursor(), std::make_pair(100.0f, 80.0f));
    clickAtRest(other, presses);
    EXPECT_EQ(presses.places, (std::vector<std::pair<float, float>>{{100.0f, 80.0f}}));
    window.mouseDelegate = nullptr;
}

// Another program moves the window and resizes it in one request (its picture is then scaled by 2):
// the window is where the X server has it. A drag out of the window ends outside at the place of the
// release, and a pointer just beside the window, inside the area of its old place, is not taken for
// one under a window on top.
TEST_F(SdlWindowX11Test, AWindowMovedAndResizedInOneStepIsWhereTheXServerHasIt) {
    OtherClient other(sdl());
    ASSERT_TRUE(other.ready());
    PressPlaces presses;
    recordPresses(presses);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(), &wx, &wy);
    const SDL_Rect moved{wx - 40, wy - 30, 640, 400};

    other.moveResize(moved);
    for (int i = 0; i < 200; ++i) {
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl(), &w, &h);
        if (w == moved.w && h == moved.h) break;
        frames(1);
    }
    frames(3);

    SDL_WarpMouseGlobal(moved.x + 100, moved.y + 80);
    ASSERT_EQ(cursorComesTo({50.0f, 40.0f}), std::make_pair(50.0f, 40.0f));
    other.button(true);
    for (int i = 0; i < 200 && presses.places.empty(); ++i) frames(1);
    ASSERT_EQ(presses.places, (std::vector<std::pair<float, float>>{{50.0f, 40.0f}}));
    SDL_WarpMouseGlobal(moved.x + moved.w + 60, moved.y + 100);
    EXPECT_EQ(cursorComesTo({350.0f, 50.0f}), std::make_pair(350.0f, 50.0f));
    other.button(false);
    for (int i = 0; i < 200 && presses.releases.empty(); ++i) frames(1);
    EXPECT_EQ(presses.releases, (std::vector<std::pair<float, float>>{{350.0f, 50.0f}}));

    // Beside the right edge and below the bottom one, in client pixels.
    const std::pair<int, int> beside[] = {{moved.w + 5, 100}, {100, moved.h + 5}};
    for (const auto& [x, y] : beside) {
        SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
        SDL_WarpMouseGlobal(moved.x + x, moved.y + y);
        const std::pair<float, float> at{float(x / 2), float(y / 2)};
        EXPECT_EQ(cursorComesTo(at), at);
        EXPECT_FALSE(window.isCursorInside());
    }
    window.mouseDelegate = nullptr;
}

// At rest, a frame asks the X server nothing: the pointer's place is SDL's, or the server's answer
// held since the last change that could make SDL's stale. Every request on SDL's connection counts.
TEST_F(SdlWindowX11Test, FramesWithNothingChangedSendTheXServerNothing) {
    OtherClient other(sdl());
    ASSERT_TRUE(other.ready());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl(), &info));
    Display* const connection = info.info.x11.display;
    // SDL's event check would otherwise reset the screen saver every 30 seconds.
    SDL_EnableScreenSaver();
    struct Restore {
        ~Restore() { SDL_DisableScreenSaver(); }
    } restore;
    window.realPointer = true;
    const auto requestsOver = [&](int count) {
        const unsigned long before = XNextRequest(connection);
        frames(count);
        return XNextRequest(connection) - before;
    };

    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(), &wx, &wy);
    SDL_WarpMouseGlobal(wx + 60, wy + 50);
    frames(3);
    ASSERT_EQ(cursor(), std::make_pair(60.0f, 50.0f));
    EXPECT_EQ(requestsOver(20), 0u);

    // Moved under the pointer at rest: found where it is, and quiet again.
    other.move(wx + 10, wy + 10);
    EXPECT_EQ(cursorComesTo(std::make_pair(50.0f, 40.0f)), std::make_pair(50.0f, 40.0f));
    EXPECT_EQ(requestsOver(20), 0u);
    EXPECT_EQ(cursor(), std::make_pair(50.0f, 40.0f));
}

namespace {

// Whether the game was told of the pointer over its client area: a move there is a hover.
struct Hovers : tarvo::MouseDelegate {
    tarvo::Window* window = nullptr;
    int overClient = 0;
    void onMouseMove() override {
        const vtypes::Vector2 at = window->getCursorPosition();
        if (at.x >= 0 && at.y >= 0 && at.x < window->getWidth() && at.y < window->getHeight()) ++overClient;
    }
};

}  // namespace

// Another window on top of the game's, with the pointer over it: the pointer is not the game's. It
// draws no cursor of its own and hovers nothing, until the pointer comes back to it.
TEST_F(SdlWindowX11Test, APointerOverAnotherWindowOnTopIsOutsideTheGame) {
    OtherClient other(sdl());
    ASSERT_TRUE(other.ready());
    Hovers hovers;
    hovers.window = &window;
    window.mouseDelegate = &hovers;
    window.realPointer = true;
    const auto offClient = [&] {
        const vtypes::Vector2 at = window.getCursorPosition();
        return at.x < 0 || at.y < 0 || at.x >= window.getWidth() || at.y >= window.getHeight();
    };

    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(), &wx, &wy);
    SDL_WarpMouseGlobal(wx + 100, wy + 80);
    frames(3);
    ASSERT_TRUE(window.isCursorInside());

    // Over the game's client area but for its right edge.
    other.cover(SDL_Rect{wx, wy, 300, 200});
    hovers.overClient = 0;
    for (int i = 0; i < 200 && window.isCursorInside(); ++i) frames(1);
    frames(2);
    EXPECT_FALSE(window.isCursorInside());
    EXPECT_TRUE(offClient());
    EXPECT_TRUE(window.isCursorVisible());  // the platform's arrow, as off the window
    // The pointer moves over the other window: still not the game's.
    SDL_WarpMouseGlobal(wx + 150, wy + 120);
    frames(3);
    EXPECT_FALSE(window.isCursorInside());
    EXPECT_TRUE(offClient());
    EXPECT_EQ(hovers.overClient, 0);

    // To the game's strip beside the other window, and back over it.
    SDL_WarpMouseGlobal(wx + 310, wy + 120);
    for (int i = 0; i < 200 && !window.isCursorInside(); ++i) frames(1);
    EXPECT_EQ(window.getCursorPosition().x, 310.0f);
    SDL_WarpMouseGlobal(wx + 150, wy + 120);
    for (int i = 0; i < 200 && window.isCursorInside(); ++i) frames(1);
    EXPECT_TRUE(offClient());

    // The other window goes: the pointer at rest is the game's again, where it is.
    other.uncover();
    for (int i = 0; i < 200 && !window.isCursorInside(); ++i) frames(1);
    EXPECT_TRUE(window.isCursorInside());
    EXPECT_EQ(window.getCursorPosition().x, 150.0f);
    EXPECT_EQ(window.getCursorPosition().y, 120.0f);
    window.mouseDelegate = nullptr;
}

// The player holds a button in the game, and the focus goes to another window under the pointer (Alt+Tab):
// the game's hold of the pointer ends with its focus, and the button is let go in that other window. Back
// in the game, the first click acts, a press and then a release, for either button.
TEST_F(SdlWindowX11Test, TheFirstClickAfterAButtonLetGoInAnotherWindowActs) {
    OtherClient other(sdl());
    ASSERT_TRUE(other.ready());
    if (!other.canPressDevice()) GTEST_SKIP() << "needs the X server's XTEST extension";
    struct Counts : tarvo::MouseDelegate {
        std::vector<std::pair<char, int>> heard;  // 'd' or 'u', and the button
        void onMouseDown(int button) override { heard.emplace_back('d', button); }
        void onMouseUp(int button) override { heard.emplace_back('u', button); }
    } counts;
    window.mouseDelegate = &counts;
    window.realPointer = true;
    const auto focusIs = [&](bool focused) {
        for (int i = 0; i < 200 && window.isFocused() != focused; ++i) frames(1);
        return window.isFocused() == focused;
    };
    const auto heardComes = [&](size_t count) {
        for (int i = 0; i < 200 && counts.heard.size() < count; ++i) frames(1);
        frames(2);
    };
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(), &wx, &wy);
    const std::pair<unsigned, int> buttons[] = {{Button1, tarvo::MOUSE_BUTTON_LEFT},
                                                {Button3, tarvo::MOUSE_BUTTON_RIGHT}};
    for (const auto& [device, button] : buttons) {
        SCOPED_TRACE(testing::Message() << "button " << device);
        SDL_WarpMouseGlobal(wx + 100, wy + 80);
        ASSERT_EQ(cursorComesTo({100.0f, 80.0f}), std::make_pair(100.0f, 80.0f));
        other.focusGame();
        ASSERT_TRUE(focusIs(true));
        counts.heard.clear();

        other.pressDevice(device, true);
        heardComes(1);
        ASSERT_EQ(counts.heard, (std::vector<std::pair<char, int>>{{'d', button}}));
        other.cover(SDL_Rect{wx + 50, wy + 40, 120, 100});
        other.focusCover();
        ASSERT_TRUE(focusIs(false));
        other.pressDevice(device, false);
        frames(3);
        other.uncover();
        other.focusGame();
        ASSERT_TRUE(focusIs(true));
        frames(3);
        EXPECT_EQ(counts.heard, (std::vector<std::pair<char, int>>{{'d', button}}));

        counts.heard.clear();
        other.pressDevice(device, true);
        other.pressDevice(device, false);
        heardComes(2);
        EXPECT_EQ(counts.heard, (std::vector<std::pair<char, int>>{{'d', button}, {'u', button}}));
        EXPECT_EQ(cursor(), std::make_pair(100.0f, 80.0f));
    }
    window.mouseDelegate = nullptr;
}

// A button held over the game and let go over another program's window on top of it, whether the
// pointer was dragged onto that window, or the window manager raised it over the pointer at rest with no
// change of focus: the game's hold of the pointer brings it the release, which lands nowhere, so the
// press ends without a click. The pointer is not the game's (no place, no hover, the platform's arrow),
// also as it moves over the other window, until it comes back.
TEST_F(SdlWindowX11Test, AReleaseOverAWindowOnTopLandsNowhereAndLeavesThePointerOffTheGame) {
    OtherClient other(sdl());
    ASSERT_TRUE(other.ready());
    if (!other.canPressDevice()) GTEST_SKIP() << "needs the X server's XTEST extension";
    PressPlaces presses;
    recordPresses(presses);
    const std::pair<float, float> none{-10000.0f, -10000.0f};
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(), &wx, &wy);

    struct Way {
        const char* name;
        std::function<void()> ontoTheOther;  // with the button held at 100, 80
    };
    const Way ways[] = {
        {"dragged onto it",
         [&] {
             other.cover(SDL_Rect{wx + 200, wy + 40, 200, 120});
             other.warp(wx + 250, wy + 100);
         }},
        {"raised over the pointer at rest", [&] { other.cover(SDL_Rect{wx + 50, wy + 40, 350, 120}); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        other.uncover();
        SDL_WarpMouseGlobal(wx + 100, wy + 80);
        ASSERT_EQ(cursorComesTo({100.0f, 80.0f}), std::make_pair(100.0f, 80.0f));
        presses.places.clear();
        presses.releases.clear();

        other.pressDevice(Button1, true);
        for (int i = 0; i < 200 && presses.places.empty(); ++i) frames(1);
        ASSERT_EQ(presses.places, (std::vector<std::pair<float, float>>{{100.0f, 80.0f}}));
        way.ontoTheOther();
        frames(3);
        other.pressDevice(Button1, false);
        for (int i = 0; i < 200 && presses.releases.empty(); ++i) frames(1);
        EXPECT_EQ(presses.releases, (std::vector<std::pair<float, float>>{none}));
        EXPECT_EQ(cursorComesTo(none), none);
        EXPECT_FALSE(window.isCursorInside());
        EXPECT_TRUE(window.isCursorVisible());
        other.warp(wx + 280, wy + 120);
        frames(3);
        EXPECT_EQ(cursor(), none);

        // Back over the game beside the other window, and under it again.
        other.warp(wx + 100, wy + 170);
        EXPECT_EQ(cursorComesTo({100.0f, 170.0f}), std::make_pair(100.0f, 170.0f));
        other.warp(wx + 250, wy + 100);
        EXPECT_EQ(cursorComesTo(none), none);
    }
    window.mouseDelegate = nullptr;
}
