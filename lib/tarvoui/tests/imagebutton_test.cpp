// Buttons: hover and press by cursor and by focus index, the event order, and the state pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawtesting.h"
#include "tarvoui/imagebutton.h"
#include "tarvoui/object.h"
#include "tarvoui/testing/uitesting.h"

namespace {

using tarvoui::ImageButton;
using tarvoui::Object;
using tarvoui::testing::recordTo;
using vtypes::Rectangle;
using vtypes::Vector2;

// Sends input through a 400 by 300 root to its one button, which covers x 100 to 150 and y 100 to
// 120, and compares what the button reports, shows and draws. Pushed and hover states change at
// once, while event handlers wait in the dataset's queue until takeEvents runs them. The cursor
// position and showHoverStates are global, so a test that changes them affects whatever runs next
// until they are set back.
class ImageButtonTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dataset = new drawtesting::ImageDataset("ui");
        // The four pictures are rows 20 high in one 64 by 128 texture, so a draw can be traced to
        // its picture by its texture coordinates.
        normal = dataset->add("normal", Rectangle(0, 0, 50, 20), texture.get());
        hover = dataset->add("hover", Rectangle(0, 20, 50, 20), texture.get());
        pushedImage = dataset->add("pushed", Rectangle(0, 40, 50, 20), texture.get());
        disabled = dataset->add("disabled", Rectangle(0, 60, 50, 20), texture.get());
        root = std::make_unique<Object>("root", Rectangle(0, 0, 400, 300));
        button = std::make_unique<ImageButton>("button", Rectangle(100, 100, 50, 20));
        root->attachChild(button.get());
        // The dataset is assigned directly, with no registerObjects call, so the two unique_ptrs
        // stay the owners and TearDown frees the objects itself.
        root->dataset = button->dataset = dataset;
        button->setImage(normal);
        // The handlers share one vector, which is what lets a test check the order between
        // different kinds of events.
        for (const char* event : {"MouseDown", "MouseUp", "Click", "HoverStarted", "HoverFinished", "ButtonDown",
                                  "ButtonUp", "ButtonTrigger"})
            button->registerEvent(event, recordTo(events, event));
        // (0, 0) lies outside the button, so a test starts without hover.
        tarvoui::setCursorPosition(Vector2(0, 0));
    }
    void TearDown() override {
        // The root holds a plain pointer to the button, so the button is detached before it is
        // freed.
        root->detachChild(button.get());
        button.reset();
        root.reset();
        UiTest::TearDown();
    }

    // The cursor moves and a new frame begins.
    void cursorAt(float x, float y) {
        tarvoui::setCursorPosition(Vector2(x, y));
        // The zero time step refreshes hover and state pictures without advancing time.
        root->update(0);
    }
    // Runs the queued handlers first, since events stays empty until they are called, then hands
    // over the list and leaves an empty one, so the next call sees just what came later.
    std::vector<std::string> takeEvents() {
        dataset->processEvents();
        return std::exchange(events, {});
    }
    // Clears the recorder so the result belongs to this draw alone. The full call list stays in
    // renderSystem.calls, where the blend mode check reads it.
    std::vector<recording::Call> drawButton() {
        renderSystem.calls.clear();
        button->drawContent();
        return renderSystem.texturedDraws();
    }

    std::unique_ptr<tarvoui::Texture> texture = drawtesting::makeTexture(renderSystem, 64, 128);
    drawtesting::ImageDataset* dataset = nullptr;
    tarvoui::Image *normal = nullptr, *hover = nullptr, *pushedImage = nullptr, *disabled = nullptr;
    std::unique_ptr<Object> root;
    std::unique_ptr<ImageButton> button;
    std::vector<std::string> events;
};

TEST_F(ImageButtonTest, PressAndReleaseOverTheButtonClicks) {
    cursorAt(110, 105);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"HoverStarted"});
    EXPECT_TRUE(root->onMouseDown(1));
    EXPECT_TRUE(button->isPushed());
    EXPECT_TRUE(root->onMouseUp(1));
    EXPECT_FALSE(button->isPushed());
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"MouseDown", "MouseUp", "Click"}));
}

// A press at a new position with no move before it, in the frame that hit-tested the old position:
// the object under the cursor is found anew for the press, so the button takes it at once.
TEST_F(ImageButtonTest, PressAtANewPositionWithoutAMoveReachesTheButtonInTheSameFrame) {
    cursorAt(10, 10);
    EXPECT_EQ(root->getChildUnderCursor(), root.get());
    tarvoui::setCursorPosition(Vector2(110, 105));
    EXPECT_TRUE(root->onMouseDown(1));
    EXPECT_TRUE(button->isPushed());
    EXPECT_TRUE(root->onMouseUp(1));
    // HoverStarted comes before MouseDown although no update ran in between: the press itself
    // moved the hover to the button.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"HoverStarted", "MouseDown", "MouseUp", "Click"}));
}

TEST_F(ImageButtonTest, ReleaseAwayFromTheButtonDoesNotClick) {
    cursorAt(110, 105);
    root->onMouseDown(1);
    cursorAt(300, 250);
    // The release at (300, 250) is taken by no object, yet it still clears the pushed state. The
    // button gets neither MouseUp nor Click.
    EXPECT_FALSE(root->onMouseUp(1));
    EXPECT_FALSE(button->isPushed());
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"HoverStarted", "MouseDown", "HoverFinished"}));
}

TEST_F(ImageButtonTest, OnlyAllowedKeysPress) {
    cursorAt(110, 105);
    // Key 2 is refused and raises no MouseDown, which the event list below confirms.
    EXPECT_FALSE(root->onMouseDown(2));
    EXPECT_FALSE(button->isPushed());
    root->onMouseDown(1);
    // A release of another key leaves the button pushed; a bound "MouseUp" handler still takes it.
    EXPECT_TRUE(root->onMouseUp(2));
    EXPECT_TRUE(button->isPushed());
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"HoverStarted", "MouseDown", "MouseUp"}));
    // With the handler gone the same release is declined, so it was the handler that made the
    // earlier one count as taken.
    button->unregisterEvent("MouseUp");
    EXPECT_FALSE(root->onMouseUp(2));
}

// The label's rectangle is relative to the button and covers it completely, so the label wins the
// hit test until its own hit testing is turned off.
TEST_F(ImageButtonTest, AHitTestableChildUnderTheCursorTakesTheHover) {
    Object label("label", Rectangle(0, 0, 50, 20));
    button->attachChild(&label);
    cursorAt(110, 105);
    EXPECT_FALSE(button->isHovered());
    label.hitTest = Object::HIT_TEST_DISABLED;
    cursorAt(111, 105);
    EXPECT_TRUE(button->isHovered());
    // The label lives on the stack, so it must leave the button before the scope ends.
    button->detachChild(&label);
}

// The focused object is not in the root's tree. Sharing focus index 3 with it is enough to make
// the button hovered and to let it take controller buttons.
TEST_F(ImageButtonTest, FocusIndexHoversAndControllerButtonsTrigger) {
    Object focused("focused", Rectangle(0, 0, 10, 10));
    focused.focusIndex = 3;
    focused.dataset = dataset;
    button->focusIndex = 3;
    focused.setFocused(true);
    cursorAt(300, 250);  // far from the button
    EXPECT_TRUE(button->isHovered());
    EXPECT_TRUE(root->onButtonDown(11));
    EXPECT_TRUE(root->onButtonUp(11));
    dataset->processEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"HoverStarted", "ButtonDown", "ButtonUp", "ButtonTrigger"}));
    focused.setFocused(false);
}

// Shows the order of precedence: disabled first, then pushed while the cursor is over the button,
// then hover, then normal. The image field is the picture now shown, while getImage keeps
// returning the normal one.
TEST_F(ImageButtonTest, StateImagesFollowHoverPushAndEnabled) {
    button->setHoverImage(hover);
    button->setPushedImage(pushedImage);
    button->setDisabledImage(disabled);
    cursorAt(110, 105);
    EXPECT_EQ(button->image, hover);
    tarvoui::showHoverStates = false;
    cursorAt(111, 105);
    EXPECT_EQ(button->image, normal);
    tarvoui::showHoverStates = true;
    root->onMouseDown(1);
    root->update(0);
    EXPECT_EQ(button->image, pushedImage);
    cursorAt(300, 250);
    EXPECT_EQ(button->image, normal);  // pushed but away
    button->enabled = false;
    root->update(0);
    EXPECT_EQ(button->image, disabled);
    EXPECT_EQ(button->getImage(), normal);
    // Four different pictures were set but five entries come back, so the list is not one entry
    // per distinct picture.
    EXPECT_EQ(button->getUsedImages().size(), 5u);

    // For the hover picture "null" means no picture at all, unlike the normal image below, where
    // it names a real one.
    ASSERT_TRUE(button->setProperty("hover_image", "null"));
    EXPECT_EQ(button->getProperty("hover_image"), "null");
    EXPECT_EQ(button->getHoverImage(), nullptr);
    button->setImageByName("null");  // the dataset's null image, by its full name as everywhere
    EXPECT_EQ(button->getProperty("image"), "ui.null");
    EXPECT_EQ(button->getProperty("pushed_image"), "ui.pushed");
    // The pushed picture already has this name, so nothing changes and the result is false.
    EXPECT_FALSE(button->trySetPushedImageByName("ui.pushed"));
    EXPECT_EQ(button->getPropertyDescriptions().back().name, "disabled_image");
}

TEST_F(ImageButtonTest, WithoutStateImagesItGlowsAndDarkens) {
    button->setAlpha(200);
    cursorAt(110, 105);
    std::vector<recording::Call> draws = drawButton();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].color, tarvo::Color(255, 255, 255, 200));
    // The glow is a second draw over the first, with alpha 50, a quarter of the button's 200.
    EXPECT_EQ(draws[1].color, tarvo::Color(255, 255, 255, 50));
    std::vector<int> blends;
    for (const recording::Call& call : renderSystem.calls)
        if (call.name == "setTextureBlendMode")
            blends.push_back(call.op);
    // Mode 2 is in force for the glow draw and is then set back to 0. The shared picture's own
    // mode must also end unchanged, or its other users would glow too.
    EXPECT_EQ(blends, (std::vector<int>{0, 0, 2, 0}));
    EXPECT_EQ(normal->getBlendMode(), tarvo::BlendMode::Default);

    tarvoui::showHoverStates = false;
    EXPECT_EQ(drawButton().size(), 1u);
    tarvoui::showHoverStates = true;

    root->onMouseDown(1);
    draws = drawButton();
    ASSERT_EQ(draws.size(), 1u);
    // A push replaces the glow with a darker single draw: 255 * 0.75 is 191.25, cut to 191, while
    // alpha stays 200.
    EXPECT_EQ(draws[0].color, tarvo::Color(191, 191, 191, 200));
}

// Without a disabled picture the alpha 200 is halved to 100. With one, the picture itself shows
// the state and alpha stays 200.
TEST_F(ImageButtonTest, DisabledButtonsDrawHalfAlphaOrTheirDisabledImage) {
    button->setAlpha(200);
    button->enabled = false;
    std::vector<recording::Call> draws = drawButton();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].color.a, 100);
    button->setDisabledImage(disabled);
    draws = drawButton();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].color.a, 200);
    // The disabled picture spans y 60 to 80 of 128 and x 0 to 50 of 64. The corners run left to
    // right along the top, then along the bottom.
    drawtesting::expectUVs(draws[0], {{0, 60 / 128.0f}, {50 / 64.0f, 60 / 128.0f}, {0, 80 / 128.0f},
                                      {50 / 64.0f, 80 / 128.0f}});
}

}  // namespace
