// The main loop, event queues and dispatch of the platform-neutral window, run headless: a window
// subclass with a hand-driven clock feeds the queues and counts frames.

#include <tarvo/cursor.h>
#include <tarvo/window.h>

#include <yktypes/testing/logcapture.h>
#include <yktypes/testing/tempdir.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using yktypes::testing::LogCapture;
using yktypes::testing::TempDir;
using yktypes::testing::WorkingDir;

namespace {

using tarvo::KeyEvent;
using tarvo::MouseEvent;

// Stands in for a platform window: size, clock, sleep and frame flush are faked, while queues,
// dispatch and the loop come from the base class. Time passes only when a test moves clockMs, so
// measured steps are exact and nothing waits.
class HeadlessWindow : public tarvo::Window {
public:
    using tarvo::Window::setResolution;

    int width = 800;
    int height = 600;
    double clockMs = 0.0;           // what the frame step's clock reads
    std::vector<double> frameSteps;  // milliseconds the clock advances before each frame, in order
    std::vector<int> sleeps;
    std::vector<std::string> resolutionCalls;
    int frames = 0;
    // The default -1 never matches, because frames is at least 1 when processFrame() compares it.
    int stopAtFrame = -1;

    int getWidth() override { return width; }
    int getHeight() override { return height; }
    void* getNativeHandle() override { return nullptr; }
    void flushFrame() override {}

    // Moves the clock before the base class runs its frame, so the step it measures already
    // includes this frame's entry of frameSteps. Frames past the end of that list leave the clock
    // still. stopMainLoop() is called ahead of the base call, so the frame numbered stopAtFrame is
    // still run and counted.
    bool processFrame() override {
        if (frames < static_cast<int>(frameSteps.size())) clockMs += frameSteps[frames];
        ++frames;
        if (frames == stopAtFrame) stopMainLoop();
        return tarvo::Window::processFrame();
    }

    // Besides noting the call, it stores the new size and the inherited fullscreen flag, so a
    // later toggleFullscreen() starts from the state this call left. It sends no size change to
    // the system delegate.
    void setResolution(int w, int h, bool fs) override {
        resolutionCalls.push_back(std::to_string(w) + "x" + std::to_string(h) + (fs ? " fullscreen" : " windowed"));
        width = w;
        height = h;
        fullscreen = fs;
    }

    // Writes the inherited position directly. No mouse record is queued, so the delegates hear
    // nothing of it.
    void setCursorPosition(float x, float y) { cursorPosition = vtypes::Vector2(x, y); }
    // Sets only the flag. Going through dispatchFocusChange() would also call the system delegate
    // and write a log line.
    void setFocusedQuietly(bool value) { focused = value; }
    int fpsNow() const { return fps; }
    // Options are handed over in create(), so this must be called on a window that is not created
    // yet; on a created one create() returns false. The argument is inverted because create()
    // takes a fullscreen flag.
    void enableHotkeyFullscreen(bool windowed) {
        Options o;
        o.hotkeyFullscreen = true;
        create(width, height, !windowed, "test", o);
    }

protected:
    double currentTimeMilliseconds() override { return clockMs; }
    // Only notes the request. clockMs does not move, so a sleep never shows up as elapsed time.
    void sleepMilliseconds(int ms) override { sleeps.push_back(ms); }
};

// Records every delegate call as a line of text.
class Recorder : public tarvo::UpdateDelegate,
                 public tarvo::KeyboardDelegate,
                 public tarvo::MouseDelegate,
                 public tarvo::TouchDelegate,
                 public tarvo::ControllerDelegate,
                 public tarvo::SystemDelegate {
public:
    explicit Recorder(tarvo::Window& w) : window(w) {}

    std::vector<std::string> calls;
    std::vector<float> steps;
    // A negative value lets the updates go on without limit; otherwise onUpdate() returns false
    // from the update with this number on.
    int updatesUntilQuit = -1;
    bool allowQuit = true;
    // Called by record() after the line is stored, so a handler can queue further events in the
    // middle of a pump without disturbing the order of calls.
    std::function<void(const std::string&)> onCall;

    // The window keeps plain pointers to this object, and Window::destroy() clears them, so a test
    // that creates the window anew has to attach again.
    void attach() {
        window.updateDelegate = this;
        window.keyboardDelegate = this;
        window.mouseDelegate = this;
        window.touchDelegate = this;
        window.controllerDelegate = this;
        window.systemDelegate = this;
    }

    // The step is stored first, so the current update is part of the count. With updatesUntilQuit
    // = 5, updates one to four compare 1..4 < 5 and return true; the fifth compares 5 < 5 and
    // returns false, which ends the main loop.
    bool onUpdate(float dt) override {
        steps.push_back(dt);
        return updatesUntilQuit < 0 || static_cast<int>(steps.size()) < updatesUntilQuit;
    }
    void onKeyDown(int key) override { record("keydown " + std::to_string(key)); }
    void onKeyUp(int key) override { record("keyup " + std::to_string(key)); }
    void onChar(unsigned int c) override { record("char " + std::to_string(c)); }
    void onMouseDown(int button) override { record("down " + std::to_string(button) + at()); }
    void onMouseUp(int button) override { record("up " + std::to_string(button) + at()); }
    void onMouseCancel(int button) override { record("cancel " + std::to_string(button) + at()); }
    void onMouseMove() override { record("move" + at()); }
    void onMouseScroll(float x, float y) override { record("scroll " + num(x) + "," + num(y)); }
    void onTouch(const yarray<vtypes::Vector2>& touches) override {
        record("touch " + std::to_string(touches.size()));
    }
    void onControllerButtonDown(int button) override { record("cdown " + std::to_string(button)); }
    void onControllerButtonUp(int button) override { record("cup " + std::to_string(button)); }
    void onControllerAxis(int axis, float value) override { record("axis " + std::to_string(axis) + "=" + num(value)); }
    bool onQuit(bool canCancel) override {
        record(std::string("quit ") + (canCancel ? "1" : "0"));
        return allowQuit;
    }
    void onWindowSizeChanged(int w, int h, bool fs) override {
        record("size " + std::to_string(w) + "x" + std::to_string(h) + (fs ? " fullscreen" : " windowed"));
    }
    void onWindowFocusChanged(bool focused) override { record(std::string("focus ") + (focused ? "1" : "0")); }
    void onInputModeChanged(tarvo::InputMode mode) override { record("mode " + std::to_string(mode)); }
    void onVirtualKeyboardChanged(bool visible, float ratio) override {
        record(std::string("vk ") + (visible ? "1 " : "0 ") + num(ratio));
    }
    void onLowMemoryWarning() override { record("lowmem"); }

private:
    // %g drops trailing zeros, so the expected texts can say "0.5" or "10"; std::to_string would
    // give "0.500000".
    static std::string num(float v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }
    // Reads the position from the window at the moment of the call, since mouse handlers receive
    // only a button. The recorded lines therefore also prove that the cursor was updated before
    // the handler ran.
    std::string at() const {
        const vtypes::Vector2 p = window.getCursorPosition();
        return " @" + num(p.x) + "," + num(p.y);
    }
    void record(const std::string& line) {
        calls.push_back(line);
        if (onCall) onCall(line);
    }

    tarvo::Window& window;
};

// Each test gets a fresh created window with a recorder attached. window is declared before
// recorder because members are initialised in that order and recorder binds a reference to it.
class WindowTest : public ::testing::Test {
protected:
    HeadlessWindow window;
    Recorder recorder{window};

    void SetUp() override {
        ASSERT_TRUE(window.create(800, 600, false, "test", tarvo::Window::Options()));
        recorder.attach();
    }
};

// Events are queued in the reverse of the expected order, so the result can only come from the
// fixed order of the queues: keys, mouse, touches, controller buttons, axes. Within the mouse
// queue arrival order holds, so the press emulated by the touch precedes the explicit release.
TEST_F(WindowTest, PumpEvents_DispatchesQueuesInFixedOrder) {
    window.enqueueControllerAxisEvent(0, 1, 0.5f);
    window.enqueueControllerEvent(0, 3);
    window.enqueueTouchEvent(tarvo::TOUCH_DOWN, 1, 2, 0);  // also emulates a mouse down
    window.enqueueMouseEvent(MouseEvent::Up, 7, 8, 1);
    window.enqueueKeyEvent(KeyEvent::Down, 0x41, 0);
    window.pumpEvents();
    const std::vector<std::string> expected = {"keydown 65", "down 1 @1,2", "up 1 @7,8", "touch 1", "cdown 3",
                                               "axis 1=0.5"};
    EXPECT_EQ(recorder.calls, expected);

    recorder.calls.clear();
    window.pumpEvents();
    EXPECT_TRUE(recorder.calls.empty()) << "queues are emptied by a pass";
}

// Neighbouring scrolls are added up and neighbouring moves keep only the last position; a record
// of another type ends the run. In the first case 1 + 1 - 0.5 gives "scroll 0,1.5". Each record
// lists type, x, y and button, with 0 for down, 1 for up, 3 for move and 4 for scroll.
TEST_F(WindowTest, PumpEvents_CollapsesScrollsAndMoves) {
    struct Case {
        const char* name;
        std::vector<MouseEvent> records;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"three scrolls then a move",
         {{4, 0, 1, 0}, {4, 0, 1, 0}, {4, 0, -0.5f, 0}, {3, 5, 6, 0}},
         {"scroll 0,1.5", "move @5,6"}},
        {"five moves", {{3, 1, 1, 0}, {3, 2, 2, 0}, {3, 3, 3, 0}, {3, 4, 4, 0}, {3, 5, 5, 0}}, {"move @5,5"}},
        {"scrolls split by a press",
         {{4, 1, 0, 0}, {4, 1, 0, 0}, {0, 9, 9, 1}, {4, 0, 2, 0}},
         {"scroll 2,0", "down 1 @9,9", "scroll 0,2"}},
        {"moves split by a release",
         {{3, 1, 1, 0}, {3, 2, 2, 0}, {1, 3, 3, 1}, {3, 4, 4, 0}},
         {"move @2,2", "up 1 @3,3", "move @4,4"}},
        {"unknown type only updates the position", {{9, 4, 4, 0}}, {}},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        for (const MouseEvent& e : c.records) window.enqueueMouseEvent(e.type, e.x, e.y, e.button);
        window.pumpEvents();
        EXPECT_EQ(recorder.calls, c.expected) << c.name;
    }
}

// A scroll record carries scroll amounts in x and y, and a cancel applies to the place where the
// cursor already is, so neither may overwrite the position.
TEST_F(WindowTest, PumpEvents_OnlyPositionedRecordsMoveTheCursor) {
    struct Case {
        int type;
        bool moves;
    };
    const Case cases[] = {{MouseEvent::Down, true}, {MouseEvent::Up, true},      {MouseEvent::Cancel, false},
                          {MouseEvent::Move, true}, {MouseEvent::Scroll, false}};
    for (const Case& c : cases) {
        // Puts the cursor back before each case, so that a position left by the previous one
        // cannot pass for a result.
        window.setCursorPosition(1, 1);
        window.enqueueMouseEvent(c.type, 50, 60, 1);
        window.pumpEvents();
        const vtypes::Vector2 expected = c.moves ? vtypes::Vector2(50, 60) : vtypes::Vector2(1, 1);
        EXPECT_EQ(window.getCursorPosition(), expected) << "type " << c.type;
    }
}

// Key codes 0 and -1 produce no key call, but their character still gets through. Characters are
// sent for key-down records only, after the key itself. Control codes, 127, surrogates, the range
// 0xE000 to 0xF8FF and values above 0x10FFFF are dropped; 0xF900, just past that range, arrives as
// 63744. Type 2 is neither down nor up and is ignored whole.
TEST_F(WindowTest, DispatchKeyEvent_FiltersKeysAndCharacters) {
    struct Case {
        int type;
        int keyCode;
        unsigned int charCode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, 0, 0x41, {"char 65"}},
        {0, 0, 13, {}},
        {0, 0, 31, {}},
        {0, 0, 127, {}},
        {0, 0, 0xE000, {}},
        {0, 0, 0xF8FF, {}},
        {0, 0, 0xF900, {"char 63744"}},
        {0, 0, 0x1F600, {"char 128512"}},
        {0, 0, 0xD83D, {}},  // a lone surrogate is no character
        {0, 0, 0xDFFF, {}},
        {0, 0, 0x110000, {}},
        {0, 0x41, 0, {"keydown 65"}},
        {0, 0x41, 0x61, {"keydown 65", "char 97"}},
        {1, 0x41, 0x61, {"keyup 65"}},
        {0, -1, 0x41, {"char 65"}},
        {1, -1, 0, {}},
        {2, 0x41, 0x61, {}},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        window.enqueueKeyEvent(c.type, c.keyCode, c.charCode);
        window.pumpEvents();
        EXPECT_EQ(recorder.calls, c.expected) << c.type << " " << c.keyCode << " " << c.charCode;
    }
}

// The emulated button is sent while its key is being dispatched, between the key and the
// character. Had it gone through the controller queue, "cdown 5" would come after all the key
// lines, as that queue is served later in the pass.
TEST_F(WindowTest, DispatchKeyEvent_EmulatesControllerButtons) {
    window.controllerEmulationKeys[0x20] = 5;
    window.controllerEmulationKeys[0x21] = 0;  // button 0 is never dispatched
    window.enqueueKeyEvent(KeyEvent::Down, 0x20, 0x20);
    window.enqueueKeyEvent(KeyEvent::Up, 0x20, 0);
    window.enqueueKeyEvent(KeyEvent::Down, 0x21, 0);
    window.pumpEvents();
    const std::vector<std::string> expected = {"keydown 32", "cdown 5", "char 32", "keyup 32", "cup 5", "keydown 33"};
    EXPECT_EQ(recorder.calls, expected);
}

// The queues may grow while they are being dispatched. Key 2, queued by the handler of key 1, is
// delivered before the mouse queue starts; a loop that fixed its count beforehand would leave it
// for the next pass.
TEST_F(WindowTest, PumpEvents_DispatchesRecordsQueuedByHandlersInTheSamePass) {
    recorder.onCall = [this](const std::string& line) {
        if (line == "keydown 1") window.enqueueKeyEvent(KeyEvent::Down, 2, 0);
        if (line == "down 1 @0,0") window.enqueueMouseEvent(MouseEvent::Up, 0, 0, 1);
    };
    window.enqueueKeyEvent(KeyEvent::Down, 1, 0);
    window.enqueueMouseEvent(MouseEvent::Down, 0, 0, 1);
    window.pumpEvents();
    const std::vector<std::string> expected = {"keydown 1", "keydown 2", "down 1 @0,0", "up 1 @0,0"};
    EXPECT_EQ(recorder.calls, expected);
}

// Missing delegates suppress the calls but not the window's own bookkeeping: the cursor still ends
// at 3,4. The recorder is deliberately not attached again after destroy(), so its list has to stay
// empty.
TEST_F(WindowTest, Dispatchers_WithoutDelegatesAreSkipped) {
    window.destroy();  // clears every delegate
    ASSERT_TRUE(window.create(800, 600, false, "test", tarvo::Window::Options()));
    window.enqueueKeyEvent(KeyEvent::Down, 0x41, 0x41);
    window.enqueueMouseEvent(MouseEvent::Down, 3, 4, 1);
    window.enqueueTouchEvent(tarvo::TOUCH_DOWN, 3, 4, 0);
    window.enqueueControllerEvent(0, 1);
    window.enqueueControllerAxisEvent(0, 1, 1.0f);
    window.pumpEvents();
    window.dispatchFocusChange(true);
    window.dispatchLowMemoryWarning();
    EXPECT_TRUE(window.dispatchQuitRequest(true)) << "a quit is allowed without a system delegate";
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(window.getCursorPosition(), vtypes::Vector2(3, 4));
}

// The quit request returns the delegate's answer, here a refusal. Focus and virtual keyboard
// changes are also stored in the window, where the getters find them. The reported size comes from
// the arguments, not from getWidth() and getHeight(), which still say 800 and 600.
TEST_F(WindowTest, SystemDispatchers_ReachTheSystemDelegate) {
    recorder.allowQuit = false;
    EXPECT_FALSE(window.dispatchQuitRequest(true));
    window.dispatchFocusChange(false);
    EXPECT_FALSE(window.isFocused());
    window.dispatchVirtualKeyboardChange(true, 0.25f);
    EXPECT_TRUE(window.isVirtualKeyboardVisible());
    EXPECT_FLOAT_EQ(window.getVirtualKeyboardHeightRatio(), 0.25f);
    window.dispatchSizeChange(320, 200, true);
    window.dispatchLowMemoryWarning();
    const std::vector<std::string> expected = {"quit 1", "focus 0", "vk 1 0.25", "size 320x200 fullscreen", "lowmem"};
    EXPECT_EQ(recorder.calls, expected);
}

// Steps go in as milliseconds and come out as seconds. Up to 200 ms they pass unchanged, above
// that they are capped at 0.2, and above 500 ms they become 0.05: 300 gives 0.2, 500 still gives
// 0.2, 600 gives 0.05. Without focus the update still runs, with a step of 0 and a sleep of 40 ms,
// whatever the elapsed time.
TEST_F(WindowTest, MeasureTimeDelta_AppliesTheTimeStepRules) {
    struct Case {
        const char* name;
        float stepMs;
        bool focused;
        float expectedDt;  // as passed to onUpdate
        bool sleeps;
    };
    const Case cases[] = {
        {"a normal step", 16.0f, true, 0.016f, false},
        {"just below the cap", 199.0f, true, 0.199f, false},
        {"exactly the cap", 200.0f, true, 0.2f, false},
        {"between cap and long step", 300.0f, true, 0.2f, false},
        {"exactly half a second is not long", 500.0f, true, 0.2f, false},
        {"a long step", 600.0f, true, 0.05f, false},
        {"a very long step", 5000.0f, true, 0.05f, false},
        {"unfocused", 16.0f, false, 0.0f, true},
        {"unfocused after a long step", 2000.0f, false, 0.0f, true},
    };
    for (const Case& c : cases) {
        // A new window for each case keeps the clock, focus and recorded steps of one case out of
        // the next.
        HeadlessWindow w;
        Recorder r(w);
        ASSERT_TRUE(w.create(800, 600, false, "t", tarvo::Window::Options()));
        r.attach();
        w.setFocusedQuietly(c.focused);
        w.clockMs = 1000.0f;
        // Sets the reference time to 1000 ms. processFrame() then moves the clock by stepMs before
        // measuring, so the difference is exactly the step of this case.
        w.measureTimeDelta();  // start of the measured period
        w.frameSteps = {c.stepMs};
        EXPECT_TRUE(w.processFrame());
        // Has to be a fatal check, because the next line reads the first element.
        ASSERT_EQ(r.steps.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(r.steps[0], c.expectedDt) << c.name;
        EXPECT_EQ(w.sleeps, c.sleeps ? std::vector<int>{40} : std::vector<int>{}) << c.name;
    }
}

// The rate is renewed after half a second of accumulated steps: four steps of 0.125 make 0.5 s,
// and 4 / 0.5 = 8. Until then the previous value stays, hence three zeros at the start and 8
// throughout the second period. 0.125 is exact in binary, so the sum reaches 0.5 without rounding
// error.
TEST_F(WindowTest, RunUpdate_CountsFramesPerSecond) {
    const int expected[] = {0, 0, 0, 8, 8, 8, 8, 8};
    for (int frame = 0; frame < 8; ++frame) {
        window.runUpdate(0.125f);
        EXPECT_EQ(window.fpsNow(), expected[frame]) << "frame " << frame + 1;
    }
    // The eighth frame has just closed a period, so there is no time to divide by; the rate then
    // reads 0 instead of keeping 8.
    window.runUpdate(0.0f);  // nothing accumulated in the new period
    EXPECT_EQ(window.fpsNow(), 0);
}

// Ten steps are prepared but only five frames run, so it is the return value of the fifth
// onUpdate() that ends the loop. The frame in which it returns false is counted as well.
TEST_F(WindowTest, RunMainLoop_EndsWhenUpdateReturnsFalse) {
    recorder.updatesUntilQuit = 5;
    window.frameSteps = std::vector<double>(10, 20.0);
    window.runMainLoop();
    EXPECT_EQ(window.frames, 5);
    EXPECT_EQ(recorder.steps.size(), 5u);
    EXPECT_FALSE(window.isRunning());
}

// Having no update delegate does not count as a request to quit; only stopMainLoop() ends this
// loop.
TEST_F(WindowTest, RunMainLoop_WithoutUpdateDelegateRunsUntilStopped) {
    window.updateDelegate = nullptr;
    window.stopAtFrame = 3;
    window.runMainLoop();
    EXPECT_EQ(window.frames, 3);
    EXPECT_TRUE(recorder.steps.empty());

    // The loop can run again after it was stopped.
    window.stopAtFrame = 5;
    // frames goes on from 3, so this run lasts two frames. It also shows that runMainLoop() does
    // not stay stopped by the earlier stopMainLoop().
    window.runMainLoop();
    EXPECT_EQ(window.frames, 5);
}

// The steps build on each other, so their order matters. One finger acts as mouse button 1. A
// second finger cancels that press at the last cursor position, 12,11, and from then on touches no
// longer move or press the mouse. Multi-touch stays active with one finger left and ends when the
// last is lifted, which brings no "up", as the press was already cancelled. The next single touch
// emulates the mouse again.
TEST_F(WindowTest, EnqueueTouchEvent_EmulatesTheMouseWithSingleTouches) {
    struct Step {
        int type;
        float x, y;
        int index;
        std::vector<std::string> expected;
        bool multiTouch;
        size_t points;
    };
    const Step steps[] = {
        {tarvo::TOUCH_DOWN, 10, 10, 0, {"down 1 @10,10", "touch 1"}, false, 1},
        {tarvo::TOUCH_MOVE, 12, 11, 0, {"move @12,11", "touch 1"}, false, 1},
        {tarvo::TOUCH_DOWN, 50, 50, 1, {"cancel 1 @12,11", "touch 2"}, true, 2},
        {tarvo::TOUCH_MOVE, 55, 50, 1, {"touch 2"}, true, 2},
        {tarvo::TOUCH_UP, 55, 50, 1, {"touch 1"}, true, 1},
        {tarvo::TOUCH_UP, 12, 11, 0, {"touch 0"}, false, 0},
        {tarvo::TOUCH_DOWN, 30, 30, 0, {"down 1 @30,30", "touch 1"}, false, 1},
        {tarvo::TOUCH_UP, 30, 30, 0, {"up 1 @30,30", "touch 0"}, false, 0},
    };
    for (const Step& s : steps) {
        recorder.calls.clear();
        window.enqueueTouchEvent(s.type, s.x, s.y, s.index);
        // Pumped after every step, so each expected list holds the calls of that step alone.
        window.pumpEvents();
        EXPECT_EQ(recorder.calls, s.expected) << "type " << s.type << " index " << s.index;
        EXPECT_EQ(window.isMultiTouchActive(), s.multiTouch);
        EXPECT_EQ(window.getTouches().size(), s.points);
    }
}

// With one point in the set only index 0 exists. A down for an existing index is ignored, as are
// up, move and cancel for an index that is not there, and unknown types. An ignored event changes
// no point, queues no touch set and emulates no mouse.
TEST_F(WindowTest, EnqueueTouchEvent_IgnoresIndexesOutsideTheSet) {
    window.enqueueTouchEvent(tarvo::TOUCH_DOWN, 1, 1, 0);
    window.pumpEvents();
    recorder.calls.clear();
    window.enqueueTouchEvent(tarvo::TOUCH_DOWN, 2, 2, 0);   // down inside the set
    window.enqueueTouchEvent(tarvo::TOUCH_UP, 2, 2, 1);     // up outside
    window.enqueueTouchEvent(tarvo::TOUCH_MOVE, 2, 2, -1);  // negative index
    window.enqueueTouchEvent(tarvo::TOUCH_CANCEL, 2, 2, 5);
    window.enqueueTouchEvent(7, 2, 2, 0);  // not a touch type
    window.pumpEvents();
    EXPECT_TRUE(recorder.calls.empty());
    ASSERT_EQ(window.getTouches().size(), 1u);
    EXPECT_EQ(window.getTouches()[0], vtypes::Vector2(1, 1));
}

TEST_F(WindowTest, EnqueueTouchEvent_CancelRemovesWithoutMouseEvents) {
    window.enqueueTouchEvent(tarvo::TOUCH_DOWN, 1, 1, 0);
    window.enqueueTouchEvent(tarvo::TOUCH_DOWN, 2, 2, 1);
    window.pumpEvents();
    ASSERT_TRUE(window.isMultiTouchActive());
    recorder.calls.clear();
    // The higher index goes first. Once a single point is left, index 1 lies outside the set and
    // its cancel would be ignored.
    window.enqueueTouchEvent(tarvo::TOUCH_CANCEL, 0, 0, 1);
    window.enqueueTouchEvent(tarvo::TOUCH_CANCEL, 0, 0, 0);
    window.pumpEvents();
    EXPECT_TRUE(recorder.calls.empty()) << "a cancel neither emulates the mouse nor queues a touch set";
    EXPECT_FALSE(window.isMultiTouchActive());
    EXPECT_TRUE(window.getTouches().empty());
}

TEST_F(WindowTest, SetInputMode_ChangesOnceAndTranslates) {
    // tarvo::setInputMode() works on this global window. It is set back to null at the end because
    // the fixture's window dies with the test.
    tarvo::window = &window;
    LogCapture log;
    tarvo::setInputMode(tarvo::MOUSE);
    EXPECT_TRUE(recorder.calls.empty()) << "the current mode changes nothing";
    EXPECT_TRUE(log.empty());

    tarvo::setInputMode(tarvo::CONTROLLER);
    EXPECT_EQ(window.getInputMode(), tarvo::CONTROLLER);
    // Controller mode moves the cursor far outside the client area. The recorder shows no "move"
    // line for it.
    EXPECT_EQ(window.getCursorPosition(), vtypes::Vector2(-10000, -10000));

    // The translation is applied before the mode is stored, logged and reported, so a request for
    // TOUCH appears as MOUSE everywhere. A mode without a translation passes as it is: 9 reaches
    // the delegate unchanged and is merely logged as UNDEFINED.
    window.inputModeTranslations[tarvo::TOUCH] = tarvo::MOUSE;
    tarvo::setInputMode(tarvo::TOUCH);
    EXPECT_EQ(window.getInputMode(), tarvo::MOUSE);
    tarvo::setInputMode(9);
    const std::vector<std::string> expectedCalls = {"mode 2", "mode 0", "mode 9"};
    EXPECT_EQ(recorder.calls, expectedCalls);
    const std::vector<LogCapture::Line> expectedLog = {{"tarvo", "Changing Input Mode to: CONTROLLER"},
                                                       {"tarvo", "Changing Input Mode to: MOUSE"},
                                                       {"tarvo", "Changing Input Mode to: UNDEFINED"}};
    EXPECT_EQ(log.lines(), expectedLog);
    tarvo::window = nullptr;
}

// The fixture's window was created with default options, so its toggle does nothing. The second
// window has the option, and its toggle uses the current size: 900x768, not the 1024x768 given to
// create().
TEST_F(WindowTest, ToggleFullscreen_NeedsTheHotkeyOption) {
    window.toggleFullscreen();
    EXPECT_TRUE(window.resolutionCalls.empty());

    HeadlessWindow w;
    w.width = 1024;
    w.height = 768;
    w.enableHotkeyFullscreen(true);
    w.width = 900;  // the user resized the window
    w.toggleFullscreen();
    w.toggleFullscreen();
    const std::vector<std::string> expected = {"900x768 fullscreen", "900x768 windowed"};
    EXPECT_EQ(w.resolutionCalls, expected);
}

// A second create() and a second destroy() return false and log nothing, which is why three log
// lines are expected in all.
TEST_F(WindowTest, CreateAndDestroy_LogAndReset) {
    HeadlessWindow w;
    Recorder r(w);
    LogCapture log;
    tarvo::Window::Options options;
    options.resizable = true;
    options.fpsCounter = true;
    EXPECT_TRUE(w.create(640, 480, false, "My Game", options));
    EXPECT_FALSE(w.create(640, 480, false, "again", options));
    EXPECT_EQ(w.getTitle(), "My Game");
    EXPECT_FALSE(w.isFullscreen());
    r.attach();
    // Leaves a key, a touch and an emulation key behind, so that destroy() has something to clear.
    w.enqueueKeyEvent(KeyEvent::Down, 1, 0);
    w.enqueueTouchEvent(tarvo::TOUCH_DOWN, 1, 1, 0);
    w.controllerEmulationKeys[1] = 2;

    EXPECT_TRUE(w.destroy());
    EXPECT_FALSE(w.destroy());
    EXPECT_EQ(w.updateDelegate, nullptr);
    EXPECT_EQ(w.systemDelegate, nullptr);
    EXPECT_TRUE(w.getTouches().empty());
    EXPECT_TRUE(w.controllerEmulationKeys.empty());
    EXPECT_TRUE(w.create(640, 480, true, "My Game", tarvo::Window::Options()));
    // Attached again before pumping; without delegates the list would stay empty even if old
    // events had survived.
    r.attach();
    w.pumpEvents();
    EXPECT_TRUE(r.calls.empty()) << "destroy empties the queues";

    const std::vector<LogCapture::Line> expectedLog = {
        {"tarvo", "Creating window: 'Generic' (640, 480) windowed, 'My Game', (options: resizable)"},
        {"tarvo", "Destroying window 'Generic'."},
        {"tarvo", "Creating window: 'Generic' (640, 480) fullscreen, 'My Game', (options: none)"}};
    EXPECT_EQ(log.lines(), expectedLog);
}

TEST_F(WindowTest, BaseFallbacks_LogWarnings) {
    tarvo::window = &window;
    LogCapture log;
    // The qualified name bypasses the override in HeadlessWindow and reaches the base version,
    // which only logs a warning.
    window.tarvo::Window::setResolution(10, 10, true);
    EXPECT_EQ(window.newCursor(), nullptr);
    // Without extensions no file is found and newCursor() is not called, so the log holds just the
    // one cursor warning from the direct call above.
    EXPECT_EQ(tarvo::loadCursor("arrow"), nullptr) << "no cursor extensions: no file";
    window.dispatchActivityChange(true);
    window.dispatchFocusChange(true);
    const std::vector<LogCapture::Line> expectedLog = {
        {"tarvo", "WARNING: setResolution() is not available in 'Generic'."},
        {"tarvo", "WARNING: Cursors are not available in 'Generic'."},
        {"tarvo", "WARNING: Generic does not implement activity change events!"},
        {"tarvo", "Window gained focus."}};
    EXPECT_EQ(log.lines(), expectedLog);
    tarvo::window = nullptr;
}

// The left and top edges belong to the area, the right and bottom limits do not: with a width of
// 800, x = 799 is inside and x = 800 is outside.
TEST_F(WindowTest, IsCursorInside_UsesTheClientArea) {
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {{0, 0, true}, {799, 599, true}, {800, 10, false}, {10, 600, false}, {-1, 10, false}};
    for (const Case& c : cases) {
        window.setCursorPosition(c.x, c.y);
        EXPECT_EQ(window.isCursorInside(), c.inside) << c.x << "," << c.y;
    }
    EXPECT_EQ(window.getSize(), vtypes::Vector2(800, 600));
}

// A window with cursor files: its cursors fail to load when asked to.
class CursorWindow : public HeadlessWindow {
public:
    // load() runs the base version first and then applies the fail flag, so a failure can be
    // forced for a file that does exist. The destructor counts through destroyed without a null
    // check, so newCursor() must set that pointer.
    struct TestCursor : tarvo::Cursor {
        bool fail = false;
        int* destroyed = nullptr;
        ~TestCursor() override { ++*destroyed; }
        bool load(const ystr& file) override { return tarvo::Cursor::load(file) && !fail; }
    };
    bool failLoads = false;
    int destroyedCursors = 0;

    CursorWindow() { cursorExtensions = {".ani", ".cur"}; }
    // The caller owns the returned cursor. Its destructor writes to a counter inside this window,
    // so the cursor must be deleted while the window is still alive.
    tarvo::Cursor* newCursor() override {
        auto* c = new TestCursor;
        c->fail = failLoads;
        c->destroyed = &destroyedCursors;
        return c;
    }
};

TEST(WindowCursor, LoadCursor_FindsTheFirstExistingExtension) {
    // Cursor names are resource names: relative to the working folder here.
    TempDir folder;
    // Only the second of the two extensions exists, so the search has to go past ".ani". An empty
    // file is enough, as the base load() succeeds on it.
    folder.write("arrow.cur", "");
    WorkingDir inside(folder.path);

    CursorWindow w;
    tarvo::window = &w;
    EXPECT_EQ(w.findCursorFile("arrow"), "arrow.cur");
    EXPECT_EQ(w.findCursorFile("missing"), "");

    tarvo::Cursor* cursor = tarvo::loadCursor("arrow");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->getFilename(), "arrow.cur");
    // Makes the first of the two destructions counted below; the second comes from loadCursor()
    // itself when loading fails.
    delete cursor;

    w.failLoads = true;
    EXPECT_EQ(tarvo::loadCursor("arrow"), nullptr);
    EXPECT_EQ(w.destroyedCursors, 2) << "a cursor that fails to load is deleted";
    EXPECT_EQ(tarvo::loadCursor("missing"), nullptr);
    EXPECT_EQ(w.destroyedCursors, 2) << "no cursor object is made without a file";

    tarvo::window = nullptr;
}

}  // namespace
