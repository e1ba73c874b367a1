// Scroll bars: the plain bar's slider and fade, paging, stepping and the grid snap, the skinned
// buttons made from a skin atlas, custom buttons, and dragging the slider.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scrollviewtesting.h"
#include "tarvoui/exceptions.h"
#include "tarvoui/image.h"
#include "tarvoui/scrollbar.h"
#include "yktypes/testing/logcapture.h"

namespace {

using tarvoui::ScrollBar;
using tarvoui::ScrollBarButton;
using tarvoui::ScrollBarH;
using tarvoui::ScrollBarV;
using vtypes::Rectangle;
using vtypes::Vector2;

// The skin "sb": the ten parts of each orientation in one atlas. Vertical parts are 10 wide, the
// background 50 and the slider 20 high, the arrows 10; the horizontal parts are the same turned.
class ScrollBarTest : public scrolltesting::ScrollViewTest {
protected:
    void SetUp() override {
        ScrollViewTest::SetUp();
        const char* vertical[] = {"v_slider_normal", "v_slider_hover", "v_slider_pushed", "down_normal", "down_hover",
                                  "down_pushed",     "up_normal",      "up_hover",        "up_pushed"};
        const char* horizontal[] = {"h_slider_normal", "h_slider_hover", "h_slider_pushed",
                                    "right_normal",    "right_hover",    "right_pushed",
                                    "left_normal",     "left_hover",     "left_pushed"};
        dataset->add("sb/v_background", Rectangle(0, 0, 10, 50), atlas.get());
        dataset->add("sb/h_background", Rectangle(0, 50, 50, 10), atlas.get());
        for (int i = 0; i < 9; ++i) {
            const float size = i < 3 ? 20 : 10;
            dataset->add(ystr("sb/") + vertical[i], Rectangle(10 + 5 * i, 0, 10, size), atlas.get());
            dataset->add(ystr("sb/") + horizontal[i], Rectangle(0, 60 + 5 * i, size, 10), atlas.get());
        }
        bar = std::make_unique<ScrollBarV>("bar", Rectangle(190, 0, 10, 200));
        bar->dataset = dataset;
        container->attachChild(bar.get());
    }
    void TearDown() override {
        container->detachChild(bar.get());
        bar.reset();
        ScrollViewTest::TearDown();
    }

    void skin() { ASSERT_TRUE(bar->setProperty("skin", "sb")); }
    ScrollBarButton* skinned(ScrollBarButton::Role role) { return bar->getSkinnedButton(role); }
    // A click at (x, y) of the window: press, release, and the frame that runs the queued actions.
    void click(float x, float y) {
        frame(0, x, y);
        root->onMouseDown(1);
        root->onMouseUp(1);
        frame(0);
    }
    std::vector<recording::Call> drawBar() {
        renderSystem.calls.clear();
        bar->drawContent();
        std::vector<recording::Call> fills;
        for (const recording::Call& call : renderSystem.calls)
            if (call.name == "renderPlainTinted")
                fills.push_back(call);
        return fills;
    }
    static Rectangle fillRect(const recording::Call& call) {
        const auto& v = call.plain;
        return Rectangle(v[0].x, v[0].y, v[3].x - v[0].x, v[3].y - v[0].y);
    }

    std::unique_ptr<tarvoui::Texture> atlas = drawtesting::makeTexture(renderSystem, 64, 128);
    std::unique_ptr<ScrollBarV> bar;
};

TEST_F(ScrollBarTest, BarsLinkIntoTheirContainerOnly) {
    EXPECT_EQ(container->scrollBarV, bar.get());
    ScrollBarH hbar("hbar", Rectangle(0, 190, 200, 10));
    container->attachChild(&hbar);
    EXPECT_EQ(container->scrollBarH, &hbar);
    EXPECT_EQ(hbar.getScrollArea(), area.get());
    container->detachChild(&hbar);
    EXPECT_EQ(container->scrollBarH, nullptr);

    yktypes::testing::LogCapture log("tarvoui");
    root->attachChild(&hbar);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"WARNING: ScrollBar 'hbar' not attached to object of class Container!"});
    EXPECT_EQ(hbar.calcScrollJump(0, 5, 200, 10), 0);
    EXPECT_TRUE(hbar.isScrollable());
    hbar.addScrollValue(50);
    EXPECT_EQ(area->getScrollOffset(), Vector2(0, 0));
    root->detachChild(&hbar);
}

TEST_F(ScrollBarTest, PlainSliderFollowsTheOffsetAndKeepsEightUnits) {
    area->setScrollOffset(Vector2(0, 400));
    bar->useFading = false;
    std::vector<recording::Call> fills = drawBar();
    ASSERT_EQ(fills.size(), 1u);
    // The draw space starts at minus the centre (5, 100); a fifth of the content shows, 400 units down.
    drawtesting::expectRect(fillRect(fills[0]), Rectangle(-5, -100 + 80, 10, 40));

    area->setHeight(100000);
    drawtesting::expectRect(bar->getBarDrawRect(), Rectangle(-5, -100, 10, 8));
    // Content that fits shows no bar while "height_hide" is set; without it the whole bar.
    area->setHeight(150);
    EXPECT_TRUE(drawBar().empty());
    bar->setProperty("height_hide", "0");
    fills = drawBar();
    ASSERT_EQ(fills.size(), 1u);
    drawtesting::expectRect(fillRect(fills[0]), Rectangle(-5, -100, 10, 200));
}

// The plain bar shows while the area moves, stays 0.75 s after it stops, and fades out over the last
// 0.25 s.
TEST_F(ScrollBarTest, PlainBarFadesOutAfterTheAreaStops) {
    bar->setAlpha(200);
    EXPECT_TRUE(drawBar().empty());  // nothing has moved yet
    area->inertiaSpeed = Vector2(0, -1);
    ASSERT_EQ(drawBar().size(), 1u);
    EXPECT_EQ(bar->fadeTimer, 1);
    area->inertiaSpeed = Vector2(0, 0);
    struct Step {
        float dt;
        int alpha;  // -1: not drawn
    };
    for (const Step& step : {Step{0.5f, 200}, Step{0.25f, 200}, Step{0.125f, 100}, Step{0.0625f, 50}, Step{0.0625f, -1}}) {
        bar->update(step.dt);
        std::vector<recording::Call> fills = drawBar();
        SCOPED_TRACE(bar->fadeTimer);
        if (step.alpha < 0) {
            EXPECT_TRUE(fills.empty());
        } else {
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(fills[0].color.a, step.alpha);
        }
    }
}

// The arrow buttons step by the grid size or 32 units, whichever is more; the bar's grid then rounds
// the travel to whole grid steps, or to one grid line for a container no taller than a step.
TEST_F(ScrollBarTest, StepsSnapToTheGrid) {
    skin();
    struct Case {
        float grid;
        float start;
        bool forward;
        float expected;
    };
    const Case cases[] = {
        {0, 0, true, 32},      {50, 0, true, 50},    {10, 0, true, 30},      {100, 45, true, 100},
        {0, 100, false, 68},   {10, 100, false, 70}, {300, 0, true, 300},    {300, 250, true, 300},
        {300, 320, false, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "grid " << c.grid << " from " << c.start);
        bar->setProperty("grid_size", ystr::format("%f", c.grid));
        area->setScrollOffset(Vector2(0, c.start));
        area->inertiaSpeed = Vector2(0, 0);
        // The skinned forward arrow is at the bar's bottom, the backward one at its top.
        click(295, c.forward ? 295 : 105);
        settle();
        EXPECT_EQ(offsetY(), c.expected);
    }
}

TEST_F(ScrollBarTest, BackgroundClicksPageByTheContainerHeight) {
    skin();
    struct Case {
        float start;
        float clickY;  // in the window; the background spans 110 to 290
        float expected;
    };
    for (const Case& c : {Case{0, 280, 200}, Case{700, 120, 500}, Case{700, 289, 800}, Case{100, 115, 0}}) {
        SCOPED_TRACE(c.start);
        area->setScrollOffset(Vector2(0, c.start));
        frame(0);
        click(295, c.clickY);
        settle();
        EXPECT_EQ(offsetY(), c.expected);
    }
    // Without inertia the page is taken at once.
    area->inertia = 0;
    area->setScrollOffset(Vector2(0, 0));
    click(295, 280);
    EXPECT_EQ(offsetY(), 200);

    // The direction comes from the cursor when the Click runs: a Click raised by a script (with no
    // position) pages towards the cursor, and so does one whose cursor moved before the queue ran.
    tarvoui::setCursorPosition(Vector2(295, 280));
    skinned(ScrollBarButton::Background)->triggerEvent(tarvoui::Event::Click, nullptr);
    dataset->processEvents();
    EXPECT_EQ(offsetY(), 400);
    skinned(ScrollBarButton::Background)->triggerEvent(tarvoui::Event::Click, 1, Vector2(295, 280), "", nullptr);
    tarvoui::setCursorPosition(Vector2(295, 120));
    dataset->processEvents();
    EXPECT_EQ(offsetY(), 200);
}

TEST_F(ScrollBarTest, SkinMakesFourRegisteredButtonsFromItsImages) {
    skin();
    ScrollBarButton* background = skinned(ScrollBarButton::Background);
    ScrollBarButton* slider = skinned(ScrollBarButton::Slider);
    ScrollBarButton* forward = skinned(ScrollBarButton::Forward);
    ScrollBarButton* backward = skinned(ScrollBarButton::Backward);
    ASSERT_TRUE(background && slider && forward && backward);
    EXPECT_EQ(background->getClassName(), "ScrollBarButtonBackground");
    EXPECT_TRUE(slider->getName().startsWith("tarvoui::ScrollButtonSlider"));
    EXPECT_EQ(dataset->tryGetObject(forward->getName()), forward);
    EXPECT_EQ(bar->childObjects.size(), 4u);

    for (const ystr& name : {background->getImageName(), background->getHoverImageName(),
                             background->getPushedImageName()})
        EXPECT_EQ(name, "ui.sb/v_background");
    EXPECT_EQ(forward->getImageName(), "ui.sb/down_normal");
    EXPECT_EQ(forward->getHoverImageName(), "ui.sb/down_hover");
    EXPECT_EQ(forward->getPushedImageName(), "ui.sb/down_pushed");
    EXPECT_EQ(backward->getPushedImageName(), "ui.sb/up_pushed");

    // Arrows at both ends, the background between them; the slider shows the fifth that is visible.
    drawtesting::expectRect(backward->getRect(), Rectangle(0, 0, 10, 10));
    drawtesting::expectRect(background->getRect(), Rectangle(0, 10, 10, 180));
    drawtesting::expectRect(forward->getRect(), Rectangle(0, 190, 10, 10));
    drawtesting::expectRect(slider->getRect(), Rectangle(0, 10, 10, 36));
    EXPECT_TRUE(background->anchorTop && background->anchorBottom);
    EXPECT_TRUE(forward->anchorBottom && !forward->anchorTop);
    area->setScrollOffset(Vector2(0, 800));
    frame(0);
    EXPECT_EQ(slider->getY(), 10 + 180 - 36);
    bar->setProperty("use_stretched_slider", "0");
    frame(0);
    drawtesting::expectRect(slider->getRect(), Rectangle(0, 190 - 20, 10, 20));

    // A second skin only changes images; clearing it deletes the buttons.
    skin();
    EXPECT_EQ(skinned(ScrollBarButton::Slider), slider);
    const ystr forwardName = forward->getName();
    ASSERT_TRUE(bar->setProperty("skin", ""));
    EXPECT_EQ(skinned(ScrollBarButton::Forward), nullptr);
    EXPECT_EQ(dataset->tryGetObject(forwardName), nullptr);
    EXPECT_TRUE(bar->childObjects.empty());
    EXPECT_EQ(bar->getProperty("skin"), "");
}

TEST_F(ScrollBarTest, HorizontalSkinUsesItsOwnPartsAndAxis) {
    ScrollBarH hbar("hbar", Rectangle(0, 190, 200, 10));
    hbar.dataset = dataset;
    container->attachChild(&hbar);
    area->setWidth(400);
    ASSERT_TRUE(hbar.setProperty("skin", "sb"));
    EXPECT_EQ(hbar.getSkinnedButton(ScrollBarButton::Forward)->getPushedImageName(), "ui.sb/right_pushed");
    drawtesting::expectRect(hbar.getSkinnedButton(ScrollBarButton::Background)->getRect(), Rectangle(10, 0, 180, 10));
    drawtesting::expectRect(hbar.getSkinnedButton(ScrollBarButton::Slider)->getRect(), Rectangle(10, 0, 90, 10));
    EXPECT_EQ(hbar.calcScrollMove(1.5f, 7), 48);
    container->detachChild(&hbar);
}

TEST_F(ScrollBarTest, MissingSkinImageThrowsAndKeepsTheButtons) {
    EXPECT_THROW(bar->setProperty("skin", "nope"), tarvoui::_ResourceNotExistsException);
    for (int role = 0; role < 4; ++role)
        EXPECT_NE(skinned(static_cast<ScrollBarButton::Role>(role)), nullptr);
    skin();
    EXPECT_EQ(skinned(ScrollBarButton::Background)->getImageName(), "ui.sb/v_background");
}

TEST_F(ScrollBarTest, CustomSliderTakesOverWhileAttached) {
    skin();
    tarvoui::ScrollBarButtonSlider custom("custom", Rectangle(0, 0, 10, 30));
    bar->attachChild(&custom);
    EXPECT_EQ(bar->getActiveButton(ScrollBarButton::Slider), &custom);
    EXPECT_FALSE(skinned(ScrollBarButton::Slider)->isVisible());
    area->setScrollOffset(Vector2(0, 400));
    frame(0);
    drawtesting::expectRect(custom.getRect(), Rectangle(0, 10 + (180 - 30) / 2, 10, 30));
    bar->detachChild(&custom);
    EXPECT_TRUE(skinned(ScrollBarButton::Slider)->isVisible());
    EXPECT_EQ(bar->getActiveButton(ScrollBarButton::Slider), skinned(ScrollBarButton::Slider));
    EXPECT_EQ(custom.getBar(), nullptr);
}

TEST_F(ScrollBarTest, DraggingTheSliderScrollsAndGlidesToTheGrid) {
    skin();
    bar->gridSize = 30;
    // The slider spans 110 to 146 in the window; grabbed 10 units below its top.
    frame(0, 295, 120);
    root->onMouseDown(1);
    frame(0, 295, 192);
    root->onMouseMove();
    // 72 of the 144 units the slider can travel: half of the 800 hidden units.
    EXPECT_EQ(offsetY(), 400);
    EXPECT_EQ(skinned(ScrollBarButton::Slider)->getY(), 10 + 72);
    frame(0);  // the slider is under the pointer again: the release clicks it
    root->onMouseUp(1);
    frame(0.05f);
    settle();
    EXPECT_EQ(offsetY(), 390);
}

// A slider that fills its background (content that fits) has nowhere to go: dragging it does nothing.
TEST_F(ScrollBarTest, DraggingASliderThatFillsItsBarDoesNothing) {
    area->setHeight(200);
    skin();
    drawtesting::expectRect(skinned(ScrollBarButton::Slider)->getRect(), Rectangle(0, 10, 10, 180));
    frame(0, 295, 150);
    root->onMouseDown(1);
    frame(0, 295, 250);
    root->onMouseMove();
    bar->moveScrollBar(0, 40);
    EXPECT_EQ(area->getScrollOffset(), Vector2(0, 0));
    EXPECT_EQ(area->getY(), 0);
    root->onMouseUp(1);
    frame(0);
    EXPECT_EQ(skinned(ScrollBarButton::Slider)->getY(), 10);
}

}  // namespace
