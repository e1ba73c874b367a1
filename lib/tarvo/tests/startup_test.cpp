// Library init and teardown, the standard main with a stub application, and message boxes
// answered through the test presenter (no box is ever shown to a person).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tarvo/messagebox.h>
#include <tarvo/rendersystem.h>
#include <tarvo/systeminfo.h>
#include <tarvo/tarvo.h>
#include <tarvo/window.h>
#include <yktypes/exceptions.h>
#include <yktypes/testing/logcapture.h>

#include "recordingrendersystem.h"

using yktypes::testing::LogCapture;

namespace {

// SetUp clears this list rather than TearDown, because TearDown may still delete a window, and its
// destructor adds one more entry after the test body has ended.
std::vector<std::string> events;  // what the fakes and the stub application saw, in order

class FakeWindow : public tarvo::Window {
public:
    // The count must be at least 1 to mean what it says, since a frame is recorded before the
    // count is looked at: 0 would still record one.
    explicit FakeWindow(int framesToRun = 3) : framesLeft(framesToRun) { name = "Fake"; }
    ~FakeWindow() override { events.push_back("window deleted"); }
    int getWidth() override { return 640; }
    int getHeight() override { return 480; }
    // Null until markCreated(). The value is the object's own address, so a test can compare the
    // owner in a box request directly with its FakeWindow pointer.
    void* getNativeHandle() override { return created ? this : nullptr; }
    void flushFrame() override {}
    bool processFrame() override {
        events.push_back("frame");
        // Decrements first, so 3 gives 2 and 1 (go on), then 0 (stop): "frame" is recorded three
        // times, the last time by the call that ends the loop.
        return --framesLeft > 0;
    }
    bool destroy() override {
        events.push_back("window destroy");
        // Records first, then runs the base class, so the list shows the call even if the base
        // adds nothing visible. stopMainLoop() works the same way, while prepareShutdown() only
        // records.
        return Window::destroy();
    }
    void prepareShutdown() override { events.push_back("window prepareShutdown"); }
    void stopMainLoop() override {
        events.push_back("window stopMainLoop");
        Window::stopMainLoop();
    }
    void markCreated() { created = true; }

private:
    int framesLeft;
};

// Replaces the message box presenter for the length of one test, so boxes are recorded and
// answered at once. Tests may leave a window in tarvo::window; one they delete themselves must be
// set to null there, or TearDown would delete it twice.
class Tarvo : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        // The lambda holds the fixture's address, so it must not outlive the fixture; TearDown
        // puts the earlier presenter back for that reason.
        previous = tarvo::setMessageBoxPresenter([this](const tarvo::MessageBoxRequest& request) {
            requests.push_back(request);
            // Read when the box is presented, so a test can change the answer between two boxes
            // without installing a new presenter.
            return answer;
        });
    }
    void TearDown() override {
        // Does nothing after a test that shut its window down, because the pointer is then null.
        delete tarvo::window;
        tarvo::window = nullptr;
        tarvo::setMessageBoxPresenter(previous);
    }

    int answer = tarvo::MessageBoxButton::OK;
    std::vector<tarvo::MessageBoxRequest> requests;
    tarvo::MessageBoxPresenter previous;
};

// Tests set this to 0 before a box. No button they answer with is 0, so a 0 afterwards means the
// callback was not called.
int lastCallbackButton = 0;
void rememberButton(int button) {
    lastCallbackButton = button;
}

}  // namespace

// ---- the stub application of the standard main ----

using yktypes::testing::LogCapture;

namespace {
// Overwritten by each appInit, so after several runs it holds the arguments of the last one only.
yarray<ystr> receivedArgs;
// Keeps its value from one test to the next, so each test that runs the standard main sets it
// first.
bool appCreatesWindow = false;
int statusFromInit = -1;     // set by appInit when not -1
int statusFromDestroy = -1;  // set by appDestroy when not -1
}  // namespace

// Called by tarvo::runStandardMain, as is appDestroy. Both stay outside the unnamed namespace,
// since internal linkage would hide them from the library.
void appInit(const yarray<ystr>& args) {
    receivedArgs = args;
    events.push_back("appInit");
    if (statusFromInit != -1) {
        tarvo::setExitStatus(statusFromInit);
    }
    if (appCreatesWindow) {
        // Nothing here deletes it: tarvo::destroy(), called from appDestroy, does that and sets
        // the pointer to null.
        tarvo::window = new FakeWindow(3);
    }
}

void appDestroy() {
    events.push_back("appDestroy");
    tarvo::destroy();
    // Set after the library is down, which shows that a status given this late still reaches the
    // return value of the standard main.
    if (statusFromDestroy != -1) {
        tarvo::setExitStatus(statusFromDestroy);
    }
}

TEST_F(Tarvo, InitLogsThePlatformAndListsTextureExtensions) {
    LogCapture log("tarvo");
    tarvo::init();
    ASSERT_EQ(log.messages().size(), 1u);
    // The bit count comes from the pointer size of this build: 8 bytes give "64 bit".
    const std::string expected = "Initializing TARVO. (Platform: Linux " + std::string(tarvo::getSystemInfo().cpuArch) +
                                 " (" + std::to_string(sizeof(void*) * 8) + " bit))";
    EXPECT_EQ(log.messages()[0], expected);
    const yarray<ystr> extensions = tarvo::getTextureExtensions();
    ASSERT_EQ(extensions.size(), 3u);
    EXPECT_EQ(extensions[0], ".jpt");
    EXPECT_EQ(extensions[1], ".png");
    EXPECT_EQ(extensions[2], ".jpg");
    EXPECT_EQ(tarvo::getPackageName(), "");
    EXPECT_EQ(log.messages().back(), "WARNING: Cannot use getPackageName() on this platform.");
}

TEST_F(Tarvo, CreationKeepsAnExistingWindow) {
    FakeWindow* existing = new FakeWindow();
    tarvo::window = existing;
    tarvo::createWindow();
    EXPECT_EQ(tarvo::window, existing);
    EXPECT_EQ(tarvo::getWindowSystemName(), "Fake");
    // Deleted by the test itself, without tarvo::destroy(), so the pointer is cleared by hand
    // before TearDown looks at it.
    delete existing;
    tarvo::window = nullptr;
}

TEST_F(Tarvo, DestroyShutsTheWindowDownOnceInOrder) {
    LogCapture log("tarvo");
    tarvo::destroy();  // nothing exists: nothing happens
    EXPECT_TRUE(log.empty());

    tarvo::window = new FakeWindow();
    tarvo::destroy();
    EXPECT_EQ(tarvo::window, nullptr);
    // The whole list is compared, so a step that ran twice would fail as well as one out of order.
    // The deletion has to be last, as the other two steps are calls on the object.
    const std::vector<std::string> expected = {"window prepareShutdown", "window destroy", "window deleted"};
    EXPECT_EQ(events, expected);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "Destroying TARVO.");
}

TEST_F(Tarvo, StandardMainPassesArgumentsAndRunsTheLoopOnlyWithAWindow) {
    // The closing null is not counted in the 3 passed as argc, as in a real argv. The program name
    // stays in the list, so "print(1)" is found at index 2.
    const char* argv[] = {"vorn", "-e", "print(1)", nullptr};
    appCreatesWindow = true;
    EXPECT_EQ(tarvo::runStandardMain(3, argv), 0);
    ASSERT_EQ(receivedArgs.size(), 3u);
    EXPECT_EQ(receivedArgs[0], "vorn");
    EXPECT_EQ(receivedArgs[2], "print(1)");
    // Three frames, one for each processFrame() call including the one that returned false, and
    // only then the teardown, which appDestroy itself starts.
    const std::vector<std::string> withWindow = {"appInit",        "frame",          "frame",
                                                 "frame",          "appDestroy",     "window prepareShutdown",
                                                 "window destroy", "window deleted"};
    EXPECT_EQ(events, withWindow);
    EXPECT_EQ(tarvo::window, nullptr);

    events.clear();
    appCreatesWindow = false;
    // A null entry ends the list before argc does: argc is 2, yet "ignored" does not arrive and
    // the application gets no arguments. A null argv gives the same result, even with an argc of
    // 5.
    const char* nullFirst[] = {nullptr, "ignored"};
    EXPECT_EQ(tarvo::runStandardMain(2, nullFirst), 0);
    EXPECT_TRUE(receivedArgs.empty());
    EXPECT_EQ(tarvo::runStandardMain(5, nullptr), 0);
    EXPECT_TRUE(receivedArgs.empty());
    // Two runs, each with init directly followed by destroy: without a window no frame is run.
    const std::vector<std::string> withoutWindow = {"appInit", "appDestroy", "appInit", "appDestroy"};
    EXPECT_EQ(events, withoutWindow);
}

TEST_F(Tarvo, StandardMainReturnsTheExitStatusTheApplicationSet) {
    appCreatesWindow = false;
    struct Case {
        int fromInit;
        int fromDestroy;
        int expected;
    };
    const Case cases[] = {
        {3, -1, 3},   // set before the loop, kept through teardown
        {3, 0, 0},    // teardown has the last word
        {-1, 2, 2},   // set during teardown
        {-1, -1, 0},  // a new run starts from 0, whatever the last run set
    };
    // The runs share one process, so the order of the rows matters: the last one follows a run
    // that ended with 2 and must still return 0.
    for (const Case& c : cases) {
        statusFromInit = c.fromInit;
        statusFromDestroy = c.fromDestroy;
        EXPECT_EQ(tarvo::runStandardMain(0, nullptr), c.expected) << c.fromInit << " " << c.fromDestroy;
    }
    // Back to "not set", because these globals outlive the test and would change the result of
    // later runs.
    statusFromInit = statusFromDestroy = -1;
}

TEST_F(Tarvo, MessageBoxChoosesButtonsAndIcons) {
    using B = tarvo::MessageBoxRequest::Buttons;
    using I = tarvo::MessageBoxRequest::Icon;
    struct Case {
        int buttons;
        int style;
        B expectedButtons;
        I expectedIcon;
    };
    const int OK = tarvo::MessageBoxButton::OK, CANCEL = tarvo::MessageBoxButton::CANCEL;
    const int YES = tarvo::MessageBoxButton::YES, NO = tarvo::MessageBoxButton::NO;
    // OK with CANCEL wins even when YES and NO are given too. YES and NO without OK give the
    // Yes/No box, with a third button if CANCEL is there. What remains, such as CANCEL alone or no
    // button at all, falls back to a plain Ok box.
    const Case cases[] = {
        {OK, 0, B::Ok, I::None},
        {OK | CANCEL, tarvo::MessageBoxStyle::INFO, B::OkCancel, I::Information},
        {OK | CANCEL | YES | NO, tarvo::MessageBoxStyle::WARNING, B::OkCancel, I::Warning},
        {YES | NO | CANCEL, tarvo::MessageBoxStyle::CRITICAL, B::YesNoCancel, I::Error},
        {YES | NO, tarvo::MessageBoxStyle::QUESTION, B::YesNo, I::Question},
        {OK | YES | NO, 5, B::Ok, I::Information},  // Yes/No needs OK clear; INFO wins over QUESTION
        {CANCEL, 6, B::Ok, I::Warning},
        {0, 0, B::Ok, I::None},
    };
    for (const Case& c : cases) {
        // Emptied for each row, so the size check proves that one call presents one box and index
        // 0 is the box of this row.
        requests.clear();
        tarvo::messageBox("Title", "Text", c.buttons, c.style, nullptr, {});
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].buttons, c.expectedButtons) << c.buttons;
        EXPECT_EQ(requests[0].icon, c.expectedIcon) << c.style;
        EXPECT_EQ(requests[0].title, "Title");
        EXPECT_EQ(requests[0].text, "Text");
    }
}

TEST_F(Tarvo, MessageBoxReportsTheAnswerOrLogsAnUnknownOne) {
    FakeWindow* w = new FakeWindow();
    // Gives the window a native handle, which the owner check below needs.
    w->markCreated();
    tarvo::window = w;
    for (int button : {1, 2, 4, 8}) {
        answer = button;
        // Reset in each round, so a callback that was not called cannot pass with the value of the
        // round before.
        lastCallbackButton = 0;
        tarvo::messageBox("t", "x", 1, tarvo::MessageBoxStyle::MODAL, &rememberButton, {});
        EXPECT_EQ(lastCallbackButton, button);
    }
    EXPECT_EQ(requests.back().owner, w);  // MODAL with a window: owned by it
    // Same window, but no MODAL flag: the box then has no owner.
    tarvo::messageBox("t", "x", 1, 0, nullptr, {});
    EXPECT_EQ(requests.back().owner, nullptr);

    // No answer (a box that could not be shown, or closed without a choice) calls nothing and is no
    // error; an answer that is no button is one.
    LogCapture log("tarvo");
    answer = -1;
    lastCallbackButton = 0;
    tarvo::messageBox("t", "x", 1, 0, &rememberButton, {});
    EXPECT_EQ(lastCallbackButton, 0);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "Message box gave no answer");
    // 3 combines the bits of two buttons, but an answer must be exactly one, so it is logged as an
    // error and the callback is left alone.
    answer = 3;
    tarvo::messageBox("t", "x", 1, 0, &rememberButton, {});
    EXPECT_EQ(lastCallbackButton, 0);
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_EQ(log.messages()[1], "ERROR: Unknown message box callback: 3");

    // Without a callback a known answer changes nothing, the log included.
    answer = tarvo::MessageBoxButton::OK;
    tarvo::messageBox("t", "x", 1, 0, nullptr, {});
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST_F(Tarvo, PlatformBoxAnswersThroughTheCallbackBeforeItReturns) {
    FakeWindow* w = new FakeWindow();
    w->markCreated();
    tarvo::window = w;
    const int YES = tarvo::MessageBoxButton::YES, NO = tarvo::MessageBoxButton::NO;
    answer = NO;
    lastCallbackButton = 0;
    // The callback's effect is checked directly after the call, with no frame run in between, so
    // the answer has to arrive before the function returns.
    tarvo::showPlatformMessageBox(YES | NO, 0, &rememberButton, {{YES, "Sure"}, {NO, "Never"}}, "Title", "Quit?");
    EXPECT_EQ(lastCallbackButton, NO);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].buttons, tarvo::MessageBoxRequest::Buttons::YesNo);
    EXPECT_EQ(requests[0].icon, tarvo::MessageBoxRequest::Icon::None);
    EXPECT_EQ(requests[0].title, "Title");
    EXPECT_EQ(requests[0].text, "Quit?");
    EXPECT_EQ(requests[0].owner, nullptr);  // no style flags: no owner
    const ymap<int, ystr> titles = {{YES, "Sure"}, {NO, "Never"}};
    EXPECT_EQ(requests[0].buttonTitles, titles);
    EXPECT_TRUE(events.empty()) << "the window keeps running";

    // messageBox hands its captions on too; without any the box shows the standard ones.
    tarvo::messageBox("t", "x", tarvo::MessageBoxButton::OK, 0, nullptr, {{tarvo::MessageBoxButton::OK, "Fine"}});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].buttonTitles.at(tarvo::MessageBoxButton::OK), "Fine");
    tarvo::messageBox("t", "x", tarvo::MessageBoxButton::OK, 0, nullptr, {});
    EXPECT_TRUE(requests.back().buttonTitles.empty());
}

TEST_F(Tarvo, TerminateBoxStopsTheWindowAnswersAndExitsWithFailure) {
    // EXPECT_EXIT runs this in a child process. The window and presenter set here do not exist in
    // the parent, whose TearDown finds its own state unchanged.
    auto fatalBox = [] {
        FakeWindow* w = new FakeWindow();
        w->markCreated();
        tarvo::window = w;
        // Only the exit code and standard error come back from the child, so the presenter prints
        // the request and the events recorded up to that moment.
        tarvo::setMessageBoxPresenter([](const tarvo::MessageBoxRequest& request) {
            std::string seen;
            for (const std::string& e : events) seen += e + ";";
            std::fprintf(stderr, "[%s] owner=%s icon=%d before: %s\n", std::string(request.title).c_str(),
                         request.owner ? "window" : "none", static_cast<int>(request.icon), seen.c_str());
            return tarvo::MessageBoxButton::OK;
        });
        tarvo::messageBox("Fatal", "broken", tarvo::MessageBoxButton::OK, 19,
                          [](int button) { std::fprintf(stderr, "callback %d\n", button); }, {});
        std::fprintf(stderr, "still running\n");
        // Reached only if messageBox returns. The status 0 then differs from EXIT_FAILURE and
        // fails the test.
        std::exit(0);
    };
    // The pattern shows the order: the window is stopped and destroyed before the box appears,
    // which therefore has no owner, and the callback runs before the process exits.
    EXPECT_EXIT(fatalBox(), ::testing::ExitedWithCode(EXIT_FAILURE),
                "\\[Fatal\\] owner=none icon=1 before: window stopMainLoop;window destroy;\ncallback 1\n");
}

TEST_F(Tarvo, PlatformServicesAreInstalledBeforeMain) {
    // The SDL presenter was in place before this test replaced it.
    EXPECT_TRUE(static_cast<bool>(previous));
    // The display size comes from SDL (the offscreen driver under ctest).
    const vtypes::Vector2 display = tarvo::getSystemInfo().displayResolution;
    EXPECT_GT(display.x, 0.0f);
    EXPECT_GT(display.y, 0.0f);
}

using yktypes::testing::LogCapture;

namespace {

// Writes into the same list as FakeWindow, so the order of steps between the two objects can be
// checked.
class TrackedRenderSystem : public recording::RecordingRenderSystem {
public:
    ~TrackedRenderSystem() override { events.push_back("rendersystem deleted"); }
    bool destroy() override {
        events.push_back("rendersystem destroy");
        return recording::RecordingRenderSystem::destroy();
    }
};

}  // namespace

TEST_F(Tarvo, UsedSystemsAreLoggedAndBothSingletonsShutDownInOrder) {
    LogCapture log("tarvo");
    tarvo::window = new FakeWindow();
    // TearDown looks after the window only; this object is freed by the tarvo::destroy() call
    // below.
    tarvo::renderSystem = new TrackedRenderSystem();
    tarvo::createRenderSystem();  // an existing render system stays
    ASSERT_NE(dynamic_cast<TrackedRenderSystem*>(tarvo::renderSystem), nullptr);
    tarvo::logUsedSystems();
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "Using: Recording, Fake");
    EXPECT_EQ(tarvo::getRenderSystemName(), "Recording");

    tarvo::destroy();
    EXPECT_EQ(tarvo::window, nullptr);
    EXPECT_EQ(tarvo::renderSystem, nullptr);
    // The render system is destroyed while the window still exists, and neither object is deleted
    // until both have been destroyed.
    const std::vector<std::string> expected = {"window prepareShutdown", "rendersystem destroy", "window destroy",
                                               "window deleted", "rendersystem deleted"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(log.messages().back(), "Destroying TARVO.");
}

TEST_F(Tarvo, BoxWithoutADisplayWritesTitleAndTextToStandardError) {
    // The platform's own box, with no display to show it on.
    tarvo::setMessageBoxPresenter(previous);
    const char* display = std::getenv("DISPLAY");
    // Copied, because changing the environment may invalidate the pointer that getenv returned.
    const std::string savedDisplay = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    LogCapture log("tarvo");
    testing::internal::CaptureStderr();
    tarvo::showPlatformMessageBox(tarvo::MessageBoxButton::OK, tarvo::MessageBoxStyle::INFO, nullptr, {},
                                  "VORN ERROR", "invalid cfg line 'x'");
    const std::string errors = testing::internal::GetCapturedStderr();
    if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
    EXPECT_NE(errors.find("VORN ERROR\ninvalid cfg line 'x'\n"), std::string::npos) << errors;
    ASSERT_FALSE(log.messages().empty());
    // rfind with position 0 matches only at the start of the message, so the reason inside the
    // brackets may vary.
    EXPECT_EQ(log.messages()[0].rfind("WARNING: Cannot show message box (", 0), 0u) << log.messages()[0];
}
