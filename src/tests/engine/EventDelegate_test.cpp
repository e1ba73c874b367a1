// The window's delegate on a booted test game, with a UI root that records what reaches it: the
// forwarding table, the frame-time cap, mouse input as touch input, touch positions in root space,
// deferred input modes, size changes and the fatal report.

#include <vorn/testing/enginetesting.h>

#include <cmath>
#include <limits>
#include <sstream>

#include <tarvoui/container.h>
#include <tarvoui/tarvoui.h>
#include <vorn/engine/Engine.h>
#include <vorn/engine/EventDelegate.h>
#include <vorn/ui/UI.h>

using namespace vorn;

namespace {

using vorn::testing::EngineTest;
using vorn::testing::mouse;

// A stream prints a whole float without decimals, 522 and not 522.000000 as std::to_string would,
// which keeps the expected records short.
std::string text(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// A UI root that records every call the delegate makes, answers as told and throws from the call
// named in `throwFrom`. Its root object stands at (10, 20) with the size 1024 x 768.
class RecordingUI : public UI {
public:
    RecordingUI() { root = new tarvoui::Container("root", vtypes::Rectangle(10.0f, 20.0f, 1024.0f, 768.0f)); }
    ~RecordingUI() override
    {
        // The root object belongs to this class, which made it. The pointer is cleared because the
        // base class destructor runs afterwards and must not meet a deleted object.
        delete root;
        root = nullptr;
    }

    // Only marks the UI as ready and leaves out whatever the real init() does, so the records hold
    // nothing but the delegate's calls.
    void init() override { initialized = true; }
    // Answers from a field, so that a test can change the idiom between two events.
    int getUIIdiom() override { return idiom; }
    // Six fixed decimals, unlike text(), so that the capped step reads as "0.100000".
    void update(float dt) override { record("update " + ystr::format("%f", dt)); }
    void draw() override { record("draw"); }
    bool onPointerPressed(float, float, int button) override { return record("pressed " + std::to_string(button)); }
    void onPointerMoved(float, float) override { record("moved"); }
    void onScroll(float dx, float dy) override { record("scroll " + text(dx) + " " + text(dy)); }
    bool onPointerReleased(float, float, int button) override { return record("released " + std::to_string(button)); }
    void onPointerCanceled(int button) override { record("canceled " + std::to_string(button)); }
    bool onKeyDown(int key) override { return record("keydown " + std::to_string(key)); }
    bool onKeyUp(int key) override { return record("keyup " + std::to_string(key)); }
    void onChar(unsigned int character) override { record("char " + std::to_string(character)); }
    // An empty list is recorded as the bare word "touch", which is how the tests recognise the end
    // of a touch.
    void onTouch(const yarray<vtypes::Vector2>& touches) override
    {
        std::string line = "touch";
        for (const vtypes::Vector2& point : touches)
            line += " " + text(point.x) + "," + text(point.y);
        record(line);
    }
    // A refused mode is recorded all the same, so tests can count the attempts and not just the
    // successes.
    bool onInputModeChanged(int mode) override
    {
        record("mode " + std::to_string(mode));
        return acceptsModes;
    }
    void onLowMemoryWarning() override { record("lowmemory"); }
    void onWindowSizeChanged(float width, float height) override { record("size " + text(width) + " " + text(height)); }
    bool onWindowClose(bool canCancel) override
    {
        record("close " + std::to_string(canCancel));
        return allowsClose;
    }
    void onFocusChanged(bool focused) override { record("focus " + std::to_string(focused)); }

    std::vector<std::string> calls;
    int idiom = UIIdiomPc;
    bool acceptsModes = true;
    // Refuses by default, so that a true answer from onQuit() cannot come from here unnoticed.
    bool allowsClose = false;
    std::string throwFrom;

private:
    // Returns true in every case that does not throw, so the operations that answer "handled" can
    // return it directly.
    bool record(const std::string& call)
    {
        // Compares only the beginning, so "pressed" also catches "pressed 1". The test for an
        // empty text is needed because an empty beginning would match every call. The throw comes
        // before the call is stored, so a failed call leaves no record.
        if (!throwFrom.empty() && call.compare(0, throwFrom.size(), throwFrom) == 0)
            throw yktypes::exception("the UI failed in " + call, "UI.cpp", 7);
        calls.push_back(call);
        return true;
    }
};

UI* makeRecordingUI()
{
    return new RecordingUI();
}

class DelegateTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The factory has to be set before start(), which makes the UI. That is also what makes
        // the cast two lines below valid.
        setUIFactory(&makeRecordingUI);
        start();
        recording = static_cast<RecordingUI*>(ui());
        // The delegate and the pressed flag are reached through global functions and can carry
        // state from the start or an earlier test. The timer begins at a full second, which the
        // deferred mode tests count on.
        eventDelegate().inputModeRetryTimer = 1.0f;
        eventDelegate().deferredInputMode.clear();
        mousePressed() = false;
    }
    // Calls, then forgets, what reached the UI.
    std::vector<std::string> takeCalls()
    {
        std::vector<std::string> calls;
        // Swapping leaves the record empty, so each check sees only the events since the one
        // before.
        calls.swap(recording->calls);
        return calls;
    }

    // The same object as ui(), kept here so that tests can set ui() to null and put it back. The
    // fixture does not delete it.
    RecordingUI* recording = nullptr;
};

TEST_F(DelegateTest, TheFrameStepIsCappedAtATenthAndNeverNegativeOrNotANumber)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Large steps are cut to 0.1, but infinity becomes 0 like the negative steps and does not
    // count as a large one. NaN needs care of its own, since every ordering comparison with it is
    // false and a plain minimum or maximum may let it through.
    const struct {
        float dt;
        const char* reaches;
    } cases[] = {
        {0.5f, "update 0.100000"},  {0.1f, "update 0.100000"},  {0.016f, "update 0.016000"},
        {0.0f, "update 0.000000"},  {-0.25f, "update 0.000000"}, {std::nanf(""), "update 0.000000"},
        {inf, "update 0.000000"},   {-inf, "update 0.000000"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(tarvo::window->updateDelegate->onUpdate(c.dt));
        // Draw follows update in the same call, even when the step is 0.
        EXPECT_EQ(takeCalls(), (std::vector<std::string>{c.reaches, "draw"})) << c.dt;
    }
}

TEST_F(DelegateTest, EveryEventReachesItsUIOperation)
{
    // The codes are given in hexadecimal and recorded in decimal: 0x41 is 65 and 0x1B is 27. The
    // character 0x1F600, or 128512, does not fit into 16 bits and so shows that it is not cut
    // short on the way. The idiom is the PC one, so the mouse cases leave no touch records.
    const struct {
        std::function<void()> event;
        const char* reaches;
    } cases[] = {
        {[&] { mouse(tarvo::MouseEvent::Down, 5, 6, 2); }, "pressed 2"},
        {[&] { mouse(tarvo::MouseEvent::Up, 5, 6, 2); }, "released 2"},
        {[&] { mouse(tarvo::MouseEvent::Cancel, 5, 6, 1); }, "canceled 1"},
        {[&] { mouse(tarvo::MouseEvent::Move, 7, 8); }, "moved"},
        {[&] { mouse(tarvo::MouseEvent::Scroll, 0, -2); }, "scroll 0 -2"},
        {[&] { eventDelegate().onKeyDown(0x41); }, "keydown 65"},
        {[&] { eventDelegate().onKeyUp(0x1B); }, "keyup 27"},
        {[&] { eventDelegate().onChar(0x1F600); }, "char 128512"},
        {[&] { eventDelegate().onWindowFocusChanged(false); }, "focus 0"},
        {[&] { eventDelegate().onLowMemoryWarning(); }, "lowmemory"},
        {[&] { EXPECT_FALSE(eventDelegate().onQuit(true)); }, "close 1"},
        {[&] { eventDelegate().onInputModeChanged(tarvo::TOUCH); }, "mode 1"},
    };
    for (const auto& c : cases) {
        c.event();
        EXPECT_EQ(takeCalls(), std::vector<std::string>{c.reaches});
    }
}

TEST_F(DelegateTest, WithoutAUINothingIsForwardedAndFramesAndQuitsAnswerTrue)
{
    // Only the global pointer is cleared; the object lives on in `recording`. It is put back
    // below, before the records are read and the fixture tears down.
    ui() = nullptr;
    eventDelegate().onMouseDown(1);
    eventDelegate().onMouseMove();
    eventDelegate().onMouseUp(1);
    eventDelegate().onMouseCancel(1);
    eventDelegate().onMouseScroll(0, 1);
    eventDelegate().onKeyDown(65);
    eventDelegate().onKeyUp(65);
    eventDelegate().onChar(65);
    eventDelegate().onTouch(yarray<vtypes::Vector2>{vtypes::Vector2(1, 2)});
    eventDelegate().onWindowFocusChanged(true);
    eventDelegate().onLowMemoryWarning();
    // A true answer lets the program go on running, so frames can pass before there is a UI. For
    // onQuit() below, true means that nothing objects to closing.
    EXPECT_TRUE(eventDelegate().onUpdate(0.5f));
    EXPECT_TRUE(eventDelegate().onQuit(true));
    EXPECT_FALSE(mousePressed());

    // A resize only sets the viewports and says so.
    log.clear();
    eventDelegate().onWindowSizeChanged(640, 480, false);
    ui() = recording;
    const vtypes::Rectangle expected(0.0f, 0.0f, 640.0f, 480.0f);
    EXPECT_EQ(tarvoui::getViewport(), expected);
    EXPECT_EQ(renderSystem->getViewport(), expected);
    EXPECT_EQ(renderSystem->getOrthoProjection(), expected);
    EXPECT_EQ(log.count("Ignoring onWindowSizeChanged call, ui is NULL"), 1);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(DelegateTest, AResizeSetsTheViewportsThenTellsTheUI)
{
    eventDelegate().onWindowSizeChanged(1280, 720, true);
    // The UI's viewport, the render system's viewport and its projection all start at (0, 0) with
    // the window's size, so one rectangle serves for all three.
    const vtypes::Rectangle expected(0.0f, 0.0f, 1280.0f, 720.0f);
    EXPECT_EQ(tarvoui::getViewport(), expected);
    EXPECT_EQ(renderSystem->getViewport(), expected);
    EXPECT_EQ(renderSystem->getOrthoProjection(), expected);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"size 1280 720"});
    EXPECT_EQ(log.count("Ignoring onWindowSizeChanged call, ui is NULL"), 0);
}

TEST_F(DelegateTest, MouseBecomesTouchOnlyOutsideThePcIdiom)
{
    // The window is 800 x 600 and the root 1024 x 768 at (10, 20): the window point (400, 300) is the
    // root point (522, 404).
    const struct {
        int idiom;
        std::vector<std::string> calls;
    } cases[] = {
        {UIIdiomPc, {"moved", "pressed 1", "moved", "released 1", "moved"}},
        {UIIdiomTablet,
         {"moved", "pressed 1", "touch 522,404", "moved", "touch 522,404", "released 1", "touch", "moved"}},
        {UIIdiomMobile,
         {"moved", "pressed 1", "touch 522,404", "moved", "touch 522,404", "released 1", "touch", "moved"}},
    };
    for (const auto& c : cases) {
        recording->idiom = c.idiom;
        mouse(tarvo::MouseEvent::Move, 400, 300);  // not held: no touch
        mouse(tarvo::MouseEvent::Down, 400, 300, 1);
        // The flag follows the button in the PC idiom too, where no touch is made from it.
        EXPECT_TRUE(mousePressed());
        mouse(tarvo::MouseEvent::Move, 400, 300);
        mouse(tarvo::MouseEvent::Up, 400, 300, 1);
        EXPECT_FALSE(mousePressed());
        mouse(tarvo::MouseEvent::Move, 400, 300);
        EXPECT_EQ(takeCalls(), c.calls) << "idiom " << c.idiom;
    }
}

TEST_F(DelegateTest, TouchesLandInRootSpaceWhateverTheWindowSize)
{
    for (int scale : {1, 2}) {
        // The size is changed without a resize event, so the conversion must read the window as it
        // is at that moment. Window and points double together, and the root points stay the same:
        // the far corner is 10 + 1024 = 1034 and 20 + 768 = 788.
        window->width = 800 * scale;
        window->height = 600 * scale;
        eventDelegate().onTouch(yarray<vtypes::Vector2>{vtypes::Vector2(400.0f * scale, 300.0f * scale),
                                                      vtypes::Vector2(0, 0),
                                                      vtypes::Vector2(800.0f * scale, 600.0f * scale)});
        // The centre, the top-left and the bottom-right corner of the root, in the order given.
        EXPECT_EQ(takeCalls(), std::vector<std::string>{"touch 522,404 10,20 1034,788"}) << "scale " << scale;
    }
    // An empty list must still be passed on, since it tells the UI that the last finger was
    // lifted.
    eventDelegate().onTouch(yarray<vtypes::Vector2>());
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"touch"});
}

TEST_F(DelegateTest, AModeChangeBeforeTheUIArrivesAboutASecondAfterIt)
{
    ui() = nullptr;
    eventDelegate().onInputModeChanged(tarvo::TOUCH);
    // The hover states change at once; only the call to the UI has to wait.
    EXPECT_FALSE(tarvoui::getShowHoverStates());
    EXPECT_TRUE(eventDelegate().onUpdate(0.1f));  // frames without a UI do not count
    ui() = recording;
    EXPECT_EQ(log.count("input mode changed: touch. UI not initialised at this state, queing callback"), 1);
    EXPECT_EQ(eventDelegate().deferredInputMode, "touch");

    int frames = 0;
    // The bound on the frames turns a mode that is never delivered into a failed check instead of
    // an endless loop.
    while (eventDelegate().deferredInputMode == "touch" && frames < 100) {
        EXPECT_TRUE(eventDelegate().onUpdate(0.1f));
        ++frames;
    }
    // One second in steps of a tenth takes 10 frames, or 11, because 0.1 has no exact binary form
    // and a tiny rest may be left after the tenth. A frame counted while there was no UI would
    // bring it below 10.
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 11);
    EXPECT_EQ(log.count("Calling defered input mode changed event"), 1);
    // Whole messages are counted here: the line of the queued call begins with the same words and
    // is not included.
    EXPECT_EQ(log.count("input mode changed: touch"), 1);
    // The frame that delivers the mode ends the loop, so its records are the last ones: mode,
    // update, draw. That puts the mode third from the end.
    std::vector<std::string> calls = takeCalls();
    ASSERT_GE(calls.size(), 2u);
    // The mode reaches the UI before that frame's update.
    EXPECT_EQ(calls[calls.size() - 3], "mode 1");
    EXPECT_EQ(eventDelegate().deferredInputMode, "");
}

TEST_F(DelegateTest, ARefusedUnknownModeIsRetriedAsMouse)
{
    recording->acceptsModes = false;
    // A controller has no name of its own here and is deferred as "unknown". The first call still
    // carries its number, 2, while the retries carry mouse, 0.
    eventDelegate().onInputModeChanged(tarvo::CONTROLLER);
    EXPECT_TRUE(tarvoui::getShowHoverStates());
    EXPECT_EQ(log.count("input mode changed: unknown. Warning: UI didn't process the change at this time, defering call"),
              1);
    EXPECT_EQ(eventDelegate().deferredInputMode, "unknown");

    // Refused again at the first retry: kept, as mouse, for the next one.
    for (int i = 0; i < 11; ++i)
        eventDelegate().onUpdate(0.1f);
    // Eleven frames of 0.1 are enough for one retry whatever the rounding, and the wait starts
    // over after it. The second eleven therefore hold exactly one more, which is accepted.
    EXPECT_EQ(eventDelegate().deferredInputMode, "mouse");
    recording->acceptsModes = true;
    for (int i = 0; i < 11; ++i)
        eventDelegate().onUpdate(0.1f);
    EXPECT_EQ(eventDelegate().deferredInputMode, "");
    // The frames also record updates and draws, so only the mode calls are picked out: the first
    // attempt, the refused retry and the accepted one.
    std::vector<std::string> modes;
    for (const std::string& call : takeCalls())
        if (call.compare(0, 5, "mode ") == 0)
            modes.push_back(call);
    EXPECT_EQ(modes, (std::vector<std::string>{"mode 2", "mode 0", "mode 0"}));
    // The plain message is only logged for an accepted mode, so the refused retry does not count.
    EXPECT_EQ(log.count("input mode changed: mouse"), 1);
}

TEST_F(DelegateTest, AnEngineErrorOutOfAnyCallbackEndsInTheFatalReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The text serves twice, as the call the UI throws from and as the message expected in the
    // report. Update and draw share one event: for "draw" the update passes first and the error
    // comes from the second half of the frame.
    const struct {
        const char* call;
        std::function<void()> event;
    } cases[] = {
        {"pressed", [] { eventDelegate().onMouseDown(1); }},
        {"released", [] { eventDelegate().onMouseUp(1); }},
        {"canceled", [] { eventDelegate().onMouseCancel(1); }},
        {"moved", [] { eventDelegate().onMouseMove(); }},
        {"scroll", [] { eventDelegate().onMouseScroll(0, 1); }},
        {"keydown", [] { eventDelegate().onKeyDown(65); }},
        {"keyup", [] { eventDelegate().onKeyUp(65); }},
        {"char", [] { eventDelegate().onChar(65); }},
        {"touch", [] { eventDelegate().onTouch(yarray<vtypes::Vector2>()); }},
        {"update", [] { eventDelegate().onUpdate(0.01f); }},
        {"draw", [] { eventDelegate().onUpdate(0.01f); }},
        {"close", [] { eventDelegate().onQuit(true); }},
        {"size", [] { eventDelegate().onWindowSizeChanged(300, 200, false); }},
        {"focus", [] { eventDelegate().onWindowFocusChanged(true); }},
        {"mode", [] { eventDelegate().onInputModeChanged(tarvo::MOUSE); }},
        {"lowmemory", [] { eventDelegate().onLowMemoryWarning(); }},
    };
    // The event and the change to `throwFrom` happen in a child process, so the UI of the parent
    // never throws and every case starts from a fresh fixture.
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                vorn::testing::answerBoxesOnStderr();
                recording->throwFrom = c.call;
                c.event();
            },
            ::testing::ExitedWithCode(EXIT_FAILURE),
            "box title=<VORN ERROR!>.*\\[UI.cpp:7\\] the UI failed in " + std::string(c.call))
            << c.call;
    }
}

} // namespace
