// Animators: the time base with its delay, the value functions, the simple animators on an object,
// frame animation, tiled scrollers, and the object's dynamic animators.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "drawtesting.h"
#include "tarvoui/animators.h"
#include "tarvoui/event.h"
#include "tarvoui/image.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/object.h"
#include "tarvoui/testing/uitesting.h"
#include "yktypes/testing/logcapture.h"

namespace {

using tarvoui::Animator;
using tarvoui::Object;
using vtypes::Rectangle;
namespace A = tarvoui::Animators;

// An animator over a plain number, remembering the notifications it gets.
class Gauge : public Animator {
public:
    using Animator::Animator;
    float getObjectValue() override { return number; }
    void setObjectValue(float v) override { number = v; }
    void notifyEvent(const ystr& type, tarvoui::EventInfo* info) override {
        notifications.push_back(type);
        Animator::notifyEvent(type, info);
    }
    float number = 0;
    std::vector<std::string> notifications;
};

// One point on a value curve. expected is the distance from the offset, for the test's amplitude
// of 10.
struct FunctionCase {
    Animator::AnimationFunction function;
    float speed;
    float time;
    float expected;
};

TEST(Animator, ValueFunctionsAtTheirEdgeTimes) {
    // Speed multiplies time: linear at speed 2 and time 0.5 gives 2 * 0.5 * 10 = 10. Several times
    // sit at or beside a jump: square flips at exactly 0.5, and saw climbs to 5 at 0.25, drops to
    // -10 at 0.5 and is back at 0 at 1. A negative speed runs the curve backwards, so square and
    // triangle at 0.25 give -10 instead of 10.
    const FunctionCase cases[] = {
        {Animator::Linear, 1, 0, 0},        {Animator::Linear, 1, 0.5f, 5},     {Animator::Linear, 2, 0.5f, 10},
        {Animator::Sine, 1, 0, 0},          {Animator::Sine, 1, 0.25f, 10},     {Animator::Sine, 1, 0.75f, -10},
        {Animator::Square, 1, 0, 10},       {Animator::Square, 1, 0.49f, 10},   {Animator::Square, 1, 0.5f, -10},
        {Animator::Square, 1, 0.99f, -10},  {Animator::Square, -1, 0.25f, -10},
        {Animator::Saw, 1, 0, 0},           {Animator::Saw, 1, 0.25f, 5},       {Animator::Saw, 1, 0.5f, -10},
        {Animator::Saw, 1, 0.75f, -5},      {Animator::Saw, 1, 1, 0},
        {Animator::Triangle, 1, 0, 0},      {Animator::Triangle, 1, 0.25f, 10}, {Animator::Triangle, 1, 0.5f, 0},
        {Animator::Triangle, 1, 0.75f, -10}, {Animator::Triangle, 1, 0.125f, 5},
        {Animator::Triangle, -1, 0.25f, -10},
    };
    for (const FunctionCase& c : cases) {
        Gauge gauge("g");
        gauge.function = c.function;
        gauge.speed = c.speed;
        gauge.amplitude = 10;
        gauge.offset = 100;
        gauge.timer = c.time;
        // calculateValue evaluates at the timer set above without advancing it: adding 0.01 first
        // would give linear 0.1 at time 0, outside the tolerance.
        EXPECT_NEAR(gauge.calculateValue(0.01f), 100 + c.expected, 1e-3)
            << "function " << c.function << " speed " << c.speed << " at " << c.time;
    }
}

TEST(Animator, RandomCustomAndTheEnd) {
    Gauge gauge("g");
    gauge.function = Animator::Random;
    gauge.amplitude = 20;
    gauge.offset = 50;
    // Random stays within the offset plus or minus the amplitude, with 50 - 20 = 30 included and
    // 50 + 20 = 70 excluded. Repeated draws make a range error likely to show.
    for (int i = 0; i < 200; ++i) {
        const float v = gauge.calculateValue(0.1f);
        EXPECT_GE(v, 30);
        EXPECT_LT(v, 70);
    }
    // A zero time step yields the plain offset, which makes an exact comparison possible.
    EXPECT_EQ(gauge.calculateValue(0), 50);

    gauge.function = Animator::Custom;
    gauge.value = 7;
    EXPECT_EQ(gauge.calculateValue(0.1f), 57);  // without a function: the value
    // The function's result is added to the offset: with t held at 1, 1 * 1000 + 50 is 1050.
    gauge.customFunction = [](Animator*, float t) { return t * 1000; };
    gauge.timer = 5;  // past the one period: the function sees its end time
    EXPECT_EQ(gauge.calculateValue(0.1f), 1050);
    gauge.reset = true;
    EXPECT_EQ(gauge.calculateValue(0.1f), 50);
    gauge.delay = 1;
    // Switched off again so that the 50 below comes from the delay; the timer is still past the
    // end.
    gauge.reset = false;
    EXPECT_EQ(gauge.calculateValue(0.1f), 50);  // waiting: the offset
}

TEST(Animator, HoverMovesTowardsItsEndWhileTheCursorIsOverTheParent) {
    Object parent("p", Rectangle(0, 0, 10, 10));
    Gauge gauge("g");
    gauge.parent = &parent;
    gauge.function = Animator::Hover;
    gauge.amplitude = 10;
    gauge.offset = 100;
    // The cursor position is shared state, so it is put back for the tests that follow.
    const vtypes::Vector2 saved = tarvoui::getCursorPosition();
    // Over the parent the value heads for offset + amplitude, elsewhere for offset - amplitude,
    // moving by 0.5 in a step of 0.5. 109.8 + 0.5 would pass 110 and is held there, and 90.2 - 0.5
    // is held at 90. A negative amplitude swaps the two ends.
    struct Case {
        vtypes::Vector2 cursor;
        float amplitude, value, expected;
    } const cases[] = {{{5, 5}, 10, 100, 100.5f},  {{5, 5}, 10, 109.8f, 110},   {{50, 5}, 10, 110, 109.5f},
                       {{50, 5}, 10, 90.2f, 90},   {{5, 5}, -10, 100, 99.5f},   {{50, 5}, -10, 100, 100.5f}};
    for (const Case& c : cases) {
        tarvoui::setCursorPosition(c.cursor);
        gauge.amplitude = c.amplitude;
        gauge.value = c.value;
        EXPECT_NEAR(gauge.calculateValue(0.5f), c.expected, 1e-4) << c.cursor.x << " " << c.amplitude << " " << c.value;
    }
    tarvoui::setCursorPosition(saved);
    gauge.parent = nullptr;
}

TEST(Animator, DiscreteStepsRoundTowardsMinusInfinity) {
    Gauge gauge("g");
    gauge.discreteStep = 10;
    gauge.amplitude = 0;
    // -2.5 tells rounding down from truncation: it must give -10, not 0. 60 is already a multiple
    // and stays.
    for (const auto& [offset, expected] : {std::pair{57.5f, 50.0f}, {-2.5f, -10.0f}, {60.0f, 60.0f}}) {
        gauge.offset = offset;
        EXPECT_EQ(gauge.calculateValue(0), expected) << offset;
    }
}

TEST(Animator, DelayEndsWithNotificationAndCarriesWhatWasLeft) {
    Gauge gauge("g");
    gauge.delay = 0.3f;
    // Uses up 0.2 of the 0.3, so the timer stays at zero and the gauge reports waiting, not
    // animated.
    gauge.update(0.2f);
    EXPECT_EQ(gauge.timer, 0);
    EXPECT_TRUE(gauge.notifications.empty());
    EXPECT_FALSE(gauge.isAnimated());
    EXPECT_TRUE(gauge.isWaitingAnimation());
    gauge.update(0.5f);
    EXPECT_EQ(gauge.notifications, std::vector<std::string>{"DelayExpired"});
    // What was left of the delay at the start of the update: 0.1, not 0.5 - 0.1.
    EXPECT_NEAR(gauge.timer, 0.1f, 1e-6);

    Gauge carry("c");
    carry.delay = 0.3f;
    // The delay passes within one update, so the full 0.3 it began with becomes the timer, not the
    // overshoot of 0.2.
    carry.update(0.5f);
    EXPECT_NEAR(carry.timer, 0.3f, 1e-6);

    // A disabled animator's clock stands still.
    carry.enabled = false;
    carry.update(1);
    EXPECT_NEAR(carry.timer, 0.3f, 1e-6);
    EXPECT_FALSE(carry.isAnimated());
}

TEST(Animator, InheritingAnimatorStartsFromTheValueAtTheEndOfItsDelay) {
    Gauge gauge("g");
    gauge.number = 40;
    ASSERT_TRUE(gauge.setProperty("target", "100"));
    gauge.delay = 1;
    // Changed during the delay, because the start must be read when the delay ends. The amplitude
    // is then 100 - 60 = 40; a start taken at setProperty would give offset 40 and amplitude 60.
    gauge.number = 60;
    gauge.update(1.5f);
    EXPECT_EQ(gauge.offset, 60);
    EXPECT_EQ(gauge.amplitude, 40);
}

TEST(Animator, Properties) {
    Gauge gauge("g");
    yktypes::testing::LogCapture log;
    EXPECT_TRUE(gauge.setProperty("func", "triangle"));
    EXPECT_EQ(gauge.getProperty("function"), "triangle");
    // Peak to peak is twice the amplitude, so 10 is stored as 5.
    EXPECT_TRUE(gauge.setProperty("peak_to_peak", "10"));
    EXPECT_EQ(gauge.getProperty("amplitude"), "5.000000");
    EXPECT_EQ(gauge.getProperty("peak_to_peak"), "10.000000");
    // Time is the inverse of speed: 4 gives 1 / 4 = 0.25. Zero has no inverse, so it is logged and
    // leaves the speed as it was, yet setProperty still returns true.
    EXPECT_TRUE(gauge.setProperty("time", "4"));
    EXPECT_EQ(gauge.speed, 0.25f);
    EXPECT_TRUE(gauge.setProperty("time", "0"));
    EXPECT_EQ(gauge.speed, 0.25f);
    EXPECT_TRUE(log.hasLine("WARNING: Cannot set \"time\" to 0 or less.") ||
                log.contains("Cannot set \"time\" to 0 or less."));
    EXPECT_FALSE(gauge.setProperty("function", "cubic"));
    EXPECT_EQ(gauge.getProperty("function"), "triangle");
    EXPECT_TRUE(log.contains("'function=' does not support value 'cubic'."));
    EXPECT_TRUE(gauge.setProperty("function", "hover"));
    EXPECT_TRUE(log.contains("'hover' is deprecated. Use events instead."));
    EXPECT_TRUE(gauge.isAnimated());
    EXPECT_TRUE(gauge.setProperty("discrete_step", "3"));
    EXPECT_EQ(gauge.getProperty("discrete_step"), "3");
    // A target turns on both flags, since the amplitude is then worked out from an inherited
    // start.
    EXPECT_TRUE(gauge.setProperty("target", "9"));
    EXPECT_TRUE(gauge.useTarget && gauge.inheritValue);
    EXPECT_EQ(gauge.getProperty("inherit_value"), "1");
    // "time" can be set but reads back empty, although it is listed among the descriptions.
    EXPECT_EQ(gauge.getProperty("time"), "");
    EXPECT_EQ(gauge.getPropertyDescriptions().back().name, "time");
    EXPECT_EQ(gauge.getPropertyDescriptions().size(), 5u + 15u);
}

// ------------------------------------------------------------------------------ simple animators

TEST(Animators, MoverRunsOnePeriodAndHoldsOrResets) {
    // The move covers 50 in one second: 125 after 0.5 and 150 at 1. The third update goes past the
    // end, where the mover either holds 150 or returns to 100.
    for (bool reset : {false, true}) {
        Object object("o", Rectangle(100, 0, 10, 10));
        A::MoverX mover("m");
        mover.amplitude = 50;
        mover.reset = reset;
        object.attachChild(&mover);
        object.update(0.5f);
        EXPECT_FLOAT_EQ(object.getX(), 125);
        object.update(0.5f);
        EXPECT_FLOAT_EQ(object.getX(), 150);
        object.update(0.5f);
        EXPECT_FLOAT_EQ(object.getX(), reset ? 100 : 150);
        // Moved away by hand, so that a further write by the finished mover would show.
        object.setX(0);
        object.update(0.5f);  // finished: writes nothing more
        EXPECT_FLOAT_EQ(object.getX(), 0);
        EXPECT_FALSE(object.isAnimated());
        // Setting the timer back restarts it.
        mover.setProperty("timer", "0");
        EXPECT_TRUE(object.isAnimated());
        object.detachChild(&mover);
    }
}

TEST(Animators, TargetAndTimeSetBeforeAttaching) {
    Object object("o", Rectangle(100, 0, 10, 10));
    A::MoverX mover("m");
    // The object's position is not known to the mover yet. Once attached it starts from 100, so
    // the way is 200 long and half done after 1 of the 2 seconds.
    mover.setProperty("target", "300");
    mover.setProperty("time", "2");
    object.attachChild(&mover);
    object.update(1);
    EXPECT_FLOAT_EQ(object.getX(), 200);
    object.update(1);
    EXPECT_FLOAT_EQ(object.getX(), 300);
    object.detachChild(&mover);
}

TEST(Animators, ChannelsClampAndOthersDriveTheirValue) {
    Object object("o", Rectangle(0, 0, 10, 10));
    A::AlphaChanger alpha("a");
    object.attachChild(&alpha);
    // With amplitude 0 the offset itself is written: 300 is held at 255, -5 at 0, and 100.9 loses
    // its fraction.
    for (const auto& [offset, expected] : {std::pair{300.0f, 255}, {-5.0f, 0}, {100.9f, 100}}) {
        alpha.offset = offset;
        alpha.amplitude = 0;
        alpha.timer = 0;
        object.update(0.1f);
        EXPECT_EQ(object.getColor().a, expected) << offset;
    }
    object.detachChild(&alpha);

    Object parent("p", Rectangle(0, 0, 100, 100));
    Object child("c", Rectangle(0, 0, 10, 10));
    // Anchored to the right alone, the child keeps its distance from that edge, so 50 more width
    // moves it by 50.
    child.anchorLeft = false;
    child.anchorRight = true;
    parent.attachChild(&child);
    A::ResizerX resizer("r");
    A::Rotator rotator("t");
    A::ScalerY scaler("s");
    for (Animator* animator : std::initializer_list<Animator*>{&resizer, &rotator, &scaler}) {
        parent.attachChild(animator);
        animator->amplitude = 50;
    }
    // One second is a full linear period, so 50 is added to the starting values: width 100, angle
    // 0 and scale 1.
    parent.update(1);
    EXPECT_FLOAT_EQ(parent.getWidth(), 150);
    EXPECT_FLOAT_EQ(child.getX(), 50);  // the resize reaches the anchored children
    EXPECT_FLOAT_EQ(parent.getAngle(), 50);
    EXPECT_FLOAT_EQ(parent.getScale().y, 51);
    for (Animator* animator : std::initializer_list<Animator*>{&resizer, &rotator, &scaler})
        parent.detachChild(animator);
    parent.detachChild(&child);
}

// Gives the tests a dataset "anim" with the images walk1 to walk10. They share one rectangle of
// one texture, as the tests tell them apart by name.
class FrameAnimationTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dataset = new drawtesting::ImageDataset("anim");
        for (int i = 1; i <= 10; ++i)
            dataset->add("walk" + std::to_string(i), Rectangle(0, 0, 8, 8), texture.get());
    }
    std::unique_ptr<tarvoui::Texture> texture = drawtesting::makeTexture(renderSystem, 64, 64);
    drawtesting::ImageDataset* dataset = nullptr;
};

TEST_F(FrameAnimationTest, PlaysTenFramesOnceAndKeepsTheLast) {
    tarvoui::ImageBox box("box", Rectangle(0, 0, 8, 8));
    // Set before the animator is attached, because attaching already shows the first frame by its
    // name.
    box.dataset = dataset;
    std::unique_ptr<Animator> animator(tarvoui::createAnimator("FrameAnimation", "walk"));
    ASSERT_NE(animator, nullptr);
    for (const auto& [key, value] : {std::pair{"base_name", "walk"}, {"first_frame", "1"}, {"frame_count", "10"},
                                     {"function", "linear"}, {"amplitude", "10"}, {"speed", "1"}, {"periods", "1"}})
        ASSERT_TRUE(animator->setProperty(key, value)) << key;
    box.attachChild(animator.get());
    EXPECT_EQ(box.getImageName(), "anim.walk1");  // at once
    // The frame is 1 plus the whole part of 10 * time. The times add up to 0.05, 0.15, 0.65, 0.95,
    // 1.0 and 2.0, the first four falling in the middle of a frame, away from rounding trouble. At
    // 1.0 the sum would give frame 11, so the last frame is held.
    const std::pair<float, const char*> steps[] = {{0.05f, "anim.walk1"}, {0.1f, "anim.walk2"},
                                                   {0.5f, "anim.walk7"},  {0.3f, "anim.walk10"},
                                                   {0.05f, "anim.walk10"}, {1, "anim.walk10"}};
    for (const auto& [dt, name] : steps) {
        box.update(dt);
        EXPECT_EQ(box.getImageName(), name);
    }
    EXPECT_FALSE(animator->isAnimated());
    box.detachChild(animator.get());

    // Without a base name there is nothing to play, and a frame count alone does not change that.
    A::FrameAnimation empty("empty");
    EXPECT_FALSE(empty.isAnimated());
    empty.frameCount = 3;
    EXPECT_FALSE(empty.isAnimated());
    yktypes::testing::LogCapture log;
    EXPECT_TRUE(empty.setProperty("inherit_value", "1"));
    EXPECT_FALSE(empty.inheritValue);
    EXPECT_TRUE(log.contains("Animators::FrameAnimation does not support 'inherit_value'!"));
}

TEST_F(FrameAnimationTest, FrameNumbersAtTheEndOfTheIntRangeDoNotOverflow) {
    // 2147483647 is the largest 32-bit int, so the number of the second frame no longer fits one
    // and needs a wider type. 2 * 0.6 = 1.2 selects that second frame.
    dataset->add("walk2147483647", Rectangle(0, 0, 8, 8), texture.get());
    dataset->add("walk2147483648", Rectangle(0, 0, 8, 8), texture.get());
    tarvoui::ImageBox box("box", Rectangle(0, 0, 8, 8));
    box.dataset = dataset;
    A::FrameAnimation frames("f");
    for (const auto& [key, value] : {std::pair{"base_name", "walk"}, {"first_frame", "2147483647"},
                                     {"frame_count", "2"}, {"amplitude", "2"}, {"speed", "1"}, {"periods", "1"}})
        ASSERT_TRUE(frames.setProperty(key, value)) << key;
    box.attachChild(&frames);
    EXPECT_EQ(box.getImageName(), "anim.walk2147483647");
    box.update(0.6f);
    EXPECT_EQ(box.getImageName(), "anim.walk2147483648");
    box.detachChild(&frames);

    // A frame count that leaves no last frame, and a value far beyond any frame.
    tarvoui::ImageBox other("other", Rectangle(0, 0, 8, 8));
    other.dataset = dataset;
    A::FrameAnimation wild("w");
    // With the smallest int as both start and count, their sum leaves the int range, and 1e30 *
    // 0.5 is far beyond what an integer type can hold.
    for (const auto& [key, value] : {std::pair{"base_name", "walk"}, {"first_frame", "-2147483648"},
                                     {"frame_count", "-2147483648"}, {"amplitude", "1e30"}, {"speed", "1"},
                                     {"periods", "-1"}})
        ASSERT_TRUE(wild.setProperty(key, value)) << key;
    other.attachChild(&wild);
    other.update(0.5f);
    EXPECT_EQ(other.getImageName(), "");  // no such frame: the box keeps what it had
    other.detachChild(&wild);
}

TEST_F(FrameAnimationTest, WrongParentsAreReported) {
    yktypes::testing::LogCapture log;
    Object plain("plain", Rectangle(0, 0, 8, 8));
    A::FrameAnimation frames("f");
    frames.baseName = "walk";
    frames.frameCount = 10;
    plain.attachChild(&frames);
    EXPECT_TRUE(log.contains("Animators::FrameAnimation: parent object not a subclass of Objects::ImageBox!"));
    plain.detachChild(&frames);

    A::TiledScrollerX scroller("s");
    plain.attachChild(&scroller);
    EXPECT_TRUE(log.contains("Animators::TiledScrollerX: parent object 'plain' not a subclass of Objects::ImageBox!"));
    plain.detachChild(&scroller);

    tarvoui::ImageBox box("box", Rectangle(0, 0, 8, 8));
    box.dataset = dataset;
    // walk1 is a plain image: this time the parent's class is right, but the image it shows is not
    // a tiled one.
    box.setImageByName("walk1");
    A::TiledScrollerY vertical("v");
    box.attachChild(&vertical);
    EXPECT_TRUE(log.contains("Animators::TiledScrollerY: Image 'walk1' in ImageBox 'box' not a subclass of TiledImage!"));
    box.detachChild(&vertical);
}

TEST_F(FrameAnimationTest, TiledScrollerMovesTheGridWhichWrapsEveryTile) {
    // Four tiles side by side in a box 100 wide are 25 wide on screen, which is the distance after
    // which the picture repeats.
    tarvoui::TiledImage tiled(texture.get(), "tiles", Rectangle(0, 0, 64, 64), 4, 1);
    tarvoui::ImageBox box("box", Rectangle(0, 0, 100, 25));
    box.setImage(&tiled);
    A::TiledScrollerX scroller("s");
    // Endless, since the test runs to 2.5 seconds and a single period would stop at 1.
    scroller.periods = -1;
    scroller.amplitude = 10;
    box.attachChild(&scroller);
    // Clears the recording first, so the result holds just the quads of this draw.
    auto drawnRects = [&] {
        renderSystem.calls.clear();
        box.draw();
        std::vector<Rectangle> rects;
        for (const recording::Call& call : renderSystem.texturedDraws())
            rects.push_back(drawtesting::quadRect(call));
        return rects;
    };
    const std::vector<Rectangle> atRest = drawnRects();
    box.update(1);
    EXPECT_EQ(tiled.getScroll().x, 10);
    const std::vector<Rectangle> shifted = drawnRects();
    ASSERT_NE(shifted.size(), 0u);
    // The quads' origin is the middle of the box, so its top left corner is at -50, -12.5. A
    // scroll of 10 opens a strip 10 wide at the left, which the tile that wrapped round fills.
    drawtesting::expectRect(shifted[0], Rectangle(-50, -12.5f, 10, 25));
    box.update(1.5f);  // scroll 25: one whole tile, the same picture as at rest
    EXPECT_EQ(tiled.getScroll().x, 25);
    const std::vector<Rectangle> wrapped = drawnRects();
    ASSERT_EQ(wrapped.size(), atRest.size());
    for (size_t i = 0; i < wrapped.size(); ++i)
        drawtesting::expectRect(wrapped[i], atRest[i]);
    box.detachChild(&scroller);
}

// ---------------------------------------------------------------------------- dynamic animators

TEST(DynamicAnimators, ImmediateFormReplacesAndQueuedFormWaits) {
    Object object("o", Rectangle(0, 0, 10, 10));
    // The second argument is a speed: 2 takes half a second, so 0.25 brings x to 50.
    object.moveX(100, 2);
    object.update(0.25f);
    object.moveX(100, 2);  // starts again from 50
    // The first animator was replaced, not joined. The remaining way again takes half a second, so
    // the next update gives 50 + 50 / 2 = 75.
    ASSERT_EQ(object.getDynamicAnimators().size(), 1u);
    object.update(0.25f);
    EXPECT_FLOAT_EQ(object.getX(), 75);
    object.update(0.25f);
    EXPECT_FLOAT_EQ(object.getX(), 100);

    Object queued("q", Rectangle(0, 0, 10, 10));
    queued.moveXQueue(100, 1, 0);
    Animator* second = queued.moveXQueue(200, 1, 1);
    // The second animator waits out 0.75 of its delay of 1 while the first, which the queued call
    // left in place, moves x to 75.
    for (int i = 0; i < 3; ++i)
        queued.update(0.25f);
    EXPECT_FLOAT_EQ(queued.getX(), 75);
    // The first reaches 100 as the second's delay runs out; the second starts from there, its timer
    // advanced by the delay that was left at the start of the update.
    queued.update(0.25f);
    EXPECT_FLOAT_EQ(second->offset, 100);
    EXPECT_FLOAT_EQ(second->amplitude, 100);
    EXPECT_FLOAT_EQ(queued.getX(), 125);
    queued.update(0.5f);
    EXPECT_FLOAT_EQ(queued.getX(), 175);
    queued.update(0.25f);
    EXPECT_FLOAT_EQ(queued.getX(), 200);
    // Reaching 200 does not remove the animator; the update after that does.
    queued.update(0.25f);
    EXPECT_TRUE(queued.getDynamicAnimators().empty());
}

TEST(DynamicAnimators, FadeEndsAndIsGone) {
    Object object("o", Rectangle(0, 0, 10, 10));
    // Speed 4 ends the fade after 0.25. The finished animator stays listed until the next update,
    // however short.
    object.fadeAlpha(0, 4);
    object.update(0.25f);
    EXPECT_EQ(object.getColor().a, 0);
    EXPECT_EQ(object.getDynamicAnimators().size(), 1u);
    object.update(0.01f);
    EXPECT_TRUE(object.getDynamicAnimators().empty());
}

TEST(DynamicAnimators, StopRemovesOnlyItsClasses) {
    Object object("o", Rectangle(0, 0, 10, 10));
    object.fadeRed(0, 1);
    object.fadeGreen(0, 1);
    object.fadeBlue(0, 1);
    object.fadeAlphaQueue(0, 1, 2);
    // Adds two animators, one per axis, as scale does: 4 fades, 2 moves, 1 rotation, 2 scales and
    // 1 resize make 10.
    object.move(5, 5, 1);
    object.rotate(90, 1);
    object.scale(2, 2, 1);
    object.resizeX(20, 1);
    EXPECT_EQ(object.getDynamicAnimators().size(), 10u);
    // Alpha belongs to the colour group, and a fade still waiting goes too: 10 - 4 = 6.
    object.stopFadeColor();
    EXPECT_EQ(object.getDynamicAnimators().size(), 6u);
    object.stopScale();
    object.stopResize();
    EXPECT_EQ(object.getDynamicAnimators().size(), 3u);
    object.stopMove();
    ASSERT_EQ(object.getDynamicAnimators().size(), 1u);
    EXPECT_EQ(object.getDynamicAnimators()[0]->getClassName(), "Rotator");
    // Not children, not attached, but they count as the object's animation.
    EXPECT_TRUE(object.childAnimators.empty());
    EXPECT_TRUE(object.isAnimated());
}

TEST(DynamicAnimators, NamesCountUpAndANegativeDelayStartsAtOnce) {
    Object a("a", Rectangle(0, 0, 10, 10)), b("b", Rectangle(0, 0, 10, 10));
    const std::string first = a.rotate(90, 1)->getName();
    const std::string second = b.rotate(90, 1)->getName();
    // The prefix is 17 characters long, so substr(17) below leaves the number.
    ASSERT_EQ(first.rfind("dynamic_animator_", 0), 0u);
    // The counter is shared between objects. Just the difference is checked, as earlier tests may
    // have used up numbers.
    EXPECT_EQ(std::stoi(second.substr(17)), std::stoi(first.substr(17)) + 1);

    Object late("late", Rectangle(40, 0, 10, 10));
    // A delay of -1 counts as none and adds nothing to the clock: half of the way from 40 to 140
    // is 90.
    late.moveXQueue(140, 1, -1);
    late.update(0.5f);
    EXPECT_FLOAT_EQ(late.getX(), 90);
}

TEST(DynamicAnimators, SineSlideDeceleratesIntoPlace) {
    Object object("o", Rectangle(0, 50, 10, 10));
    // Starts at 50 and swings by -50 along a quarter of a sine wave, which takes half a second
    // here. Halfway, the phase is 45 degrees and y is about 50 - 35.4 = 14.6. At the end the wave
    // is at its crest, where the curve is flat, so the object slows down as it reaches 0.
    Animator* sine = object.moveYSine(50, -50, 2, 0, 0.25f);
    EXPECT_EQ(sine->function, Animator::Sine);
    object.update(0.25f);
    EXPECT_NEAR(object.getY(), 50 - 50 * std::sin(3.14159265 / 4), 1e-3);
    object.update(0.25f);
    EXPECT_NEAR(object.getY(), 0, 1e-3);
    object.update(0.01f);
    EXPECT_TRUE(object.getDynamicAnimators().empty());
}

}  // namespace
