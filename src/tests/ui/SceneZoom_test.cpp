// The scene zoom on the booted test game, by injected window events and frames: wheel zoom about the
// pointer, dragging the zoomed scene with its click threshold and clamped anchor, edge panning, pinches
// and their damping, and the scripts' focusPoint and zoomOut. The window, the UI root, the viewport
// object and the scene root are all 800 x 600 at the origin, so window pixels are scene-root pixels.

#include <cmath>
#include <string>
#include <vector>

#include <tarvo/window.h>
#include <tarvoui/testing/uitesting.h>
#include <vorn/core/Config.h>
#include <vorn/engine/EventDelegate.h>
#include <vorn/objects/HiddenObject.h>
#include <vorn/objects/ViewportObject.h>
#include <vorn/testing/scenetesting.h>
#include <vorn/ui/SceneZoomControl.h>

using namespace vorn;

namespace {

using vorn::testing::SceneTest;
using vorn::testing::mouse;
using Points = yarray<vtypes::Vector2>;

class ZoomTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        enter("zoom.zoomable");
    }
    void enter(const ystr& scene)
    {
        switchTo(scene);
        root = activeScene()->getRootObject();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getSize(), vtypes::Vector2(800, 600));
        zoom = ui()->getZoomControl();
        ASSERT_NE(zoom, nullptr);
        zoom->state = SceneZoomControl::Idle;
        zoom->lastTouches.clear();
    }
    // Wheel notches at the pointer; negative turns zoom in.
    void wheel(float notches) { mouse(tarvo::MouseEvent::Scroll, 0.0f, notches, 0); }
    void touch(const Points& points) { eventDelegate().onTouch(points); }
    void zoomTo(float s, float x, float y)
    {
        root->setScale(s, s);
        root->setPosition(x, y);
    }
    // The scene-root point under a window point.
    vtypes::Vector2 scenePointAt(const vtypes::Vector2& p) const
    {
        return (p - root->getPosition()) / root->getScale().x;
    }
    void expectRoot(float s, float x, float y, const std::string& context = "")
    {
        EXPECT_FLOAT_EQ(root->getScale().x, s) << context;
        EXPECT_FLOAT_EQ(root->getScale().y, s) << context;
        EXPECT_NEAR(root->getX(), x, 1e-3) << context;
        EXPECT_NEAR(root->getY(), y, 1e-3) << context;
    }
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }

    tarvoui::Object* root = nullptr;
    SceneZoomControl* zoom = nullptr;
};

TEST_F(ZoomTest, ScenesWithoutAUsableLimitIgnoreEveryGesture)
{
    // The flat scene has no limit; the zoomable one's limit is replaced by values that allow no zoom.
    struct Case {
        const char* scene;
        const char* limit;
    };
    for (const Case& c : {Case{"zoom.flat", nullptr}, Case{"zoom.zoomable", "'lots'"}, Case{"zoom.zoomable", "0.5"},
                          Case{"zoom.zoomable", "1"}, Case{"zoom.zoomable", "'nan'"}}) {
        const std::string context = std::string(c.scene) + " " + (c.limit ? c.limit : "none");
        enter(c.scene);
        if (c.limit)
            run(std::string("chapter.scene.__maxZoomScale = ") + c.limit);
        EXPECT_EQ(getMaxZoomScale(), 1.0f) << context;
        moveTo(400, 300);
        wheel(-1);
        touch(Points{vtypes::Vector2(300, 300), vtypes::Vector2(500, 300)});
        touch(Points{vtypes::Vector2(200, 300), vtypes::Vector2(600, 300)});
        touch(Points());
        expectRoot(1, 0, 0, context);
        // A scene zoomed by other means is not dragged or panned at the edges.
        zoomTo(2, -400, -300);
        press(400, 300);
        moveTo(450, 350);
        release(450, 350);
        moveTo(0, 0);
        frames(3);
        expectRoot(2, -400, -300, context);
        EXPECT_EQ(zoom->state, SceneZoomControl::Idle) << context;
        zoomTo(1, 0, 0);
    }
}

TEST_F(ZoomTest, WheelStepsKeepTheScenePointUnderThePointerAndZoomOutToTheOrigin)
{
    struct Step {
        float x, y, notches, scale;
    };
    // Zooming in about different points, up to the limit of 3.
    for (const Step& step : {Step{400, 300, -1, 1.1f}, Step{100, 80, -1, 1.21f}, Step{700, 500, -2, 1.331f},
                             Step{250, 400, -3, 1.4641f}, Step{600, 120, -1, 1.61051f}}) {
        moveTo(step.x, step.y);
        const vtypes::Vector2 pointer(step.x, step.y);
        const vtypes::Vector2 before = scenePointAt(pointer);
        wheel(step.notches);
        EXPECT_NEAR(root->getScale().x, step.scale, 1e-4) << step.x;
        EXPECT_EQ(root->getScale().x, root->getScale().y);
        const vtypes::Vector2 after = scenePointAt(pointer);
        EXPECT_NEAR(after.x, before.x, 1e-3) << step.x;
        EXPECT_NEAR(after.y, before.y, 1e-3) << step.y;
        EXPECT_EQ(zoom->state, SceneZoomControl::Pinching);
    }
    for (int i = 0; i < 20; ++i)
        wheel(-1);
    EXPECT_FLOAT_EQ(root->getScale().x, 3.0f);
    EXPECT_LE(root->getX(), 0.0f);
    EXPECT_GE(root->getX(), 800.0f - 800.0f * 3.0f);

    // Zooming out keeps the relative scroll position, then ends at exactly 1 at the origin.
    moveTo(400, 300);
    const float fraction = root->getX() / (800.0f - 800.0f * 3.0f);
    wheel(1);
    EXPECT_NEAR(root->getX() / (800.0f - 800.0f * root->getScale().x), fraction, 1e-4);
    for (int i = 0; i < 20; ++i)
        wheel(1);
    expectRoot(1, 0, 0);
}

TEST_F(ZoomTest, APressMovingLessThanAHundredthOfTheDiagonalStaysAClick)
{
    // The viewport's diagonal is 1000: a drag begins past 10 pixels.
    auto* lever = new VornImageBox("lever", vtypes::Rectangle(300, 200, 200, 200));
    attachToActiveScene(lever);
    int clicks = 0;
    lever->registerEvent("Click", new tarvoui::testing::FunctionEvent([&](tarvoui::EventInfo*) { ++clicks; }));
    zoomTo(2, -400, -300);

    press(400, 300);
    EXPECT_EQ(zoom->state, SceneZoomControl::Pressed);
    moveTo(406, 308);
    release(406, 308);
    frames(1);
    EXPECT_EQ(clicks, 1);
    expectRoot(2, -400, -300);
    EXPECT_EQ(zoom->state, SceneZoomControl::Idle);

    press(400, 300);
    moveTo(408, 310);
    EXPECT_EQ(zoom->state, SceneZoomControl::Dragging);
    EXPECT_FALSE(ui()->isLeftPointerPressed());
    expectRoot(2, -392, -290);
    moveTo(380, 290);
    expectRoot(2, -420, -310);
    release(380, 290);
    frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(zoom->state, SceneZoomControl::Idle);
    EXPECT_FALSE(zoom->pressed);
}

// A box ends a drag of the zoomed scene held when it came: the scene stays where the drag left it while
// the pointer moves under the box, and after it.
TEST_F(ZoomTest, ABoxEndsADragOfTheZoomedScene)
{
    zoomTo(2, -400, -300);
    press(400, 300);
    moveTo(420, 300);
    ASSERT_EQ(zoom->state, SceneZoomControl::Dragging);
    expectRoot(2, -380, -300);
    run("ui.messageBox{text = 'wait'}");
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    EXPECT_EQ(zoom->state, SceneZoomControl::Idle);
    EXPECT_FALSE(zoom->pressed);
    moveTo(300, 250);
    expectRoot(2, -380, -300, "under the box");
    release(300, 250);
    ui()->dismissMessageBox();
    frames(70);
    moveTo(400, 300);
    expectRoot(2, -380, -300, "after the box");
}

// The error screen ends a drag of the zoomed scene or a pinch held when it comes, by the mouse or by the
// fingers, and takes no gesture while it is up: the scene follows neither the pointer, the wheel nor the
// fingers, a pinch zooms nothing and ui.OnTouch is not called. After Continue the scene stays where it
// was, and one finger that lands on an interface panel and goes on over the scene moves nothing.
TEST_F(ZoomTest, TheErrorScreenEndsADragOrAPinchOfTheZoomedSceneAndTakesNoGesture)
{
    auto* panel = new tarvoui::ImageBox("zoom_panel", vtypes::Rectangle(20, 20, 100, 100));
    ui()->getDataset()->registerObjects(panel);
    ui()->getRootObject()->attachChild(panel);
    run("touches = 0 ui.OnTouch = function() touches = touches + 1 end");
    enum class Held { Mouse, Finger, Pinch };
    for (const Held held : {Held::Mouse, Held::Finger, Held::Pinch}) {
        SCOPED_TRACE(held == Held::Mouse ? "mouse" : held == Held::Finger ? "finger" : "pinch");
        zoomTo(2, -400, -300);
        if (held == Held::Pinch) {
            touch(Points{vtypes::Vector2(300, 300), vtypes::Vector2(500, 300)});
            ASSERT_EQ(zoom->state, SceneZoomControl::Pinching);
        } else {
            if (held == Held::Finger) {
                touch(Points{vtypes::Vector2(400, 300)});
                touch(Points{vtypes::Vector2(420, 300)});
            } else {
                press(400, 300);
                moveTo(420, 300);
            }
            ASSERT_EQ(zoom->state, SceneZoomControl::Dragging);
        }
        const vtypes::Vector2 at = root->getPosition();
        const float scale = root->getScale().x;
        ui()->showError("stop");
        ASSERT_TRUE(ui()->isErrorShown());
        EXPECT_EQ(zoom->state, SceneZoomControl::Idle);
        EXPECT_FALSE(zoom->pressed);
        run("touches = 0");
        if (held == Held::Mouse) {
            moveTo(300, 250);
            wheel(-1);
            release(300, 250);
        } else {
            touch(Points{vtypes::Vector2(300, 250)});
            touch(Points{vtypes::Vector2(200, 250), vtypes::Vector2(600, 250)});
            touch(Points{vtypes::Vector2(100, 250), vtypes::Vector2(700, 250)});
            touch(Points());
        }
        expectRoot(scale, at.x, at.y, "under the screen");
        EXPECT_EQ(lua("touches"), "0");
        ui()->onErrorContinueClicked(nullptr);
        frames(1);
        ASSERT_FALSE(ui()->isErrorShown());
        moveTo(400, 300);
        expectRoot(scale, at.x, at.y, "after the screen");
        touch(Points{vtypes::Vector2(50, 50)});
        touch(Points{vtypes::Vector2(250, 200)});
        touch(Points());
        expectRoot(scale, at.x, at.y, "a finger from the panel");
    }
    run("ui.OnTouch = nil");
}

TEST_F(ZoomTest, ADragStartingOnTheInterfaceDoesNotPan)
{
    auto* panel = new tarvoui::ImageBox("zoom_panel", vtypes::Rectangle(20, 20, 100, 100));
    ui()->getDataset()->registerObjects(panel);
    ui()->getRootObject()->attachChild(panel);
    zoomTo(2, -400, -300);
    press(50, 50);
    EXPECT_EQ(zoom->state, SceneZoomControl::Idle);
    for (float x : {100.0f, 300.0f, 400.0f})
        moveTo(x, x);
    release(400, 400);
    expectRoot(2, -400, -300);
}

TEST_F(ZoomTest, TheAnchorStaysBehindOnAClampedAxis)
{
    zoomTo(2, -100, -300);
    press(400, 300);
    struct Move {
        float x, rootX;
    };
    // x may range over [-800, 0]. Past the edge the anchor stays at 420; the scene follows again once
    // the pointer comes back there.
    for (const Move& move : {Move{420, -80}, Move{600, 0}, Move{500, 0}, Move{430, 0}, Move{410, -10}, Move{300, -120}}) {
        moveTo(move.x, 320);
        EXPECT_NEAR(root->getX(), move.rootX, 1e-3) << move.x;
        // The other axis was never clamped and follows all the way.
        EXPECT_NEAR(root->getY(), -280, 1e-3) << move.x;
    }
    release(300, 320);
}

TEST_F(ZoomTest, ThePointerAtTheWindowsEdgeScrollsTheZoomedSceneUntilClamped)
{
    zoomTo(2, -400, -300);
    struct Case {
        float x, y, dx, dy;
    };
    // One viewport size per second at the very edge, half of it halfway into the 2% band.
    const float dt = 1.0f / 60.0f;
    for (const Case& c : {Case{0, 300, 800 * dt, 0}, Case{792, 300, -800 * dt * 0.5f, 0},
                          Case{400, 594, 0, -600 * dt * 0.5f}, Case{400, 300, 0, 0}, Case{20, 300, 0, 0}}) {
        moveTo(c.x, c.y);
        const vtypes::Vector2 before = root->getPosition();
        frames(1, dt);
        EXPECT_NEAR(root->getX() - before.x, c.dx, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR(root->getY() - before.y, c.dy, 1e-3) << c.x << "," << c.y;
    }
    moveTo(0, 0);
    frames(120);
    expectRoot(2, 0, 0);

    // With no pointer over the game (a controller drives it) no edge is pointed at.
    zoomTo(2, -400, -300);
    tarvo::window->changeInputMode(tarvo::CONTROLLER);
    frames(5);
    expectRoot(2, -400, -300);
    tarvo::window->changeInputMode(tarvo::MOUSE);

    // Only in the pc idiom.
    cfgMap()["target"] = "tablet";
    frames(1);
    zoomTo(2, -400, -300);
    frames(5);
    expectRoot(2, -400, -300);
}

TEST_F(ZoomTest, PinchesAreDampedBelowThreeInchesAndFollowTheFingers)
{
    struct Case {
        float before, after, scale;
    };
    // At 96 DPI, 1.5 inches is 144 pixels: a 20% spread then zooms by about half as much. From 3 inches
    // on it applies fully.
    for (const Case& c : {Case{120, 144, 1.0f + 0.2f * (1.5f * 0.98f / 3.0f + 0.02f)}, Case{240, 288, 1.2f},
                          Case{320, 384, 1.2f}}) {
        zoomTo(1, 0, 0);
        touch(Points{vtypes::Vector2(400 - c.before / 2, 300), vtypes::Vector2(400 + c.before / 2, 300)});
        EXPECT_EQ(zoom->state, SceneZoomControl::Pinching);
        touch(Points{vtypes::Vector2(400 - c.after / 2, 300), vtypes::Vector2(400 + c.after / 2, 300)});
        const float s = root->getScale().x;
        EXPECT_NEAR(s, c.scale, 1e-4) << c.after;
        // The fingers' centre stays over the same scene point.
        expectRoot(s, 400 * (1 - s), 300 * (1 - s), std::to_string(c.after));
        touch(Points());
        EXPECT_EQ(zoom->state, SceneZoomControl::Idle);
    }

    // Moving both fingers carries the pinched point with them.
    zoomTo(2, -400, -300);
    touch(Points{vtypes::Vector2(300, 300), vtypes::Vector2(600, 300)});
    const vtypes::Vector2 pinched = scenePointAt(vtypes::Vector2(450, 300));
    touch(Points{vtypes::Vector2(280, 320), vtypes::Vector2(580, 320)});
    const vtypes::Vector2 now = scenePointAt(vtypes::Vector2(430, 320));
    EXPECT_NEAR(now.x, pinched.x, 1e-3);
    EXPECT_NEAR(now.y, pinched.y, 1e-3);

    // One finger lifted: the other drags the scene.
    touch(Points{vtypes::Vector2(280, 320)});
    EXPECT_EQ(zoom->state, SceneZoomControl::Dragging);
    const vtypes::Vector2 start = root->getPosition();
    touch(Points{vtypes::Vector2(260, 300)});
    EXPECT_NEAR(root->getX(), start.x - 20, 1e-3);
    EXPECT_NEAR(root->getY(), start.y - 20, 1e-3);
    touch(Points());
    EXPECT_EQ(zoom->state, SceneZoomControl::Idle);
}

TEST_F(ZoomTest, ATouchHookAnsweringFalseOrZeroKeepsThePointsFromTheGestures)
{
    struct Case {
        const char* answer;
        bool zooms;
    };
    for (const Case& c : {Case{"false", false}, Case{"0", false}, Case{"nil", true}, Case{"true", true},
                          Case{"'yes'", true}}) {
        run(std::string("ui.OnTouch = function() return ") + c.answer + " end");
        zoomTo(1, 0, 0);
        touch(Points{vtypes::Vector2(200, 300), vtypes::Vector2(600, 300)});
        touch(Points{vtypes::Vector2(100, 300), vtypes::Vector2(700, 300)});
        touch(Points());
        EXPECT_EQ(root->getScale().x > 1.0f, c.zooms) << c.answer;
    }
    run("ui.OnTouch = nil");
}

TEST_F(ZoomTest, ATouchDragOfTheZoomedSceneCancelsThePressPastTheThreshold)
{
    zoomTo(2, -400, -300);
    touch(Points{vtypes::Vector2(400, 300)});
    EXPECT_EQ(zoom->state, SceneZoomControl::Pressed);
    touch(Points{vtypes::Vector2(405, 305)});
    EXPECT_EQ(zoom->state, SceneZoomControl::Pressed);
    expectRoot(2, -400, -300);
    touch(Points{vtypes::Vector2(420, 300)});
    EXPECT_EQ(zoom->state, SceneZoomControl::Dragging);
    expectRoot(2, -380, -300);
    touch(Points());
    EXPECT_EQ(zoom->state, SceneZoomControl::Idle);
}

TEST_F(ZoomTest, APinchFromFingersOnOneSpotIsSkippedWithoutNaN)
{
    touch(Points{vtypes::Vector2(400, 300), vtypes::Vector2(400, 300)});
    touch(Points{vtypes::Vector2(380, 300), vtypes::Vector2(420, 300)});
    expectRoot(1, 0, 0);
    touch(Points{vtypes::Vector2(370, 300), vtypes::Vector2(430, 300)});
    const float s = root->getScale().x;
    EXPECT_TRUE(std::isfinite(s) && s > 1.0f) << s;
    EXPECT_TRUE(std::isfinite(root->getX()) && std::isfinite(root->getY()));
    // Closing onto one spot is a ratio of 0 (damped, as the span is small): no NaN either.
    touch(Points{vtypes::Vector2(400, 300), vtypes::Vector2(400, 300)});
    EXPECT_TRUE(std::isfinite(root->getScale().x) && root->getScale().x < s);
    EXPECT_TRUE(std::isfinite(root->getX()) && std::isfinite(root->getY()));
}

TEST_F(ZoomTest, ZoomingOutKeepsACoordinateWhoseScrollRangeIsEmpty)
{
    // A root half as wide as the viewport fills it at scale 2: the range on x is empty at that scale.
    root->setWidth(400);
    zoomTo(2, 0, -300);
    moveTo(400, 300);
    wheel(1);
    const float s = root->getScale().x;
    EXPECT_NEAR(s, 2.0f / 1.1f, 1e-5);
    // x kept at 0, then clamped: the narrower scene stays against the viewport's right edge.
    EXPECT_FLOAT_EQ(root->getX(), 800.0f - 400.0f * s);
    EXPECT_NEAR(root->getY() / (600.0f - 600.0f * s), 0.5f, 1e-4);
}

TEST_F(ZoomTest, FocusPointClampsTheScaleToOneAndTheLimit)
{
    struct Case {
        const char* call;
        float scale, x, y;
    };
    // (400, 300) is the scene's middle; (700, 500) lies near its lower right corner. The pointer stays
    // away from the edges.
    moveTo(400, 300);
    for (const Case& c : {Case{"scene.focusPoint(400, 300, -1, 10)", 3, -800, -600},
                          Case{"scene.focusPoint(700, 500, -1, -1)", 3, -1600, -1200},
                          Case{"scene.focusPoint(100, 100, 2000, 0.5)", 1, 0, 0},
                          Case{"scene.focusPoint(700, 500, 0.5, 2, false)", 2, -800, -600},
                          Case{"scene.zoomOut(4)", 1, 0, 0}}) {
        zoom->state = SceneZoomControl::Dragging;
        zoom->pressed = true;
        run(c.call);
        frames(130);
        expectRoot(c.scale, c.x, c.y, c.call);
    }
    // zoomOut leaves the gestures idle; with the scene at scale 1 it does nothing.
    EXPECT_EQ(zoom->state, SceneZoomControl::Idle);
    EXPECT_FALSE(zoom->pressed);
    zoom->state = SceneZoomControl::Dragging;
    run("scene.zoomOut()");
    EXPECT_EQ(zoom->state, SceneZoomControl::Dragging);
    // At scale 1 a focus that keeps the scale does nothing.
    run("scene.focusPoint(700, 500)");
    frames(70);
    expectRoot(1, 0, 0);
}

TEST_F(ZoomTest, TheZoomFunctionsCheckTheirArguments)
{
    struct Case {
        const char* code;
        const char* error;
    };
    for (const Case& c :
         {Case{"scene.focusPoint(1)", "Error calling scene.focusPoint(number, number, [number], [number], [boolean]) "
                                      "with 1 arguments, function expects 2 to 5 arguments)"},
          Case{"scene.focusPoint(1, 2, 3, 4, true, 6)",
               "Error calling scene.focusPoint(number, number, [number], [number], [boolean]) with 6 arguments, "
               "function expects 2 to 5 arguments)"},
          Case{"scene.focusPoint(1, 'x')", "Error calling scene.focusPoint(number, number, [number], [number], "
                                           "[boolean]), passed argument 2 as a string, expected number"},
          Case{"scene.focusPoint(1, 2, 3, 4, 5)", "Error calling scene.focusPoint(number, number, number, number, "
                                                  "boolean), passed argument 5 as a number, expected boolean"},
          Case{"scene.zoomOut(1, 2)", "Error calling scene.zoomOut([number]) with 2 arguments, function expects 0 "
                                      "to 1 arguments)"},
          Case{"scene.zoomOut(true)",
               "Error calling scene.zoomOut(number), passed argument 1 as a boolean, expected number"}}) {
        EXPECT_EQ(vorn::testing::scriptOutcome(c.code), c.error) << c.code;
    }
}

class ZoomWithoutSceneTest : public vorn::testing::LuaTest {};

TEST_F(ZoomWithoutSceneTest, FocusPointAndZoomOutDoNothingWithoutAnActiveScene)
{
    for (const char* code : {"scene.focusPoint(1, 2)", "scene.focusPoint(1, 2, 3, 4, false)", "scene.zoomOut()",
                             "scene.zoomOut(3)"})
        EXPECT_EQ(outcome(code), "nil") << code;
    EXPECT_EQ(getMaxZoomScale(), 1.0f);
}

} // namespace
