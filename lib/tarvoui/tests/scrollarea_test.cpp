// The scroll area: clamped offsets, the drag threshold and the cancel it sends to the children, the
// coasting after a release, the wheel through the container's bars.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scrollviewtesting.h"
#include "tarvoui/imagebutton.h"
#include "tarvoui/scrollbar.h"

namespace {

using tarvoui::ImageButton;
using tarvoui::ScrollBarH;
using tarvoui::ScrollBarV;
using tarvoui::testing::recordTo;
using vtypes::Rectangle;
using vtypes::Vector2;

class ScrollAreaTest : public scrolltesting::ScrollViewTest {};

TEST_F(ScrollAreaTest, OffsetStaysWithinWhatTheContainerHides) {
    EXPECT_EQ(area->getClassName(), "ScrollArea");
    EXPECT_TRUE(area->clip);
    EXPECT_EQ(container->scrollArea, area.get());

    area->setScrollOffset(Vector2(-50, 2000));
    EXPECT_EQ(area->getScrollOffset(), Vector2(0, 800));
    // As wide as its container: it never moves sideways.
    area->setScrollOffset(Vector2(30, 400));
    EXPECT_EQ(area->getScrollOffset(), Vector2(0, 400));
    area->setScrollOffset(Vector2(0, 10.5f));
    area->snapScrollOffset();
    EXPECT_EQ(offsetY(), 11);

    // A resize clamps at once.
    area->setScrollOffset(Vector2(0, 700));
    area->setHeight(500);
    EXPECT_EQ(offsetY(), 300);
    area->setHeight(150);
    EXPECT_EQ(offsetY(), 0);
    area->setScrollOffset(Vector2(0, 20));
    EXPECT_EQ(offsetY(), 0);

    container->detachChild(area.get());
    EXPECT_EQ(container->scrollArea, nullptr);
}

TEST_F(ScrollAreaTest, PropertiesReadAndWriteAsText) {
    EXPECT_EQ(area->getProperty("inertia"), "2000.000000");
    EXPECT_EQ(area->getProperty("drag_threshold"), "16.000000");
    EXPECT_TRUE(area->setProperty("allow_drag", "true"));
    EXPECT_TRUE(area->setProperty("drag_max_speed", "abc"));
    EXPECT_TRUE(area->setProperty("swap_scroll_wheels", "1"));
    EXPECT_EQ(area->getProperty("allow_drag"), "1");
    EXPECT_EQ(area->dragMaxSpeed, 0);
    EXPECT_EQ(area->getProperty("swap_scroll_wheels"), "1");
    EXPECT_EQ(area->getProperty("clip"), "1");
    EXPECT_EQ(area->getPropertyDescriptions().back().name, "swap_scroll_wheels");
}

// A child button of a draggable area: a press and a release that stay within the threshold click it;
// moving the threshold or more cancels its press and scrolls instead.
TEST_F(ScrollAreaTest, DragThresholdDecidesBetweenClickAndScroll) {
    struct Case {
        float move;
        bool clicks;
    };
    for (const Case& c : {Case{15, true}, Case{16, false}}) {
        SCOPED_TRACE(c.move);
        area->setScrollOffset(Vector2(0, 100));
        area->allowDrag = true;
        ImageButton button("button", Rectangle(10, 110, 100, 50));
        area->attachChild(&button);
        button.dataset = dataset;
        std::vector<std::string> events;
        for (const char* name : {"MouseDown", "Click"})
            button.registerEvent(name, recordTo(events, name));

        frame(0.02f, 150, 130);  // over the button: area y -100, button at 110 in the area
        EXPECT_TRUE(root->onMouseDown(1));
        EXPECT_TRUE(area->isPushed());
        EXPECT_TRUE(button.isPushed());
        frame(0.02f, 150, 130 - c.move);
        EXPECT_EQ(area->isDragging(), !c.clicks);
        EXPECT_EQ(button.isPushed(), c.clicks);
        frame(0.02f);
        root->onMouseUp(1);
        frame(0.02f);
        EXPECT_EQ(events, c.clicks ? (std::vector<std::string>{"MouseDown", "Click"})
                                   : std::vector<std::string>{"MouseDown"});
        EXPECT_EQ(offsetY(), c.clicks ? 100 : 100 + c.move);
        EXPECT_FALSE(area->isPushed());
        area->detachChild(&button);
        area->inertiaSpeed = Vector2(0, 0);
    }
}

// Dragged at 1000 units per second and released, the area coasts with the default deceleration of
// 2000 units/s² for 0.5 s and 250 units, whatever the frame rate.
TEST_F(ScrollAreaTest, ReleaseAtAThousandUnitsPerSecondCoastsTwoHundredFiftyUnits) {
    for (float dt : {0.1f, 0.02f, 1.0f / 60}) {
        SCOPED_TRACE(dt);
        area->allowDrag = true;
        area->setScrollOffset(Vector2(0, 600));
        frame(0.02f, 150, 150);
        root->onMouseDown(1);
        frame(0.02f, 150, 170);  // past the threshold: the drag starts here
        frame(0.02f, 150, 190);  // 20 units in 20 ms, content moving down
        EXPECT_NEAR(area->inertiaSpeed.y, 1000, 0.1);
        EXPECT_EQ(offsetY(), 560);
        root->onMouseUp(1);
        EXPECT_TRUE(area->isScrolling());
        frame(dt);
        EXPECT_LT(offsetY(), 560);
        for (int i = 0; i < 100; ++i)
            frame(dt);
        EXPECT_FALSE(area->isScrolling());
        EXPECT_EQ(offsetY(), 310);
    }
}

// Frames of any length, steady or not, move the coasting area along the same curve to the same end: at
// a high frame rate or in very short frames the area moves less than a unit in some frames, and it
// still coasts on to its stop time.
TEST_F(ScrollAreaTest, CoastingEndsWhereItsSpeedTakesItWhateverTheFrameTimes) {
    struct Case {
        const char* name;
        std::vector<float> cycle;  // frame times, repeated
    };
    const Case cases[] = {
        {"60 Hz", {1.0f / 60}},
        {"144 Hz", {1.0f / 144}},
        {"240 Hz", {1.0f / 240}},
        {"1 ms", {0.001f}},
        {"0.1 ms", {0.0001f}},
        {"30 Hz", {0.033f}},
        {"jittered", {0.0167f, 0.0042f, 0.0291f, 0.0113f, 0.0008f, 0.0201f, 0.0155f}},
        {"a long frame", {1.0f / 60, 1.0f / 60, 1.0f / 60, 0.15f, 1.0f / 60, 1.0f / 60}},
    };
    for (const Case& c : cases) {
        for (float speed : {1000.0f, -1000.0f}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", speed " << speed);
            area->setScrollOffset(Vector2(0, 400));
            area->scrollStart = area->getScrollOffset();
            area->inertiaTimer = Vector2(0, 0);
            area->inertiaSpeed = Vector2(0, speed);  // 250 units at 2000 units/s²
            std::vector<float> offsets;
            for (size_t i = 0; i < 20000 && area->isScrolling(); ++i) {
                frame(c.cycle[i % c.cycle.size()]);
                offsets.push_back(offsetY());
            }
            EXPECT_FALSE(area->isScrolling());
            EXPECT_EQ(offsetY(), speed > 0 ? 150 : 650);
            // In whole units, never turning back.
            for (size_t i = 0; i < offsets.size(); ++i) {
                ASSERT_EQ(offsets[i], std::floor(offsets[i])) << "frame " << i;
                ASSERT_TRUE(speed > 0 ? offsets[i] <= (i ? offsets[i - 1] : 400) : offsets[i] >= (i ? offsets[i - 1] : 400))
                    << "frame " << i;
            }
        }
    }
}

TEST_F(ScrollAreaTest, CoastingStopsAtTheEdgeAndWithoutInertia) {
    area->setScrollOffset(Vector2(0, 100));
    area->scrollStart = area->getScrollOffset();
    area->inertiaSpeed = Vector2(0, 1000);  // would travel 250 units
    for (int i = 0; i < 20; ++i)
        frame(0.05f);
    EXPECT_EQ(offsetY(), 0);
    EXPECT_EQ(area->inertiaSpeed, Vector2(0, 0));

    area->setProperty("inertia", "0");
    area->setScrollOffset(Vector2(0, 100));
    area->inertiaSpeed = Vector2(0, 1000);
    frame(0.05f);
    EXPECT_EQ(offsetY(), 100);
}

TEST_F(ScrollAreaTest, APressDuringCoastingDragsAtOnce) {
    area->allowDrag = true;
    area->setScrollOffset(Vector2(0, 400));
    area->scrollStart = area->getScrollOffset();
    area->inertiaSpeed = Vector2(0, -1000);
    frame(0.05f, 150, 150);
    const float coasted = offsetY();
    EXPECT_GT(coasted, 400);
    root->onMouseDown(1);
    frame(0.05f);  // the cursor did not move
    EXPECT_TRUE(area->isDragging());
    EXPECT_EQ(offsetY(), coasted);
    EXPECT_EQ(area->inertiaSpeed, Vector2(0, 0));
}

TEST_F(ScrollAreaTest, DragSpeedIsCapped) {
    area->allowDrag = true;
    area->dragMaxSpeed = 500;
    area->setScrollOffset(Vector2(0, 400));
    frame(0.1f, 150, 150);
    root->onMouseDown(1);
    frame(0.1f, 150, 170);
    frame(0.1f, 150, 270);
    EXPECT_NEAR(area->inertiaSpeed.y, 500, 0.01);
}

// dt is 0 while the window is unfocused and in zero-time updates: the drag speed keeps its last
// value, a coasting motion neither moves nor stops, and nothing becomes infinite or NaN.
TEST_F(ScrollAreaTest, ZeroTimeFramesLeaveTheSpeedAlone) {
    area->allowDrag = true;
    area->setScrollOffset(Vector2(0, 400));
    frame(0.1f, 150, 150);
    root->onMouseDown(1);
    frame(0.1f, 150, 170);
    frame(0.1f, 150, 200);
    EXPECT_NEAR(area->inertiaSpeed.y, 300, 0.01);
    frame(0, 150, 230);
    EXPECT_NEAR(area->inertiaSpeed.y, 300, 0.01);
    EXPECT_EQ(offsetY(), 400 - 80);
    frame(-0.1f, 150, 240);
    EXPECT_NEAR(area->inertiaSpeed.y, 300, 0.01);
    EXPECT_EQ(offsetY(), 400 - 90);
    root->onMouseUp(1);
    frame(0);
    frame(0);
    EXPECT_NEAR(area->inertiaSpeed.y, 300, 0.01);
    EXPECT_EQ(offsetY(), 310);
    settle();
    // 300 units/s at 2000 units/s² coast 22.5 units.
    EXPECT_NEAR(offsetY(), 310 - 22.5, 0.51);
    EXPECT_EQ(area->inertiaSpeed, Vector2(0, 0));
}

TEST_F(ScrollAreaTest, WheelScrollsThroughTheBars) {
    ScrollBarV vbar("vbar", Rectangle(190, 0, 10, 200));
    ScrollBarH hbar("hbar", Rectangle(0, 190, 200, 10));
    area->inertia = 0;
    area->setWidth(400);
    tarvoui::setCursorPosition(Vector2(150, 150));
    EXPECT_FALSE(root->onMouseScroll(0, 1));  // no bars yet

    container->attachChild(&vbar);
    EXPECT_TRUE(root->onMouseScroll(0, 1));
    EXPECT_EQ(area->getScrollOffset(), Vector2(0, 32));
    EXPECT_TRUE(root->onMouseScroll(0, -0.5f));
    EXPECT_EQ(area->getScrollOffset(), Vector2(0, 16));

    container->attachChild(&hbar);
    area->swapScrollWheels = true;
    EXPECT_TRUE(root->onMouseScroll(0, 2));
    EXPECT_EQ(area->getScrollOffset(), Vector2(64, 16));

    tarvoui::setCursorPosition(Vector2(350, 150));  // outside the container
    EXPECT_FALSE(root->onMouseScroll(0, 2));
    EXPECT_EQ(area->getScrollOffset(), Vector2(64, 16));
    container->detachChild(&hbar);
    container->detachChild(&vbar);
    EXPECT_EQ(container->scrollBarV, nullptr);
}

}  // namespace
