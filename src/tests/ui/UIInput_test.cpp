// The UI root's input on the booted test game with room1 of ch1 active: pointer presses and releases
// through the window's delegate to the game's hooks, the scene and the tree, the held item's rules,
// keys, touches and input modes, blocked input while loading, the cursor in root space, and the exact
// Lua text of every notification.

#include <vorn/testing/scenetesting.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/progress.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/scrollbar.h>
#include <tarvoui/testing/uitesting.h>
#include <vorn/core/LuaCallbackEvent.h>
#include <vorn/core/Vars.h>
#include <vorn/engine/EventDelegate.h>
#include <vorn/objects/HiddenObject.h>

using namespace vorn;

namespace {

using vorn::testing::SceneTest;
using vorn::testing::mouse;

// Hooks of the table `ui` that record "name(arguments)" into `trace` (a table argument as its
// entries in brackets, a point as {x,y}) and return the values listed in answers[name].
const char* const kRecordingHooks = R"(
answers = {}
local function show(v)
  if type(v) ~= 'table' then return tostring(v) end
  local parts = {}
  for _, e in ipairs(v) do
    parts[#parts + 1] = type(e) == 'table' and ('{' .. tostring(e.x) .. ',' .. tostring(e.y) .. '}') or tostring(e)
  end
  return '[' .. table.concat(parts, ';') .. ']'
end
for _, name in ipairs({'OnPointerPressed', 'OnAltPointerPressed', 'OnPointerReleased', 'OnAltPointerReleased',
    'OnPointerCanceled', 'OnKeyDown', 'OnKeyUp', 'OnTouch', 'OnInputModeChanged', 'OnUseItemFail', 'OnItemAdded',
    'OnItemRemoved', 'OnAchievementUnlocked', 'startDialog', 'endDialog', 'displayDialogReplies',
    'displayDialog'}) do
  ui[name] = function(...)
    local a = {}
    for i = 1, select('#', ...) do a[#a + 1] = show((select(i, ...))) end
    table.insert(trace, name .. '(' .. table.concat(a, ',') .. ')')
    return unpack(answers[name] or {})
  end
end
)";

class InputTest : public SceneTest {
protected:
    // The game's variable of a hidden object, made before the UI root locks the dictionary.
    std::function<void()> configure() override
    {
        return [] { VariableDictionary::createVariable("found_lantern", "0", true); };
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        switchTo("ch1.room1");
        LuaInterface::execute(luaState(), kRecordingHooks, "", "");
        clearTrace();
        ui()->setSelectedItem("");
        mousePressed() = false;
    }
    // A press and a release at a point, with a frame before each so the tree hit-tests afresh.
    void click(float x, float y, int button = 1)
    {
        mouse(tarvo::MouseEvent::Move, x, y);
        frames(1);
        mouse(tarvo::MouseEvent::Down, x, y, button);
        mouse(tarvo::MouseEvent::Up, x, y, button);
    }
    // An object of the interface, above the scenes.
    template <class T>
    T* addToInterface(T* object)
    {
        ui()->getDataset()->registerObjects(object);
        ui()->getRootObject()->attachChild(object);
        return object;
    }
    template <class T>
    T* addToScene(T* object)
    {
        attachToActiveScene(object);
        return object;
    }
    void answer(const std::string& hook, const std::string& values)
    {
        LuaInterface::execute(luaState(), "answers." + hook + " = {" + values + "}", "", "");
    }
    std::vector<std::string> hookCalls()
    {
        std::vector<std::string> calls = trace();
        clearTrace();
        return calls;
    }
};

TEST_F(InputTest, PressesAndReleasesReachTheHooksTheSceneAndTheTree)
{
    auto* button = addToScene(new VornImageBox("lever", vtypes::Rectangle(100, 100, 50, 50)));
    std::vector<std::string> clicks;
    button->registerEvent("Click", new tarvoui::testing::FunctionEvent([&](tarvoui::EventInfo* info) {
        clicks.push_back("Click " + std::to_string(info->keyCode));
    }));

    click(120, 120);
    frames(1);
    EXPECT_EQ(hookCalls(), (std::vector<std::string>{"OnPointerPressed()", "room1.OnPointerPressed()",
                                                      "OnPointerReleased()", "room1.OnPointerReleased()"}));
    EXPECT_EQ(clicks, std::vector<std::string>{"Click 1"});

    // The right button: its hooks and the scene's, never the tree.
    mouse(tarvo::MouseEvent::Down, 120, 120, 2);
    EXPECT_FALSE(ui()->onPointerPressed(0, 0, 2));
    mouse(tarvo::MouseEvent::Up, 120, 120, 2);
    frames(1);
    EXPECT_EQ(hookCalls(),
              (std::vector<std::string>{"OnAltPointerPressed(2)", "room1.OnAltPointerPressed(2)",
                                        "OnAltPointerPressed(2)", "room1.OnAltPointerPressed(2)",
                                        "OnAltPointerReleased(2)", "room1.OnAltPointerReleased(2)"}));
    EXPECT_EQ(clicks.size(), 1u);

    // A cancel ends the scene's press with its cancel hook.
    mouse(tarvo::MouseEvent::Down, 120, 120, 1);
    mouse(tarvo::MouseEvent::Cancel, 120, 120, 1);
    EXPECT_EQ(hookCalls(), (std::vector<std::string>{"OnPointerPressed()", "room1.OnPointerPressed()",
                                                      "OnPointerCanceled(1)", "room1.OnPointerCanceled(1)"}));

    // Buttons without a flag of their own reach the hooks only, and never write past the flags.
    for (int odd : {-1, 16, 1000}) {
        EXPECT_FALSE(ui()->onPointerPressed(0, 0, odd));
        EXPECT_TRUE(ui()->onPointerReleased(0, 0, odd));
    }
    EXPECT_EQ(hookCalls(), (std::vector<std::string>{"OnAltPointerPressed(-1)", "OnAltPointerReleased(-1)",
                                                      "OnAltPointerPressed(16)", "OnAltPointerReleased(16)",
                                                      "OnAltPointerPressed(1000)", "OnAltPointerReleased(1000)"}));
}

TEST_F(InputTest, AHeldItemIsKeptOverAReceiverDroppedOverTheInterfaceAndFailsOverTheScene)
{
    tarvoui::Object* receiver =
        addToInterface(tarvoui::createObject("ItemReceiver", "input_slot", vtypes::Rectangle(0, 0, 60, 60)));
    addToInterface(new tarvoui::ImageBox("input_panel", vtypes::Rectangle(500, 0, 140, 60)));
    struct Case {
        const char* where;
        float x, y;
        int button;
        const char* selectedAfter;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"receiver", 30, 30, 1, "key", {"OnPointerPressed()", "OnPointerReleased()"}},
        {"interface", 550, 30, 1, "", {"OnPointerPressed()", "OnPointerReleased()"}},
        {"scene",
         300,
         300,
         1,
         "",
         {"OnPointerPressed()", "room1.OnPointerPressed()", "OnPointerReleased()", "room1.OnPointerReleased()",
          "OnUseItemFail(key)"}},
        // A right click drops the item; the scene does not get that release, but the cancel of its press.
        {"right click", 300, 300, 2, "", {"OnAltPointerPressed(2)", "room1.OnAltPointerPressed(2)",
                                          "OnAltPointerReleased(2)", "room1.OnPointerCanceled(2)"}},
    };
    for (const Case& c : cases) {
        ui()->setSelectedItem("key");
        click(c.x, c.y, c.button);
        EXPECT_EQ(ui()->getSelectedItem(), c.selectedAfter) << c.where;
        EXPECT_EQ(hookCalls(), c.calls) << c.where;
    }
    (void)receiver;
}

// A release that drops the held item ends its press without a click. The interface button it was made on
// is let go: a later press on the scene, released over the button, clicks nothing. The scene hears the
// cancel of a right press it took, and a later right press made off the scene, released over it, is no
// release of the scene's.
TEST_F(InputTest, AReleaseThatDropsTheHeldItemEndsItsPressWithoutAClick)
{
    auto* button = addToInterface(new VornImageBox("input_button", vtypes::Rectangle(500, 0, 140, 60)));
    int clicks = 0;
    button->registerEvent("Click", new tarvoui::testing::FunctionEvent([&](tarvoui::EventInfo*) { ++clicks; }));

    ui()->setSelectedItem("key");
    click(550, 30);
    frames(1);
    EXPECT_EQ(ui()->getSelectedItem(), "");
    EXPECT_FALSE(button->isPushed());
    press(300, 300);
    moveTo(550, 30);
    release(550, 30);
    frames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->isPushed());

    ui()->setSelectedItem("key");
    click(300, 300, 2);
    EXPECT_EQ(ui()->getSelectedItem(), "");
    hookCalls();
    moveTo(550, 30);
    frames(1);
    mouse(tarvo::MouseEvent::Down, 550, 30, 2);
    moveTo(300, 300);
    mouse(tarvo::MouseEvent::Up, 300, 300, 2);
    EXPECT_EQ(hookCalls(), (std::vector<std::string>{"OnAltPointerPressed(2)", "OnAltPointerReleased(2)"}));
}

// A right press ends as a right press: a scene without OnPointerCanceled hears the release of that
// button, not the left one's, whether the press ends because a right click drops the held item or
// because a box comes while it is held.
TEST_F(InputTest, ARightPressEndedWithoutItsReleaseEndsAsARightRelease)
{
    Chapter* ch1 = getChapter("ch1");
    ch1->registerScene(new vorn::testing::ScriptedScene(
        ch1, "garden", "traceSceneHooks(getfenv(1), 'garden', {'OnPointerReleased', 'OnAltPointerPressed', "
                       "'OnAltPointerReleased'})"));
    switchTo("ch1.garden");
    hookCalls();

    ui()->setSelectedItem("key");
    click(300, 300, 2);
    EXPECT_EQ(ui()->getSelectedItem(), "");
    EXPECT_EQ(hookCalls(), (std::vector<std::string>{"OnAltPointerPressed(2)", "garden.OnAltPointerPressed(2)",
                                                      "OnAltPointerReleased(2)", "garden.OnAltPointerReleased(2)"}));

    mouse(tarvo::MouseEvent::Down, 300, 300, 2);
    hookCalls();
    ui()->runLua("ui.messageBox{text = 'wait'}");
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    EXPECT_EQ(hookCalls(), (std::vector<std::string>{"OnGamePaused()", "garden.OnAltPointerReleased(2)"}));
    mouse(tarvo::MouseEvent::Up, 300, 300, 2);
    ui()->dismissMessageBox();
}

// A box ends every press held when it comes, at once and without a click. With an item held, a hidden
// object of the scene is pressed just before a box: the scene hears the cancel as the box comes, the
// release under the box drops the item, and after the box a press elsewhere released over the hidden
// object finds nothing.
TEST_F(InputTest, ABoxEndsAPressOnAHiddenObjectHeldWhenItCame)
{
    auto* lantern = addToScene(new HiddenObject("lantern", vtypes::Rectangle(100, 100, 50, 50)));
    lantern->setProperty("var", "found_lantern");
    lantern->setProperty("value", "1");
    ui()->setSelectedItem("key");
    press(120, 120);
    ASSERT_TRUE(lantern->isPushed());
    hookCalls();

    ui()->runLua("ui.messageBox{text = 'wait'}");
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    EXPECT_EQ(hookCalls(), (std::vector<std::string>{"OnGamePaused()", "room1.OnPointerCanceled(1)"}));
    EXPECT_FALSE(lantern->isPushed());
    release(120, 120);
    EXPECT_EQ(ui()->getSelectedItem(), "");
    EXPECT_EQ(hookCalls(), std::vector<std::string>{"OnPointerReleased()"});

    ui()->dismissMessageBox();
    frames(70);
    press(300, 300);
    moveTo(120, 120);
    release(120, 120);
    frames(1);
    EXPECT_EQ(lua("vars.found_lantern"), "0");
    EXPECT_FALSE(ui()->isErrorShown());
}

// Nothing under a box follows the pointer: a slider and a scroll bar's thumb pressed before the box came
// stay where they were while the pointer moves under it, and neither is pushed after it. The wheel over
// the list scrolls nothing under the box.
TEST_F(InputTest, ASliderAndAScrollThumbPressedBeforeABoxStayPutUnderIt)
{
    auto* slider = addToInterface(new tarvoui::ProgressBar("input_slider", vtypes::Rectangle(100, 500, 200, 20)));
    slider->interactable = true;
    auto* list = addToInterface(new tarvoui::Container("input_list", vtypes::Rectangle(400, 100, 200, 200)));
    auto* area = new tarvoui::ScrollArea("input_list_area", vtypes::Rectangle(0, 0, 190, 1000));
    list->attachAndRegisterChild(area);
    auto* bar = new tarvoui::ScrollBarV("input_list_bar", vtypes::Rectangle(190, 0, 10, 200));
    list->attachAndRegisterChild(bar);
    bar->attachAndRegisterChild(new tarvoui::ScrollBarButtonBackground("input_list_track", vtypes::Rectangle(0, 0, 10, 200)));
    auto* thumb = new tarvoui::ScrollBarButtonSlider("input_list_thumb", vtypes::Rectangle(0, 0, 10, 40));
    bar->attachAndRegisterChild(thumb);
    frames(1);
    ASSERT_EQ(bar->getActiveButton(tarvoui::ScrollBarButton::Slider), thumb);

    struct Case {
        const char* what;
        vtypes::Vector2 at, to;
        std::function<float()> value;
        std::function<bool()> pushed;
    };
    const Case cases[] = {
        {"slider", {200, 510}, {290, 510}, [&] { return slider->getProgress(); }, [&] { return slider->pushed; }},
        {"thumb", {595, 120}, {595, 260}, [&] { return area->getScrollOffset().y; }, [&] { return thumb->isPushed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        press(c.at.x, c.at.y);
        frames(1);
        ASSERT_TRUE(c.pushed());
        const float before = c.value();
        ui()->runLua("ui.messageBox{text = 'wait'}");
        frames(1);
        ASSERT_TRUE(ui()->isMessageBoxActive());
        moveTo(c.to.x, c.to.y);
        frames(2);
        EXPECT_EQ(c.value(), before);
        release(c.to.x, c.to.y);
        ui()->dismissMessageBox();
        frames(70);
        EXPECT_FALSE(c.pushed());
        moveTo(c.to.x + 5, c.to.y + 5);
        frames(2);
        EXPECT_EQ(c.value(), before);
    }

    // Nor does the wheel scroll the list under a box; once the box is gone it does.
    moveTo(500, 200);
    ui()->runLua("ui.messageBox{text = 'wait'}");
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    const float offset = area->getScrollOffset().y;
    ui()->onScroll(0, 1);
    frames(2);
    EXPECT_EQ(area->getScrollOffset().y, offset);
    ui()->dismissMessageBox();
    frames(70);
    ui()->onScroll(0, 1);
    frames(2);
    EXPECT_NE(area->getScrollOffset().y, offset);
}

// The error screen ends every press held when it comes, as a box does, before it shows. A game button
// held when a script error comes (from a timer or from the button's own handler) is let go: the release
// on the screen reaches nothing, and after Continue a press on empty space released over the button
// clicks nothing. A press held on the scene (the error from a timer or from the scene's own press hook)
// ends with one cancel of the scene's as the screen comes, and the scene hears nothing after it. A cancel
// hook that raises as well is only logged: the screen shows the first error.
TEST_F(InputTest, TheErrorScreenEndsThePressesHeldWhenItCame)
{
    Chapter* ch1 = getChapter("ch1");
    ch1->registerScene(new vorn::testing::ScriptedScene(
        ch1, "garden",
        "traceSceneHooks(getfenv(1), 'garden') local pressed, canceled = OnPointerPressed, OnPointerCanceled "
        "function OnPointerPressed() pressed() if fail.press then error('the press hook failed') end end "
        "function OnPointerCanceled(b) canceled(b) if fail.cancel then error('the cancel hook failed') end end"));
    switchTo("ch1.garden");
    LuaInterface::execute(luaState(),
                          "fail, clicks = {}, 0 "
                          "held = object.create('ImageButton', 'input_held', 'ui.root', {x = 500, y = 0, w = 140, h = 60}) "
                          "object.assignEvent(held, 'Click', function() clicks = clicks + 1 end) "
                          "object.assignEvent(held, 'MouseDown', function() if fail.handler then "
                          "error('the handler failed') end end)",
                          "", "");
    auto* held = dynamic_cast<tarvoui::ButtonBase*>(ui()->getDataset()->tryGetObject("input_held"));
    ASSERT_NE(held, nullptr);
    frames(1);
    hookCalls();

    struct Case {
        const char* what;
        vtypes::Vector2 at;
        const char* fail;
        bool timer;
        const char* shown;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"button, timer", {570, 30}, "{}", true, "the timer failed", {"OnPointerPressed()"}},
        {"button, its handler", {570, 30}, "{handler = true}", false, "the handler failed", {"OnPointerPressed()"}},
        {"scene, timer", {300, 300}, "{}", true, "the timer failed",
         {"OnPointerPressed()", "garden.OnPointerPressed()", "garden.OnPointerCanceled(1)"}},
        {"scene, its press hook", {300, 300}, "{press = true}", false, "the press hook failed",
         {"OnPointerPressed()", "garden.OnPointerPressed()", "garden.OnPointerCanceled(1)"}},
        {"scene, timer, the cancel hook fails too", {300, 300}, "{cancel = true}", true, "the timer failed",
         {"OnPointerPressed()", "garden.OnPointerPressed()", "garden.OnPointerCanceled(1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LuaInterface::execute(luaState(), std::string("clicks, fail = 0, ") + c.fail, "", "");
        log.clear();
        press(c.at.x, c.at.y);
        if (c.timer)
            LuaInterface::execute(luaState(), "vorn.delayedCall(function() error('the timer failed') end, 0)", "", "");
        for (int i = 0; i < 10 && !ui()->isErrorShown(); ++i)
            frames(1);
        ASSERT_TRUE(ui()->isErrorShown());
        LuaInterface::execute(luaState(), "fail = {}", "", "");
        auto* label = dynamic_cast<tarvoui::Label*>(ui()->getDataset()->tryGetObject("vorn_ui_error_bg/label"));
        ASSERT_NE(label, nullptr);
        EXPECT_NE(label->getText().find(c.shown), ystr::npos) << label->getText();
        EXPECT_EQ(hookCalls(), c.calls);
        EXPECT_FALSE(held->isPushed());

        release(c.at.x, c.at.y);
        const vtypes::Rectangle resume =
            ui()->getDataset()->tryGetObject("vorn_ui_error_bg/continue")->getBoundingRect(nullptr);
        press(resume.x + resume.w / 2, resume.y + resume.h / 2);
        release(resume.x + resume.w / 2, resume.y + resume.h / 2);
        frames(1);
        ASSERT_FALSE(ui()->isErrorShown()) << "Continue did not take the click";
        EXPECT_TRUE(hookCalls().empty());
        // A cancel hook's error is logged, not shown in place of the first.
        EXPECT_EQ(log.contains("the cancel hook failed"), std::string(c.fail) == "{cancel = true}");

        press(300, 300);
        moveTo(570, 30);
        release(570, 30);
        frames(1);
        EXPECT_EQ(lua("clicks"), "0");
        EXPECT_FALSE(held->isPushed());
        hookCalls();
    }
    LuaInterface::execute(luaState(), "object.destroy(held)", "", "");
}

// A focus loss ends every press held as a box does: without a click, with one cancel of the scene's and
// nothing used, whether the window later reports the release or not. A game button, a press on the scene
// and an item carried onto a hidden object are held when the focus goes; the release that arrives after it
// acts on nothing, and once the focus is back a click acts once.
TEST_F(InputTest, AFocusLossEndsAHeldPressWithoutAClickAndTheNextClickActs)
{
    auto* button = addToInterface(new VornImageBox("input_button", vtypes::Rectangle(500, 0, 140, 60)));
    int clicks = 0;
    button->registerEvent("Click", new tarvoui::testing::FunctionEvent([&](tarvoui::EventInfo*) { ++clicks; }));
    auto* lantern = addToScene(new HiddenObject("lantern", vtypes::Rectangle(100, 100, 50, 50)));
    lantern->setProperty("var", "found_lantern");
    lantern->setProperty("value", "1");
    const auto count = [](const std::vector<std::string>& calls, const std::string& call) {
        return std::count(calls.begin(), calls.end(), call);
    };
    struct Case {
        const char* what;
        vtypes::Vector2 at;
        const char* item;
        bool onScene;
        std::function<bool()> pushed;
        std::function<std::string()> acted;
        std::string before, after;
    };
    const Case cases[] = {
        {"game button", {570, 30}, "", false, [&] { return button->isPushed(); }, [&] { return std::to_string(clicks); },
         "0", "1"},
        {"scene", {300, 300}, "", true, [] { return false; }, [] { return std::string(); }, "", ""},
        {"item on a hidden object", {120, 120}, "key", true, [&] { return lantern->isPushed(); },
         [&] { return lua("vars.found_lantern"); }, "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui()->setSelectedItem(c.item);
        press(c.at.x, c.at.y);
        hookCalls();
        eventDelegate().onWindowFocusChanged(false);
        frames(1);
        std::vector<std::string> calls = hookCalls();
        EXPECT_EQ(count(calls, "room1.OnPointerCanceled(1)"), c.onScene ? 1 : 0);
        EXPECT_EQ(count(calls, "OnPointerReleased()"), 1);
        EXPECT_FALSE(c.pushed());
        EXPECT_EQ(ui()->getSelectedItem(), "");
        // The release the window reports late, over the same place, ends nothing more.
        release(c.at.x, c.at.y);
        frames(1);
        calls = hookCalls();
        EXPECT_EQ(count(calls, "room1.OnPointerReleased()"), 0);
        EXPECT_EQ(count(calls, "OnUseItemFail(key)"), 0);
        EXPECT_EQ(c.acted(), c.before);

        eventDelegate().onWindowFocusChanged(true);
        frames(1);
        click(c.at.x, c.at.y);
        frames(1);
        calls = hookCalls();
        EXPECT_EQ(count(calls, "OnPointerPressed()"), 1);
        EXPECT_EQ(count(calls, "OnPointerReleased()"), 1);
        EXPECT_EQ(count(calls, "room1.OnPointerReleased()"), c.onScene ? 1 : 0);
        EXPECT_EQ(c.acted(), c.after);
    }
}

// Every way the game's input is taken away (a box, the error screen, a focus loss) sends an item carried
// by a held press back where it came from: it is used nowhere, and the hand is empty when input returns.
// Only the object whose press ends hears the cancel: a game button never pressed hears no MouseCancel.
TEST_F(InputTest, InputTakenAwayReturnsTheCarriedItemAndCancelsOnlyWhatWasPressed)
{
    std::vector<std::string> heard;
    const auto recordingButton = [&](const char* name, float x) {
        auto* button = addToInterface(new VornImageBox(name, vtypes::Rectangle(x, 0, 100, 60)));
        for (const char* event : {"Click", "MouseCancel"})
            button->registerEvent(event, new tarvoui::testing::FunctionEvent([&heard, name, event](tarvoui::EventInfo*) {
                heard.push_back(std::string(name) + " " + event);
            }));
        return button;
    };
    recordingButton("input_pressed", 400);
    recordingButton("input_idle", 600);
    // A click on one button lets the others go without a word.
    click(450, 30);
    frames(1);
    EXPECT_EQ(heard, std::vector<std::string>{"input_pressed Click"});

    struct Road {
        const char* what;
        std::function<void()> take, giveBack;
    };
    const Road roads[] = {
        {"box", [&] { ui()->runLua("ui.messageBox{text = 'wait'}"); },
         [&] {
             ui()->dismissMessageBox();
             frames(70);
         }},
        {"error screen", [&] { ui()->showError("stop"); },
         [&] {
             ui()->onErrorContinueClicked(nullptr);
             frames(2);
         }},
        {"focus loss", [&] { eventDelegate().onWindowFocusChanged(false); },
         [&] { eventDelegate().onWindowFocusChanged(true); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        for (const vtypes::Vector2 at : {vtypes::Vector2(300, 300), vtypes::Vector2(450, 30)}) {
            heard.clear();
            ui()->setSelectedItem("key");
            press(at.x, at.y);
            moveTo(at.x + 20, at.y + 10);
            road.take();
            frames(1);
            EXPECT_EQ(ui()->getSelectedItem(), "");
            release(at.x + 20, at.y + 10);
            road.giveBack();
            EXPECT_EQ(ui()->getSelectedItem(), "");
            EXPECT_EQ(heard, at.y == 30 ? std::vector<std::string>{"input_pressed MouseCancel"}
                                        : std::vector<std::string>{});
            const std::vector<std::string> calls = hookCalls();
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "OnUseItemFail(key)"), 0);
        }
    }
}

// Under the error screen nothing of the game's runs: of two game clicks queued in one frame, the first
// raising, the second waits for Continue, and so does a call the scene's cancel hook delays by nothing as
// the screen comes. The screen's own button works meanwhile.
TEST_F(InputTest, TheGamesCallsQueuedWhenTheErrorScreenComesWaitForContinue)
{
    Chapter* ch1 = getChapter("ch1");
    ch1->registerScene(new vorn::testing::ScriptedScene(
        ch1, "garden",
        "function OnPointerCanceled() vorn.delayedCall(function() table.insert(ran, 'delayed') end, 0) end"));
    switchTo("ch1.garden");
    LuaInterface::execute(luaState(),
                          "ran = {} "
                          "local first = object.create('ImageButton', 'input_first', 'ui.root', {x = 400, y = 0, w = 100, h = 60}) "
                          "object.assignEvent(first, 'Click', function() table.insert(ran, 'first') error('the first failed') end) "
                          "local second = object.create('ImageButton', 'input_second', 'ui.root', {x = 600, y = 0, w = 100, h = 60}) "
                          "object.assignEvent(second, 'Click', function() table.insert(ran, 'second') end)",
                          "", "");
    frames(1);
    // A right press held on the scene when the first raises; both clicks land in the same frame.
    moveTo(300, 300);
    frames(1);
    mouse(tarvo::MouseEvent::Down, 300, 300, 2);
    for (const float x : {450.0f, 650.0f}) {
        moveTo(x, 30);
        mouse(tarvo::MouseEvent::Down, x, 30, 1);
        mouse(tarvo::MouseEvent::Up, x, 30, 1);
    }
    frames(1);
    ASSERT_TRUE(ui()->isErrorShown());
    frames(3);
    EXPECT_EQ(lua("table.concat(ran, ',')"), "first");

    ASSERT_TRUE(continueAfterTheError());
    ASSERT_FALSE(ui()->isErrorShown());
    EXPECT_EQ(lua("table.concat(ran, ',')"), "first,second,delayed");
    LuaInterface::execute(luaState(), "object.destroy('ui.input_first') object.destroy('ui.input_second')", "", "");
}

TEST_F(InputTest, KeysCharactersAndTouchesReachTheirHooks)
{
    window->enqueueKeyEvent(tarvo::KeyEvent::Down, 0x41, 0);
    window->enqueueKeyEvent(tarvo::KeyEvent::Up, 0x41, 0);
    window->pumpEvents();
    EXPECT_TRUE(ui()->onKeyDown(0x1B));
    EXPECT_EQ(hookCalls(), (std::vector<std::string>{"OnKeyDown(65)", "OnKeyUp(65)", "OnKeyDown(27)"}));

    // A character outside every table reaches no one.
    for (unsigned int character : {0xD800u, 0x110000u, 0x41u})
        ui()->onChar(character);

    // The points reach ui.OnTouch in root space, whatever the hook answers.
    for (const char* answered : {"false", "0", "", "true"}) {
        answer("OnTouch", answered);
        eventDelegate().onTouch(yarray<vtypes::Vector2>{vtypes::Vector2(320, 240), vtypes::Vector2(0, 0)});
        EXPECT_EQ(hookCalls(), std::vector<std::string>{"OnTouch([{320,240};{0,0}])"}) << answered;
    }
    eventDelegate().onTouch(yarray<vtypes::Vector2>());
    EXPECT_EQ(hookCalls(), std::vector<std::string>{"OnTouch([])"});
}

// Touch points that are not finite reach ui.OnTouch as themselves, not as names that read nil.
TEST_F(InputTest, TouchPointsReachTheHookAsTheirNumbers)
{
    LuaInterface::execute(luaState(), "function ui.OnTouch(points) seen = points return 0 end", "", "");
    const float inf = HUGE_VALF;
    ui()->onTouch(yarray<vtypes::Vector2>{vtypes::Vector2(std::nanf(""), inf), vtypes::Vector2(-inf, 2.5f)});
    EXPECT_FALSE(ui()->isErrorShown());
    yarray<ystr> results;
    LuaInterface::executeWithResults("local a, b = seen[1], seen[2] "
                                     "return tostring(a.x ~= a.x), tostring(a.y), tostring(b.x), tostring(b.y == 2.5)",
                                     "", results, "");
    EXPECT_EQ(results, (yarray<ystr>{"true", "inf", "-inf", "true"}));
}

TEST_F(InputTest, InputModesNameTheirModeAndSetTheTarget)
{
    struct Case {
        int mode;
        bool handled;
        const char* target;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {1, true, "tablet", {"OnInputModeChanged(touch)"}},
        {0, true, "pc", {"OnInputModeChanged(mouse)"}},
        {2, true, "pc", {"OnInputModeChanged(controller)"}},
        {3, true, "pc", {}},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(ui()->onInputModeChanged(c.mode), c.handled) << c.mode;
        frames(1);  // the idiom is read once a frame
        EXPECT_EQ(getCfgValue("target"), c.target) << c.mode;
        EXPECT_EQ(hookCalls(), c.calls) << c.mode;
    }
    EXPECT_EQ(log.count("ERROR: Trying to set non-supported input mode!"), 1);

    LuaInterface::execute(luaState(), "ui.OnInputModeChanged = nil", "", "");
    EXPECT_FALSE(ui()->onInputModeChanged(1));
    EXPECT_EQ(log.count("Input mode changed to 'touch'. Warning: Lua handler function not defined!"), 1);
}

TEST_F(InputTest, InputWaitsWhileLoadingUnlessTheErrorScreenIsUp)
{
    switchScene("ch1.room2", "", 0.0f, "");  // the load runs over the next frames
    ASSERT_TRUE(ui()->isLoading());
    clearTrace();
    EXPECT_FALSE(ui()->onPointerPressed(0, 0, 1));
    EXPECT_FALSE(ui()->onPointerReleased(0, 0, 1));
    EXPECT_FALSE(ui()->onKeyDown(65));
    EXPECT_FALSE(ui()->onKeyUp(65));
    ui()->onScroll(0, 1);
    ui()->onTouch(yarray<vtypes::Vector2>{vtypes::Vector2(1, 1)});
    EXPECT_TRUE(hookCalls().empty());
    ASSERT_TRUE(finishLoading());
}

TEST_F(InputTest, EveryNotificationRunsItsHookWithTheTextsAsLiterals)
{
    const ystr odd = "don't \\ x";
    ui()->onItemAdded(odd);
    ui()->onItemRemoved(odd);
    ui()->onUseItemFail(odd);
    ui()->onAchievementUnlocked(odd);
    ui()->startDialog();
    ui()->endDialog();
    ui()->displayDialogReplies(yarray<ystr>{"yes", odd, ""});
    answer("displayDialog", "'2.5'");
    EXPECT_FLOAT_EQ(ui()->displayDialog(odd, "\"quoted\"\n"), 2.5f);
    EXPECT_EQ(hookCalls(), (std::vector<std::string>{
                               "OnItemAdded(don't \\ x)", "OnItemRemoved(don't \\ x)", "OnUseItemFail(don't \\ x)",
                               "OnAchievementUnlocked(don't \\ x)", "startDialog()", "endDialog()",
                               "displayDialogReplies([yes;don't \\ x;])", "displayDialog(don't \\ x,\"quoted\"\n)"}));
    EXPECT_FALSE(ui()->isErrorShown());

    // Two values are one too many.
    answer("displayDialog", "1, 2");
    EXPECT_FLOAT_EQ(ui()->displayDialog("a", "b"), 10000.0f);
    EXPECT_EQ(log.count("Scripting Error: ui.displayDialog() must return only 1 float value, got 2"), 1);
}

TEST_F(InputTest, NotificationsWithoutTheirHooks)
{
    LuaInterface::execute(luaState(),
                          "ui.OnAchievementUnlocked = nil; ui.endDialog = nil; ui.displayDialogReplies = nil; "
                          "ui.displayDialog = nil; ui.OnItemAdded = nil",
                          "", "");
    ui()->onItemAdded("key");
    ui()->onAchievementUnlocked("first");
    ui()->endDialog();
    ui()->displayDialogReplies(yarray<ystr>{"a"});
    EXPECT_FLOAT_EQ(ui()->displayDialog("a", "b"), 10000.0f);
    EXPECT_TRUE(hookCalls().empty());
    EXPECT_EQ(log.count("WARNING: Unlocked an achievement but unable to notify UI since lua function "
                        "ui.OnAchievementUnlocked() is not defined"),
              1);
    for (const char* text : {"ui.endDialog() not implemented!", "ui.displayDialogReplies() not implemented!",
                             "ui.displayDialog() not implemented!"})
        EXPECT_EQ(log.count(std::string("Scripting Error: ") + text), 1) << text;
}

TEST_F(InputTest, TheCursorIsInRootSpaceAndOutsideThePcIdiomFollowsOnlyAHeldPointer)
{
    tarvoui::Container* root = ui()->getRootObject();
    const vtypes::Vector2 scale = root->getScale();
    root->setScale(2.0f, 2.0f);
    tarvoui::setCursorPosition(vtypes::Vector2(640, 480));
    EXPECT_EQ(ui()->getCursorPosition(), vtypes::Vector2(320, 240));
    // No pointer is not a point: it reads the same at every scale.
    tarvoui::setCursorPosition(tarvo::Window::noPointer());
    EXPECT_EQ(ui()->getCursorPosition(), tarvo::Window::noPointer());
    root->setScale(scale.x, scale.y);

    LuaInterface::execute(luaState(), "function ui.updateCursorPosition(x, y) table.insert(trace, x .. ',' .. y) end", "",
                          "");
    mouse(tarvo::MouseEvent::Move, 10, 20);
    EXPECT_EQ(hookCalls(), std::vector<std::string>{"10,20"});

    cfgMap()["target"] = "tablet";
    frames(2);
    hookCalls();
    mouse(tarvo::MouseEvent::Move, 30, 40);
    EXPECT_TRUE(hookCalls().empty());
    EXPECT_EQ(tarvoui::getCursorPosition(), vtypes::Vector2(10, 20));
    mouse(tarvo::MouseEvent::Down, 50, 60, 1);
    EXPECT_EQ(tarvoui::getCursorPosition(), vtypes::Vector2(50, 60));
    // The press also arrives as a one-point touch list.
    EXPECT_EQ(hookCalls(), (std::vector<std::string>{"50,60", "OnPointerPressed()", "room1.OnPointerPressed()",
                                                      "OnTouch([{50,60}])"}));
}

} // namespace
