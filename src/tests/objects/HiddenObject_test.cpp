// Engine image boxes and hidden objects in room1 of the booted test game: the button events of an image
// box with "Click", the hidden object's find, its failed item use, its hit area on touch idioms and
// its drawing; and the main road, a click on a hidden object that resets the scene.

#include <vorn/testing/scenetesting.h>

#include <tarvo/window.h>
#include <tarvoui/buttonbase.h>
#include <tarvoui/testing/uitesting.h>
#include <vorn/core/Vars.h>
#include <vorn/engine/EventDelegate.h>
#include <vorn/objects/HiddenObject.h>
#include <yktypes/testing/logcapture.h>

using namespace vorn;

namespace {

using tarvoui::testing::recordTo;
using vorn::testing::SceneTest;
using vorn::testing::mouse;

// Scene fixture that puts image boxes and hidden objects into room1 and drives them with mouse
// events. Bound handlers append to one list, so an exact comparison of that list checks order and
// count, and also shows that nothing else was raised.
class HiddenObjectTest : public SceneTest {
protected:
    // The game's variables exist before the UI root locks the dictionary.
    std::function<void()> configure() override
    {
        return [] {
            // Both start at "0", so a find shows as a change to "1", and the logged line can be
            // matched with its old value.
            VariableDictionary::createVariable("found_key", "0", true);
            VariableDictionary::createVariable("found_cup", "0", true);
        };
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        switchTo("ch1.room1");
        // Cleared after the switch to the room, so hooks that ran on entering it cannot be
        // mistaken for those a test causes.
        clearTrace();
        mousePressed() = false;
    }
    void TearDown() override
    {
        // Outlines and allowed keys are global state that tests here change; they are put back
        // before the base class tears down, so later tests start from the defaults.
        tarvoui::setDrawDebugOutlines(false);
        tarvoui::ButtonBase::allowedKeys = yarray<int>{1};
        SceneTest::TearDown();
    }
    // The pointer moves to a point and a frame passes, so the tree hit-tests there.
    void hoverAt(float x, float y)
    {
        mouse(tarvo::MouseEvent::Move, x, y);
        frames(1);
    }
    // The frame passes before the press, not after the release. What the press does at once can be
    // checked right away, while tests that read bound events run another frame first.
    void click(float x, float y, int button = 1)
    {
        hoverAt(x, y);
        mouse(tarvo::MouseEvent::Down, x, y, button);
        mouse(tarvo::MouseEvent::Up, x, y, button);
    }
    template <class T>
    T* inScene(T* object)
    {
        attachToActiveScene(object);
        return object;
    }
    // The hit box is 100 x 60 from the given corner, so an object at (100, 100) is clicked at its
    // middle with (150, 130). Finding it is expected to set the named variable to "1".
    HiddenObject* hidden(const char* name, const char* var, float x, float y)
    {
        auto* object = inScene(
            static_cast<HiddenObject*>(tarvoui::createObject("HiddenObject", name, vtypes::Rectangle(x, y, 100, 60))));
        object->var = var;
        object->value = "1";
        object->registerEvent("Found", recordTo(events, std::string(name) + " Found"));
        return object;
    }
    std::string variable(const char* name) { return globalVariables().getVariable(name).getValue(); }

    // Shared by the bound handlers and PressRecorder; tests clear it between steps so that each
    // comparison covers one step.
    std::vector<std::string> events;
};

// An object that takes the presses and releases over it and writes them down.
class PressRecorder : public tarvoui::Object {
public:
    PressRecorder(std::vector<std::string>& log) : Object("recorder", vtypes::Rectangle(100, 100, 100, 100)), log(log) {}
    bool handleMouseDown(int key) override
    {
        // Returning false outside the rectangle leaves the press for other objects.
        if (!isCursorInside())
            return false;
        log.push_back("down " + std::to_string(key));
        return true;
    }
    bool handleMouseUp(int key) override
    {
        if (!isCursorInside())
            return false;
        log.push_back("up " + std::to_string(key));
        return true;
    }
    // A reference to the fixture's list, not a copy, so the recorder's lines interleave with those
    // of the bound events.
    std::vector<std::string>& log;
};

TEST_F(HiddenObjectTest, AnImageBoxIsAButtonOnlyWithClickBound)
{
    // Without Click the box raises nothing and lets presses and releases through to what lies below.
    inScene(new PressRecorder(events));
    // Same rectangle as the recorder and attached after it, so it lies on top and a press reaches
    // the recorder only if the box lets it through.
    auto* plain = inScene(new VornImageBox("plain", vtypes::Rectangle(100, 100, 100, 100)));
    for (const char* event : {"MouseDown", "MouseUp", "MouseCancel"})
        plain->registerEvent(event, recordTo(events, std::string("plain ") + event));
    click(150, 150);
    frames(1);
    // A line starting with "plain" would mean that the box had raised one of its three bound
    // events.
    EXPECT_EQ(events, (std::vector<std::string>{"down 1", "up 1"}));
    events.clear();

    auto* lever = inScene(new VornImageBox("lever", vtypes::Rectangle(300, 100, 100, 100)));
    for (const char* event : {"MouseDown", "MouseUp", "Click", "MouseCancel"})
        lever->registerEvent(event, recordTo(events, event));
    click(350, 150);
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown", "MouseUp", "Click"}));
    events.clear();

    // Pressed over the box and released outside it: neither MouseUp nor Click.
    mouse(tarvo::MouseEvent::Down, 350, 150, 1);
    // The lever spans x 300 to 400, so at x 500 the frame's hit test no longer finds it when the
    // release comes.
    hoverAt(500, 300);
    mouse(tarvo::MouseEvent::Up, 500, 300, 1);
    frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"MouseDown"});
    events.clear();

    // A cancelled press raises MouseCancel.
    hoverAt(350, 150);
    mouse(tarvo::MouseEvent::Down, 350, 150, 1);
    mouse(tarvo::MouseEvent::Cancel, 350, 150, 1);
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown", "MouseCancel"}));
}

TEST_F(HiddenObjectTest, AClickFindsTheObjectOnceAndTheNextStepResetsTheScene)
{
    recordUiHooks({"OnSceneResetting", "OnSceneReset"});
    HiddenObject* key = hidden("key", "found_key", 100, 100);
    click(150, 130);
    // Checked with no frame after the click: the variable changes during the click itself, while
    // the reset waits in the queue.
    EXPECT_EQ(variable("found_key"), "1");
    EXPECT_EQ(log.count("$found_key: '1' (was '0')"), 1);
    EXPECT_EQ(session().queuedLuaStatements, yarray<ystr>{"scene._queued_reset('room1')"});

    // Found already: taken, but nothing more happens.
    session().queuedLuaStatements.clear();
    // Called directly, with the pointer still over the object from the click. The queue was
    // emptied just before, so a second find would show up as a new statement.
    EXPECT_TRUE(key->handleMouseDown(1));
    EXPECT_TRUE(key->handleMouseUp(1));
    EXPECT_TRUE(session().queuedLuaStatements.empty());
    // Puts back the statement removed above, so that the next frame has the reset to run.
    session().queuedLuaStatements.push_back("scene._queued_reset('room1')");

    clearTrace();
    frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"key Found"});
    const std::vector<std::string> calls = trace();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "OnSceneResetting()"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "OnSceneReset()"), calls.end());
}

TEST_F(HiddenObjectTest, TwoFoundInOneFrameQueueOneReset)
{
    HiddenObject* key = hidden("key", "found_key", 100, 100);
    HiddenObject* cup = hidden("cup", "found_cup", 300, 100);
    // Both finds happen with no frame between them, so the second meets the reset that the first
    // has queued and must not add its own.
    key->onFound();
    cup->onFound();
    EXPECT_EQ(session().queuedLuaStatements.size(), 1u);
    EXPECT_EQ(variable("found_cup"), "1");
}

TEST_F(HiddenObjectTest, WithAnItemHeldTheClickDropsItAndReportsAFailedUse)
{
    LuaInterface::execute(luaState(), "function ui.OnUseItemFail(item) table.insert(trace, 'fail ' .. item) end", "", "");
    hidden("key", "found_key", 100, 100);
    // The quote and the backslash would break a Lua string built without escaping; the hook must
    // receive the name unchanged.
    ui()->setSelectedItem("don't \\ x");
    click(150, 130);
    // The item is gone as soon as the click ends, whereas the hook's trace is read after a frame.
    EXPECT_EQ(ui()->getSelectedItem(), "");
    EXPECT_EQ(variable("found_key"), "0");
    frames(1);
    const std::vector<std::string> calls = trace();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fail don't \\ x"), 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(HiddenObjectTest, OtherButtonsAreTakenAndDoNothing)
{
    tarvoui::ButtonBase::allowedKeys = yarray<int>{1, 2};
    HiddenObject* key = hidden("key", "found_key", 100, 100);
    // Places the pointer over the object, since the handlers are then called directly without
    // mouse events.
    hoverAt(150, 130);
    EXPECT_TRUE(key->handleMouseDown(2));
    EXPECT_TRUE(key->handleMouseUp(2));
    EXPECT_EQ(variable("found_key"), "0");
    EXPECT_TRUE(session().queuedLuaStatements.empty());
}

TEST_F(HiddenObjectTest, AnUnknownVariableIsShownAndTheClickIsStillTaken)
{
    HiddenObject* key = hidden("key", "no_such_var", 100, 100);
    hoverAt(150, 130);
    EXPECT_TRUE(key->handleMouseDown(1));
    EXPECT_TRUE(key->handleMouseUp(1));
    EXPECT_TRUE(ui()->isErrorShown());
    EXPECT_EQ(log.countContaining("State variable 'no_such_var' does not exist"), 1);
}

TEST_F(HiddenObjectTest, TouchIdiomsWidenTheHitAreaAboutTheCentre)
{
    const struct {
        const char* target;
        float scale;
    } idioms[] = {{"pc", 1.0f}, {"tablet", 1.5f}, {"mobile", 2.0f}, {"pc", 2.0f}};  // pc keeps what it finds
    // The order of the cases matters: the last "pc" expects 2.0 because "mobile" has just left
    // that value. The scale is read after a probe object is created, and a frame passes first so
    // that the new target is in effect.
    for (const auto& idiom : idioms) {
        cfgMap()["target"] = idiom.target;
        frames(1);
        delete tarvoui::createObject("HiddenObject", "probe", vtypes::Rectangle(0, 0, 1, 1));
        EXPECT_EQ(hitScale(), idiom.scale) << idiom.target;
    }

    // A 100 x 60 object at (200, 200) with its centre at (250, 230), on a tablet: hit in 150 x 90.
    hitScale() = 1.5f;
    // The target is still "pc" from the last case, so creating this object leaves the 1.5 set by
    // hand.
    HiddenObject* key = hidden("key", "found_key", 200, 200);
    key->setCenter(50, 30);
    // Half of 150 x 90 is 75 x 45, so the area runs from 175 to 325 in x and from 185 to 275 in y.
    // The points lie one unit to either side of these edges.
    for (const auto& [x, y, inside] : std::vector<std::tuple<float, float, bool>>{
             {176, 186, true}, {324, 274, true}, {174, 230, false}, {326, 230, false}, {250, 184, false}})
        EXPECT_EQ(key->isPointInside(x, y), inside) << x << "," << y;

    tarvoui::setDrawDebugOutlines(true);
    // Emptied so that index 0 is the first call made by this drawing.
    renderSystem->calls.clear();
    key->drawContent();
    ASSERT_GE(renderSystem->calls.size(), 2u);
    const recording::Call& fill = renderSystem->calls[0];
    EXPECT_EQ(fill.name, "renderPlainTinted");
    ASSERT_EQ(fill.plain.size(), 4u);
    // Corners are relative to the object's centre: the first is (-75, -45) and the last (75, 45),
    // the same widened area as the hit test.
    EXPECT_EQ(fill.plain[0].x, -75.0f);
    EXPECT_EQ(fill.plain[0].y, -45.0f);
    EXPECT_EQ(fill.plain[3].x, 75.0f);
    EXPECT_EQ(fill.plain[3].y, 45.0f);
    EXPECT_EQ(fill.color.toUInt(), tarvo::Color(0, 164, 128, 96).toUInt());
    EXPECT_EQ(renderSystem->calls[1].color.toUInt(), tarvo::Color(255, 255, 255, 96).toUInt());
}

TEST_F(HiddenObjectTest, WithoutAnImageItWarnsOnceNamingItselfAndItsDatasetFile)
{
    // Hides the fixture's member of the same name within this test, so the counts below come from
    // this capture.
    yktypes::testing::LogCapture log;
    LuaInterface::execute(luaState(),
                          "ghost = object.create('HiddenObject', 'ghost', nil, {x = 10, y = 10, w = 50, h = 50})\n"
                          "blank = object.create('HiddenObject', 'blank', nil, {x = 10, y = 10, w = 50, h = 50, "
                          "image = 'null'})",
                          "", "");
    for (const char* name : {"ghost", "blank"}) {
        auto* object = dynamic_cast<HiddenObject*>(LuaInterface::findObject(luaState(), lua(std::string(name) + ".__name")));
        ASSERT_NE(object, nullptr) << name;
        object->drawContent();
        // The second drawing is what proves that the warning is not repeated.
        object->drawContent();
    }
    EXPECT_EQ(log.countContaining("HiddenObject 'ghost' has no 'image' property, in dataset file "
                                  "'data/chapters/ch1/ch1.datadef'"),
              1);
    // "null" is a picture of nothing the game chose.
    EXPECT_EQ(log.countContaining("HiddenObject 'blank'"), 0);
}

TEST_F(HiddenObjectTest, ADisabledObjectDrawsAtHalfAlpha)
{
    HiddenObject* key = hidden("key", "found_key", 100, 100);
    key->setImageByName("room1");
    key->useDisabledAlpha = false;  // it halves all the same
    // Half of 255 is 127.5, which is truncated to 127.
    for (const auto& [enabled, alpha] : std::vector<std::pair<bool, int>>{{true, 255}, {false, 127}}) {
        key->setEnabled(enabled);
        renderSystem->calls.clear();
        key->drawContent();
        const std::vector<recording::Call> draws = renderSystem->texturedDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].color.a, alpha) << enabled;
    }
}

} // namespace
