// The SDL window under SDL's offscreen driver: pushed SDL events become the queue records and
// dispatches that Windows messages give.
#include "cursorfixtures.h"
#include "platformservices.h"
#include "sdlwindowtesting.h"
#include "tarvo/cursor.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace sdltesting;
using tarvo::KeyEvent;
using tarvo::MouseEvent;

namespace {

// In the expected tables type 0 is a press or a typed character and type 1 a release. A press or
// release carries keyCode and leaves charCode 0; a character carries charCode and leaves keyCode
// 0.
struct KeyRecord {
    int type, keyCode;
    unsigned charCode;
    bool operator==(const KeyRecord& o) const { return type == o.type && keyCode == o.keyCode && charCode == o.charCode; }
};
// googletest finds this operator through the namespace of KeyRecord and prints failed comparisons
// with it, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const KeyRecord& k) {
    return os << "{" << k.type << ", " << k.keyCode << ", " << k.charCode << "}";
}
// In the expected tables type 0 is a press, 1 a release, 3 a move and 4 the wheel. For the wheel x
// and y hold the steps, not a position. Positions are compared exactly, so the tests use values
// that a float holds without rounding.
struct MouseRecord {
    int type;
    float x, y;
    int button;
    bool operator==(const MouseRecord& o) const { return type == o.type && x == o.x && y == o.y && button == o.button; }
};
std::ostream& operator<<(std::ostream& os, const MouseRecord& m) {
    return os << "{" << m.type << ", " << m.x << ", " << m.y << ", " << m.button << "}";
}

// Each test starts with a 320 x 200 window, already settled, and an empty recorder. Tests push SDL
// events, let translateEvents turn them into records, and read these back through keys() and
// mouse(). A test that needs other options calls open() again.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        tarvo::detail::installPlatformServices();
        open(false);
    }
    // The window is destroyed here while recorder still exists. Members go in reverse order of
    // declaration, so without this the recorder would go first, with the window still holding a
    // pointer to it.
    void TearDown() override { window.destroy(); }

    // Can be called in the middle of a test: the old window has to go first, because create()
    // refuses when one is open. The ASSERT inside returns from open() alone, so a failed create
    // does not by itself stop the calling test.
    void open(bool fullscreen, bool resizable = false, bool fpsCounter = false) {
        window.destroy();
        tarvo::Window::Options options;
        options.hotkeyFullscreen = true;
        options.resizable = resizable;
        options.fpsCounter = fpsCounter;
        ASSERT_TRUE(window.create(320, 200, fullscreen, "Test", options));
        window.systemDelegate = &recorder;
        window.settle();
        // Drops what creation and settling recorded, so tests count from here. The assignment
        // keeps the object's address, so systemDelegate stays valid, but settings such as
        // allowQuit go back to their defaults too.
        recorder = Recorder{};
    }
    // Taking the keys empties the queue: a second call returns just what was translated since the
    // first. The tests that translate in several passes rely on this.
    std::vector<KeyRecord> keys() {
        std::vector<KeyRecord> out;
        for (const KeyEvent& k : window.takeKeys()) out.push_back({k.type, k.keyCode, k.charCode});
        return out;
    }
    std::vector<MouseRecord> mouse() {
        std::vector<MouseRecord> out;
        for (const MouseEvent& m : window.takeMouse()) out.push_back({m.type, m.x, m.y, m.button});
        return out;
    }
    // Ask for the handle anew after open(), which destroys the SDL window and creates another; a
    // pointer kept from before would dangle.
    SDL_Window* sdl() { return window.getSdlWindow(); }
    SDL_Rect display() {
        SDL_Rect r{};
        SDL_GetDisplayBounds(0, &r);
        return r;
    }

    TestWindow window;
    Recorder recorder;
};

}  // namespace

TEST_F(SdlWindowTest, OpensCentredOpenGLWindowOfTheClientSize) {
    EXPECT_EQ(window.getName(), "SDL");
    EXPECT_EQ(window.getWidth(), 320);
    EXPECT_EQ(window.getHeight(), 200);
    ASSERT_NE(sdl(), nullptr);
    EXPECT_EQ(window.getNativeHandle(), static_cast<void*>(sdl()));
    EXPECT_EQ(tarvo::sdl::sdlWindowOf(&window), sdl());
    const Uint32 flags = SDL_GetWindowFlags(sdl());
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    // The masked value is false only when both flags are absent, so this checks a frame and a
    // fixed size in one go.
    EXPECT_FALSE(flags & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE));
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl(), &x, &y);
    // On a display of 1024 x 768, for example, the window sits at (1024 - 320) / 2 = 352 and (768
    // - 200) / 2 = 284.
    EXPECT_EQ(x, (display().w - 320) / 2);
    EXPECT_EQ(y, (display().h - 200) / 2);
    EXPECT_FALSE(window.create(10, 10, false, "again", {}));  // already created

    open(false, true);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl()) & SDL_WINDOW_RESIZABLE);

}

TEST_F(SdlWindowTest, KeysAndTextBecomeVirtualKeysAndCodePoints) {
    pushKey(true, SDLK_a, SDL_SCANCODE_A);
    pushText("a");
    pushKey(false, SDLK_a, SDL_SCANCODE_A);
    pushKey(true, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT);
    // One text event with two UTF-8 sequences, which must give two records: C3 A9 is 0xE9 and F0
    // 9F 98 80 is 0x1F600.
    pushText("\xC3\xA9\xF0\x9F\x98\x80");
    pushKey(true, SDLK_F10, SDL_SCANCODE_F10);
    // The keypad's 2 is expected as 0x28, the virtual key of the down arrow, and not as a digit.
    // The right Shift above likewise comes out as the general Shift code, 16.
    pushKey(true, SDLK_KP_2, SDL_SCANCODE_KP_2, 0);
    window.translateEvents();
    const std::vector<KeyRecord> expected = {
        {0, 65, 0}, {0, 0, 'a'}, {1, 65, 0}, {0, 16, 0}, {0, 0, 0xE9}, {0, 0, 0x1F600}, {0, 0x79, 0}, {0, 0x28, 0},
    };
    EXPECT_EQ(keys(), expected);
}

// Goes one step further than the record tests: pumpEvents also dispatches, so the delegate hears
// the characters. The last two lie above 0xFFFF; split into UTF-16 halves, the text would give six
// calls instead of four.
TEST_F(SdlWindowTest, TypedTextReachesOnCharAsOneCodePointPerCharacter) {
    struct Typist : tarvo::KeyboardDelegate {
        std::vector<unsigned> chars;
        void onChar(unsigned int c) override { chars.push_back(c); }
    } typist;
    window.keyboardDelegate = &typist;
    pushText("a\xC3\xA9\xF0\x9F\x98\x80\xF0\x90\x8D\x88");  // a, e acute, an emoji, U+10348
    window.pumpEvents();
    EXPECT_EQ(typist.chars, (std::vector<unsigned>{'a', 0xE9, 0x1F600, 0x10348}));
    // typist is local to the test while the window lives until TearDown, so the pointer must not
    // outlast this body.
    window.keyboardDelegate = nullptr;
}

TEST_F(SdlWindowTest, TextInputIsOnFromCreationAndStartTextInputTurnsItBackOn) {
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_StopTextInput();  // as an input method or another library might
    ASSERT_FALSE(SDL_IsTextInputActive());
    // SDL_StopTextInput also disables the SDL_TEXTINPUT event type, so startTextInput has to bring
    // back both the active state and the event state, which are checked separately below.
    ASSERT_EQ(SDL_EventState(SDL_TEXTINPUT, SDL_QUERY), SDL_DISABLE);
    // Called through the base class, as by code that knows nothing of the SDL window.
    tarvo::Window& base = window;
    base.startTextInput();
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_EQ(SDL_EventState(SDL_TEXTINPUT, SDL_QUERY), SDL_ENABLE);
    base.startTextInput();  // already on: stays on
    EXPECT_TRUE(SDL_IsTextInputActive());
    pushText("z");
    window.translateEvents();
    const std::vector<KeyRecord> expected = {{0, 0, 'z'}};
    EXPECT_EQ(keys(), expected);
}

TEST_F(SdlWindowTest, AltReturnTogglesFullscreenAndIsNotQueued) {
    pushKey(true, SDLK_LALT, SDL_SCANCODE_LALT);
    pushKey(true, SDLK_RETURN, SDL_SCANCODE_RETURN);
    pushKey(false, SDLK_RETURN, SDL_SCANCODE_RETURN);
    pushKey(false, SDLK_LALT, SDL_SCANCODE_LALT);
    pushKey(true, SDLK_RETURN, SDL_SCANCODE_RETURN);  // Alt released: an ordinary key again
    window.translateEvents();
    // The Return press made with Alt held is missing here, but its release, {1, 13, 0}, is queued
    // all the same. The last record is the Return press after Alt went up.
    const std::vector<KeyRecord> expected = {{0, 18, 0}, {1, 13, 0}, {1, 18, 0}, {0, 13, 0}};
    EXPECT_EQ(keys(), expected);
    EXPECT_TRUE(window.isFullscreen());
    // Entering fullscreen keeps the client size.
    ASSERT_EQ(recorder.sizes.size(), 1u);
    EXPECT_EQ(recorder.sizes[0], std::make_tuple(320, 200, true));
}

TEST_F(SdlWindowTest, AltF4AndCloseAreQuitRequestsTheDelegateDecides) {
    recorder.allowQuit = false;
    pushKey(true, SDLK_LALT, SDL_SCANCODE_LALT);
    pushKey(true, SDLK_F4, SDL_SCANCODE_F4);
    // The close button takes the same path as Alt+F4: both ask the delegate with cancellable true,
    // and a refusal keeps the window running.
    pushWindowEvent(sdl(), SDL_WINDOWEVENT_CLOSE);
    window.translateEvents();
    EXPECT_EQ(recorder.cancellable, (std::vector<bool>{true, true}));
    EXPECT_TRUE(window.isRunning());
    // F4 is swallowed even though the quit was refused, so the game never sees that key press.
    const std::vector<KeyRecord> onlyAlt = {{0, 18, 0}};
    EXPECT_EQ(keys(), onlyAlt);

    recorder.allowQuit = true;
    pushKey(true, SDLK_F4, SDL_SCANCODE_F4);  // Alt is still held
    window.translateEvents();
    // Two refused requests from the first pass and the granted one from this pass.
    EXPECT_EQ(recorder.quits, 3);
    EXPECT_FALSE(window.isRunning());
    EXPECT_TRUE(keys().empty());
}

TEST_F(SdlWindowTest, ATerminationSignalIsAQuitThatCannotBeCancelled) {
    // SIGTERM and SIGINT reach the window as SDL_QUIT: the delegate hears of it (and may save), but a
    // refusal does not keep the process alive.
    recorder.allowQuit = false;
    pushType(SDL_QUIT);
    window.translateEvents();
    EXPECT_EQ(recorder.cancellable, std::vector<bool>{false});
    EXPECT_FALSE(window.isRunning());
}

TEST_F(SdlWindowTest, MouseRecordsCarryThePositionOfTheirEvent) {
    // A decoy: the live pointer is at 7, 8 while the events below carry other places. A record
    // that took the live position instead of its event's would show 7, 8.
    window.setPointerNow(7, 8);
    pushMotion(100, 90);
    pushButton(SDL_BUTTON_LEFT, true, 101, 91);
    pushButton(SDL_BUTTON_LEFT, false, 102, 92);
    pushButton(SDL_BUTTON_MIDDLE, true);  // not translated
    // Gives no record either: of the seven events pushed, the five with the left button, the right
    // button or the move come through.
    pushButton(SDL_BUTTON_X1, true);
    pushButton(SDL_BUTTON_RIGHT, true, 5, 6);
    pushButton(SDL_BUTTON_RIGHT, false, 5, 6);
    window.translateEvents();
    const std::vector<MouseRecord> expected = {{3, 100, 90, 0}, {0, 101, 91, 1}, {1, 102, 92, 1}, {0, 5, 6, 2},
                                               {1, 5, 6, 2}};
    EXPECT_EQ(mouse(), expected);

    // A scripted pointer stays where its list put it, whatever the desktop's pointer does.
    window.setScriptedPointer(true);
    pushMotion(50, 60);
    pushButton(SDL_BUTTON_LEFT, true, 50, 60);
    window.translateEvents();
    // Both records show 7, 8, the place set at the start of the test, although the events say 50,
    // 60.
    EXPECT_EQ(mouse(), (std::vector<MouseRecord>{{3, 7, 8, 0}, {0, 7, 8, 1}}));
    window.setScriptedPointer(false);
}

namespace {
// Which half of the 320-pixel client the pointer was over at each press, as the object under the
// cursor would be found at the press.
struct PressRecorder : tarvo::MouseDelegate {
    tarvo::Window* window = nullptr;
    std::vector<std::string> pressed;
    // Asks the window for the position at the moment of dispatch, as game code does. The position
    // must therefore be brought up to date before the press is delivered, not at the end of the
    // frame.
    void onMouseDown(int) override { pressed.push_back(window->getCursorPosition().x < 160 ? "left" : "right"); }
};
}  // namespace

TEST_F(SdlWindowTest, AJumpAndAPressInOneFrameActWhereThePointerJumped) {
    PressRecorder presses;
    presses.window = &window;
    window.mouseDelegate = &presses;
    // At the start of the frame the desktop's pointer still seems to be on the left, as X11's cached
    // answer says until the events of the jump are taken.
    window.pointer = vtypes::Vector2(10, 10);
    // This frame fixes the position on the left. The move and the click then arrive together in
    // the next one, where a position read once at the start of the frame would give "left".
    window.processFrame();
    pushMotion(250, 150);
    pushButton(SDL_BUTTON_LEFT, true, 250, 150);
    pushButton(SDL_BUTTON_LEFT, false, 250, 150);
    window.processFrame();
    EXPECT_EQ(presses.pressed, std::vector<std::string>{"right"});
    EXPECT_EQ(window.getCursorPosition(), vtypes::Vector2(250, 150));
    window.mouseDelegate = nullptr;
}

TEST_F(SdlWindowTest, WheelNotchesHaveTheWindowsSignsAndCtrlSwapsTheAxes) {
    struct Case { int x, y; bool flipped; float preciseX, preciseY; SDL_Keymod mod; std::vector<MouseRecord> expected; };
    const Case cases[] = {
        {0, 1, false, 0, 0, KMOD_NONE, {{4, 0, -1, 0}}},
        {0, -2, false, 0, 0, KMOD_NONE, {{4, 0, 2, 0}}},
        {0, 1, false, 0, 0, KMOD_LCTRL, {{4, -1, 0, 0}}},
        {1, 0, false, 0, 0, KMOD_NONE, {{4, -1, 0, 0}}},
        {1, 0, false, 0, 0, KMOD_RCTRL, {{4, 0, -1, 0}}},
        {0, 1, true, 0, 0, KMOD_NONE, {{4, 0, 1, 0}}},
        {0, 0, false, 0, 0.5f, KMOD_NONE, {{4, 0, -0.5f, 0}}},
        {1, 1, false, 0, 0, KMOD_NONE, {{4, 0, -1, 0}, {4, -1, 0, 0}}},
    };
    for (const Case& c : cases) {
        // SDL's wheel event has no modifier field, so Ctrl is given through SDL's keyboard state.
        SDL_SetModState(c.mod);
        pushWheel(c.x, c.y, c.flipped, c.preciseX, c.preciseY);
        window.translateEvents();
        EXPECT_EQ(mouse(), c.expected) << c.x << "," << c.y << " mod " << c.mod;
    }
    // The modifier state belongs to SDL, not to the window, and would otherwise stay set for later
    // tests in the same process.
    SDL_SetModState(KMOD_NONE);
}

TEST_F(SdlWindowTest, EleventhMoveWithoutAButtonSwitchesToMouseInput) {
    pushFinger(SDL_FINGERDOWN, 1);
    pushFinger(SDL_FINGERUP, 1);
    window.translateEvents();
    EXPECT_EQ(window.getInputMode(), tarvo::TOUCH);
    pushButton(SDL_BUTTON_LEFT, true);
    pushButton(SDL_BUTTON_LEFT, false);
    // Ten moves after the button's release leave the mode at touch, and so do the press and
    // release themselves. The two moves pushed further down, twelve in all, must have switched it.
    for (int i = 0; i < 10; ++i) pushMotion();
    window.translateEvents();
    EXPECT_EQ(window.getInputMode(), tarvo::TOUCH);
    pushMotion();
    pushMotion();
    window.translateEvents();
    EXPECT_EQ(window.getInputMode(), tarvo::MOUSE);
    // Each switch is reported once, however many events follow in the same mode.
    EXPECT_EQ(recorder.modes, (std::vector<int>{tarvo::TOUCH, tarvo::MOUSE}));
}

TEST_F(SdlWindowTest, TwoFingerTapIsButtonSevenPressAndRelease) {
    window.setPointerNow(30, 40);
    pushFinger(SDL_FINGERDOWN, 1);
    pushFinger(SDL_FINGERDOWN, 2);
    pushFinger(SDL_FINGERUP, 1);
    pushFinger(SDL_FINGERUP, 2);
    window.translateEvents();
    // The tap takes its place from the pointer, 30, 40, not from the fingers, and its press and
    // release both come out in the one pass.
    const std::vector<MouseRecord> tap = {{0, 30, 40, 7}, {1, 30, 40, 7}};
    EXPECT_EQ(mouse(), tap);

    // A two-finger drag and a single touch are no taps.
    pushFinger(SDL_FINGERDOWN, 1);
    pushFinger(SDL_FINGERDOWN, 2);
    // Movement of one finger is enough to spoil the tap.
    pushFinger(SDL_FINGERMOTION, 2, 0.2f, 0.0f);
    pushFinger(SDL_FINGERUP, 1);
    pushFinger(SDL_FINGERUP, 2);
    // A lone finger right after the spoiled tap: no count of fingers may be left over from the
    // drag that would make this look like a second tap.
    pushFinger(SDL_FINGERDOWN, 3);
    pushFinger(SDL_FINGERUP, 3);
    window.translateEvents();
    EXPECT_TRUE(mouse().empty());
}

TEST_F(SdlWindowTest, FocusFollowsWindowEventsAndMinimisingCountsAsUnfocused) {
    pushWindowEvent(sdl(), SDL_WINDOWEVENT_FOCUS_LOST);
    window.translateEvents();
    EXPECT_FALSE(window.isFocused());
    pushWindowEvent(sdl(), SDL_WINDOWEVENT_FOCUS_GAINED);
    window.translateEvents();
    EXPECT_TRUE(window.isFocused());
    pushWindowEvent(sdl(), SDL_WINDOWEVENT_MINIMIZED);
    window.translateEvents();
    EXPECT_FALSE(window.isFocused());
    EXPECT_TRUE(recorder.sizes.empty());  // a minimise dispatches no size
    // Restoring gives the focus back without an SDL_WINDOWEVENT_FOCUS_GAINED, just as minimising
    // took it without a FOCUS_LOST.
    pushWindowEvent(sdl(), SDL_WINDOWEVENT_RESTORED);
    window.translateEvents();
    EXPECT_TRUE(window.isFocused());
    EXPECT_EQ(recorder.focus, (std::vector<bool>{false, true, false, true}));
    // Restored with the size it had, the window dispatches none: the game is not told of a change that
    // did not happen.
    EXPECT_TRUE(recorder.sizes.empty());
}

TEST_F(SdlWindowTest, ARestoreOrMaximiseDispatchesASizeOnlyWhenItChanged) {
    open(false, true);
    // The window still has its 320 x 200, so neither event may dispatch a size, even though the
    // window is resizable.
    for (const Uint8 event : {SDL_WINDOWEVENT_MAXIMIZED, SDL_WINDOWEVENT_RESTORED}) {
        pushWindowEvent(sdl(), event);
        window.translateEvents();
    }
    EXPECT_TRUE(recorder.sizes.empty());
    SDL_SetWindowSize(sdl(), 640, 400);  // as a window manager's maximise would
    pushWindowEvent(sdl(), SDL_WINDOWEVENT_MAXIMIZED);
    window.translateEvents();
    SDL_SetWindowSize(sdl(), 320, 200);
    pushWindowEvent(sdl(), SDL_WINDOWEVENT_RESTORED);
    window.translateEvents();
    // One entry per real change, with whatever size events SDL itself adds for SDL_SetWindowSize
    // not counted twice. The last value of each entry says the window is not fullscreen.
    EXPECT_EQ(recorder.sizes, (std::vector<std::tuple<int, int, bool>>{{640, 400, false}, {320, 200, false}}));
}

TEST_F(SdlWindowTest, OnlyAChangedSizeIsDispatched) {
    open(false, true);
    // An event that repeats the present size is dropped. The window compares sizes and does not
    // trust the event to mean a change.
    pushWindowEvent(sdl(), SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200);  // as after creation
    window.translateEvents();
    EXPECT_TRUE(recorder.sizes.empty());
    SDL_SetWindowSize(sdl(), 400, 300);  // as the user's dragging of the frame would
    pushWindowEvent(sdl(), SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
    window.translateEvents();
    ASSERT_EQ(recorder.sizes.size(), 1u);
    EXPECT_EQ(recorder.sizes[0], std::make_tuple(400, 300, false));
    EXPECT_EQ(window.getWidth(), 400);
    EXPECT_EQ(window.getHeight(), 300);
}

// A window that cannot be resized keeps its client size when the window manager gives its frame
// another (its fullscreen, say): the picture is scaled to fit and centred, the pointer mapped back.
TEST_F(SdlWindowTest, AnUnresizableWindowResizedByTheWindowManagerKeepsItsClientSize) {
    SDL_SetWindowSize(sdl(), 640, 480);
    pushWindowEvent(sdl(), SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    window.translateEvents();
    EXPECT_TRUE(recorder.sizes.empty());
    EXPECT_EQ(window.getWidth(), 320);
    EXPECT_EQ(window.getHeight(), 200);
    const SDL_Rect picture = window.pictureRect();  // twice the size, 40 pixels of bar above and below
    EXPECT_EQ(std::make_tuple(picture.x, picture.y, picture.w, picture.h), std::make_tuple(0, 40, 640, 400));
    pushMotion(320, 240);
    // The bar is taken off first, then the scale of 2 divided out: 320, 240 gives 160 and (240 -
    // 40) / 2 = 100. The last pixel of the picture, 639, 439, gives 319.5 and 199.5, rounded down
    // to 319, 199, so it stays inside the client.
    pushMotion(639, 439);
    window.translateEvents();
    EXPECT_EQ(mouse(), (std::vector<MouseRecord>{{3, 160, 100, 0}, {3, 319, 199, 0}}));
}

// Fullscreen, opened so or switched to, covers the display whatever the client size; the picture is
// scaled to fit and centred, and pointer positions on the display map back into client pixels.
TEST_F(SdlWindowTest, FullscreenCoversTheDisplayAndMapsThePointerIntoTheClient) {
    ASSERT_EQ(std::make_pair(display().w, display().h), std::make_pair(1024, 768));  // SDL's offscreen display
    // The window that opens fullscreen comes first. Its sizes are not checked, because open()
    // clears the recorder; the switched one must dispatch exactly one size, with the client's 320
    // x 200 unchanged.
    for (const bool switched : {false, true}) {
        SCOPED_TRACE(switched ? "switched to fullscreen" : "opened fullscreen");
        if (switched) {
            open(false);
            window.setResolution(320, 200, true);
            EXPECT_EQ(recorder.sizes, (std::vector<std::tuple<int, int, bool>>{{320, 200, true}}));
        } else {
            open(true);
        }
        // x and y start at -1 because 0, 0 is the expected answer; a call that wrote nothing would
        // otherwise pass.
        int w = 0, h = 0, x = -1, y = -1;
        SDL_GetWindowSize(sdl(), &w, &h);
        SDL_GetWindowPosition(sdl(), &x, &y);
        EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(0, 0, 1024, 768));
        EXPECT_EQ(window.getWidth(), 320);
        EXPECT_EQ(window.getHeight(), 200);
        // 3.2 times the client: 1024 x 640, with bars of 64 above and below.
        const SDL_Rect picture = window.pictureRect();
        // The smaller ratio decides: 1024 / 320 = 3.2 against 768 / 200 = 3.84. The height is then
        // 200 * 3.2 = 640, which leaves (768 - 640) / 2 = 64 on either side.
        EXPECT_EQ(std::make_tuple(picture.x, picture.y, picture.w, picture.h), std::make_tuple(0, 64, 1024, 640));

        pushMotion(512, 384);
        pushButton(SDL_BUTTON_LEFT, true, 0, 64);
        pushButton(SDL_BUTTON_LEFT, false, 1023, 703);
        pushMotion(512, 10);  // on the bar above the picture
        window.translateEvents();
        // With scale 3.2 and a bar of 64, the release at 1023, 703 gives 319.7 and 199.7, rounded
        // down to 319, 199. On the bar, (10 - 64) / 3.2 = -16.9 becomes -17: rounding goes down,
        // not towards zero, so places just above the picture cannot pass for row 0.
        EXPECT_EQ(mouse(), (std::vector<MouseRecord>{{3, 160, 100, 0}, {0, 0, 0, 1}, {1, 319, 199, 1}, {3, 160, -17, 0}}));
        // Set in client pixels, as the mapped record has them: a negative y means outside,
        // although the pointer is over the fullscreen window.
        window.setPointerNow(160, -17);
        EXPECT_FALSE(window.isCursorInside());
    }
    // Back in a window the picture is the window again.
    window.setResolution(320, 200, false);
    const SDL_Rect picture = window.pictureRect();
    EXPECT_EQ(std::make_tuple(picture.x, picture.y, picture.w, picture.h), std::make_tuple(0, 0, 320, 200));
    pushMotion(5, 6);
    window.translateEvents();
    EXPECT_EQ(mouse(), (std::vector<MouseRecord>{{3, 5, 6, 0}}));
}

TEST_F(SdlWindowTest, DroppedFilesAndTextAreReleasedAndQueueNothing) {
    // SDL hands the dropped name over to the program, which must free it.
    for (Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT}) {
        SDL_Event e{};
        e.type = type;
        // Must come from SDL's allocator, because the receiver hands the name back with SDL_free.
        // A string literal here would break that.
        e.drop.file = SDL_strdup("/tmp/dropped.txt");
        e.drop.windowID = SDL_GetWindowID(sdl());
        push(e);
    }
    window.translateEvents();
    EXPECT_TRUE(keys().empty());
    EXPECT_TRUE(mouse().empty());
}

TEST_F(SdlWindowTest, AtMostOneHundredEventsPerCheck) {
    for (int i = 0; i < 150; ++i) pushKey(true, SDLK_b, SDL_SCANCODE_B);
    // A pass stops after 100 events and leaves the other 50 in SDL's queue for the next one; none
    // is lost.
    window.translateEvents();
    EXPECT_EQ(keys().size(), 100u);
    window.translateEvents();
    EXPECT_EQ(keys().size(), 50u);
}

TEST_F(SdlWindowTest, CaptionShowsTheFrameRateAndIsSetOnlyWhenItChanges) {
    open(false, false, true);
    window.captions.clear();
    for (int frame = 1; frame <= 6; ++frame) {
        // The test's own clock, in milliseconds, drives the counter, so the rates do not depend on
        // the machine's speed. Four frames take 500 ms, and 4 / 0.5 s = 8.
        window.clock += 125.0f;
        EXPECT_TRUE(window.processFrame());
    }
    // 0 until half a second has passed (the fourth frame), then 8.
    EXPECT_EQ(window.captions, (std::vector<std::string>{"Test [FPS: 0]", "Test [FPS: 8]"}));
    // The rate is added to the caption alone; the title the game set stays as it was.
    EXPECT_EQ(window.getTitle(), "Test");

    open(false, false, false);
    window.captions.clear();
    window.setTitle("Plain");
    // An explicit setTitle reaches the caption each time, even with equal text. Leaving out
    // repeats applies to the frame rate's updates.
    window.setTitle("Plain");
    EXPECT_EQ(window.captions, (std::vector<std::string>{"Plain", "Plain"}));
    EXPECT_STREQ(SDL_GetWindowTitle(sdl()), "Plain");
}

// Uses a window of its own and not the fixture, whose SetUp would already have created one. A
// width of 20000 is beyond what SDL accepts, so SDL's own failure is what create() has to handle.
TEST(SdlWindowCreation, FailureReturnsFalseAndLeavesTheWindowClosed) {
    TestWindow window;
    EXPECT_FALSE(window.create(20000, 200, false, "Too large for SDL", {}));
    EXPECT_FALSE(window.isCreated());
    EXPECT_EQ(window.getNativeHandle(), nullptr);
    EXPECT_EQ(window.getWidth(), 0);
    // The object can be created afterwards.
    EXPECT_TRUE(window.create(64, 48, false, "Works", {}));
    EXPECT_EQ(window.getWidth(), 64);
}

TEST_F(SdlWindowTest, CarriesAnOpenGLCoreContextWithoutAlphaAndSwapsOnFlush) {
    // SDL reads these attributes when it creates the context, so they have to be set before the
    // call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(sdl());
    ASSERT_NE(context, nullptr) << SDL_GetError();
    int alpha = -1;
    // Needs a current context, which SDL_GL_CreateContext has just made current. Starting at -1
    // keeps an unanswered query from passing as 0.
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
    EXPECT_EQ(alpha, 0);
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    auto clearColor = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    auto readPixels = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    ASSERT_TRUE(clearColor && clear && readPixels);
    clearColor(0.0f, 1.0f, 0.0f, 1.0f);
    clear(0x00004000);  // the colour buffer
    unsigned char pixel[4] = {};
    // Reads from the back buffer that was just cleared, so this has to happen before any swap,
    // after which its contents are undefined.
    readPixels(10, 10, 1, 1, 0x1908 /* RGBA */, 0x1401 /* unsigned byte */, pixel);
    EXPECT_EQ(pixel[1], 255);
    SDL_GL_DeleteContext(context);
    window.flushFrame();  // no context: nothing to swap
}

TEST_F(SdlWindowTest, LoadCursorGivesNoCursorForAFileThatDoesNotParse) {
    yktypes::testing::TempDir folder;
    // Cursors are looked up by relative name, so the test works inside the folder. Declared after
    // folder, this object is destroyed before it.
    yktypes::testing::WorkingDir inside(folder.path);
    // The ASSERT returns from the lambda alone, which is also why the lambda must return void.
    auto write = [](const char* name, const cursorfixtures::Bytes& bytes) {
        FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        // An empty vector's data() may be null, so the write is skipped; fopen has already created
        // the empty file that this case needs.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    cursorfixtures::Bytes truncated = cursorfixtures::solidCursor(16, 16, 0xFF000000u);
    // Forty bytes are more than the 22 of a cursor file's header and single directory entry, so
    // the start looks valid and the picture is cut short.
    truncated.resize(40);
    write("broken.cur", truncated);
    write("garbage.ani", cursorfixtures::Bytes(64, 0x5A));
    write("empty.cur", {});
    write("arrow.cur", cursorfixtures::solidCursor(16, 16, 0xFF000000u));

    tarvo::Window* previous = tarvo::window;
    // loadCursor takes no window argument, so the test's window stands in as the global one for
    // the calls and the former one is put back at the end.
    tarvo::window = &window;
    for (const char* name : {"broken", "garbage", "empty"}) EXPECT_EQ(tarvo::loadCursor(name), nullptr) << name;
    // The caller owns the cursor. This one is freed at the end of the body, before TearDown
    // destroys the window it was made with.
    std::unique_ptr<tarvo::Cursor> arrow(tarvo::loadCursor("arrow"));
    ASSERT_NE(arrow, nullptr);
    // The name was given without an extension; the cursor reports the file that was found.
    EXPECT_EQ(arrow->getFilename(), "arrow.cur");
    tarvo::window = previous;
}
