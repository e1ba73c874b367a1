// The toggle button and the text button: the toggled images and the flip after each click, the toggled
// image names, and the text colours and background alpha that follow the button's states.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawtesting.h"
#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"
#include "tarvoui/togglebutton.h"
#include "tarvoui/testing/uitesting.h"

namespace {

using tarvo::Color;
using tarvoui::Object;
using vtypes::Rectangle;
using vtypes::Vector2;

// Places buttons of 50 x 20 at (100, 100) under a root object and drives them through the root's
// mouse and update calls. The three images are areas of one texture.
class ButtonsTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        // The base class goes first, since it installs the window and render system and starts
        // tarvoui, which the objects created below belong to.
        UiTest::SetUp();
        dataset = new drawtesting::ImageDataset("ui");
        normal = dataset->add("normal", Rectangle(0, 0, 50, 20), texture.get());
        on = dataset->add("on", Rectangle(0, 20, 50, 20), texture.get());
        onHover = dataset->add("on_hover", Rectangle(0, 40, 50, 20), texture.get());
        root = std::make_unique<Object>("root", Rectangle(0, 0, 400, 300));
        root->dataset = dataset;
        tarvoui::setCursorPosition(Vector2(0, 0));
    }
    void TearDown() override {
        // Walks a copy of the child list, because detachChild changes the list itself. The buttons
        // are detached before they are freed, so root never holds a pointer to a deleted child.
        for (Object* child : yarray<Object*>(root->childObjects))
            root->detachChild(child);
        buttons.clear();
        root.reset();
        UiTest::TearDown();
    }

    // Ownership stays with the buttons list; the root and the caller get the plain pointer, which
    // is valid until TearDown.
    template <class T>
    T* add(const char* name) {
        auto button = std::make_unique<T>(name, Rectangle(100, 100, 50, 20));
        T* raw = button.get();
        root->attachChild(raw);
        raw->dataset = dataset;
        raw->setImage(normal);
        buttons.push_back(std::move(button));
        return raw;
    }
    // The new position takes effect on the objects in the update, which passes 0 so that no time
    // elapses.
    void cursorAt(float x, float y) {
        tarvoui::setCursorPosition(Vector2(x, y));
        root->update(0);
    }
    // The point (110, 105) lies inside the button, which spans 100 to 150 and 100 to 120. Press
    // and release happen at the same spot, and the last update lets the button take on its new
    // state.
    void click() {
        cursorAt(110, 105);
        root->onMouseDown(1);
        root->onMouseUp(1);
        root->update(0);
    }

    // Built from the base class's renderSystem, which is constructed before the members here.
    std::unique_ptr<tarvoui::Texture> texture = drawtesting::makeTexture(renderSystem, 64, 128);
    drawtesting::ImageDataset* dataset = nullptr;
    tarvoui::Image *normal = nullptr, *on = nullptr, *onHover = nullptr;
    std::unique_ptr<Object> root;
    std::vector<std::unique_ptr<Object>> buttons;
};

TEST_F(ButtonsTest, ToggleFlipsAfterEachClickAndClickSeesTheNewState) {
    auto* toggle = add<tarvoui::ToggleButton>("toggle");
    toggle->setProperty("toggled_image", "on");
    std::vector<std::string> seen;
    // Records the state as the handler sees it. The first entry is "on", so the flip comes before
    // the handler runs.
    toggle->registerEvent("Click", new tarvoui::testing::FunctionEvent([&](tarvoui::EventInfo*) {
        seen.push_back(toggle->toggled ? "on" : "off");
    }));

    click();
    EXPECT_TRUE(toggle->toggled);
    // Moves the cursor off the button, so that the image compared is the one for the resting state
    // and not for hovering.
    cursorAt(300, 250);
    EXPECT_EQ(toggle->image, on);
    // Lets the handler of the first click run before the second click flips the state again;
    // otherwise it could record the wrong value.
    dataset->processEvents();
    click();
    EXPECT_FALSE(toggle->toggled);
    cursorAt(300, 250);
    EXPECT_EQ(toggle->image, normal);
    dataset->processEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"on", "off"}));
    EXPECT_EQ(toggle->normalImage, normal);  // the state images are back after each step
}

TEST_F(ButtonsTest, ToggledImageNamesAndUsedImages) {
    auto* toggle = add<tarvoui::ToggleButton>("toggle");
    // The result tells whether the name changed anything. Setting the hover image to "on" first
    // shows that the next call does not mistake it for the toggled image.
    EXPECT_TRUE(toggle->trySetToggledHoverImageByName("on"));
    EXPECT_TRUE(toggle->trySetToggledImageByName("on"));  // compared with the toggled image's own name
    EXPECT_EQ(toggle->getProperty("toggled_image"), "ui.on");
    EXPECT_TRUE(toggle->trySetToggledPushedImageByName("on_hover"));
    EXPECT_FALSE(toggle->trySetToggledPushedImageByName("ui.on_hover"));  // the stored full name
    toggle->setToggledDisabledImage(nullptr);
    EXPECT_EQ(toggle->getToggledDisabledImageName(), "null");

    // With the hover, pushed and disabled images null, the toggled image is the one left of its
    // group. Null images are left out of the list below, while repeats stay: normal appears twice.
    toggle->setToggledHoverImage(nullptr);
    toggle->setToggledPushedImage(nullptr);
    cursorAt(300, 250);
    EXPECT_EQ(toggle->getUsedImages(), (yarray<tarvoui::Image*>{normal, normal, on}));
    EXPECT_EQ(toggle->getPropertyDescriptions().back().name, "toggled_disabled_image");
}

TEST_F(ButtonsTest, ToggledWithoutToggledImagesShowsTheNullImage) {
    auto* toggle = add<tarvoui::ToggleButton>("toggle");
    // Set directly, without a click and without any toggled image being given.
    toggle->toggled = true;
    cursorAt(110, 105);
    // The button does not fall back to its normal image; it takes the dataset's null image, which
    // draws nothing textured.
    EXPECT_EQ(toggle->image, &dataset->nullImage);
    renderSystem.calls.clear();
    toggle->drawContent();
    EXPECT_TRUE(renderSystem.texturedDraws().empty());
}

TEST_F(ButtonsTest, TextButtonDefaultsAndProperties) {
    auto* button = add<tarvoui::TextImageButton>("ok");
    EXPECT_EQ(button->getText(), "TextImageButton: ok");
    EXPECT_EQ(button->getClassName(), "TextImageButton");
    // The property reports a default colour even though the flag below says it is not in use.
    // Writing a colour is what turns its flag on.
    EXPECT_EQ(button->getProperty("pushed_text_color"), "33333333");
    EXPECT_FALSE(button->usePushedTextColor);
    // Six digits are accepted and completed with full alpha, so 102030 reads back as 102030FF.
    EXPECT_TRUE(button->setProperty("hover_text_color", "102030"));
    EXPECT_TRUE(button->useHoverTextColor);
    EXPECT_EQ(button->getProperty("hover_text_color"), "102030FF");
    EXPECT_TRUE(button->setProperty("text", "go"));  // LabelBase's, after the image button's
    EXPECT_TRUE(button->setProperty("image", "on"));
    EXPECT_EQ(button->getProperty("image"), "ui.on");
    EXPECT_EQ(button->getProperty("text"), "go");
    const auto list = button->getPropertyDescriptions();
    EXPECT_EQ(list.front().name, "font");
    EXPECT_EQ(list.back().name, "disabled_text_color");
}

TEST_F(ButtonsTest, TextColourAndBackgroundFollowTheButtonState) {
    merok::init();
    merokttf::init();
    // The font has to be registered before the button asks for it by the name "DejaVu". The test
    // needs the font file at this path.
    merok::renderer->registerFont(
        new merokttf::FontTtf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu", 12.0f, 1.0f, 16.0f), true);
    auto* button = add<tarvoui::TextImageButton>("ok");
    button->setText("go");
    button->setProperty("font", "DejaVu");
    button->setProperty("text_color", "FF0000FF");
    button->setProperty("background_color", "000000C8");

    // The colours of the background fill and of the glyphs in one draw.
    const auto draw = [&] {
        // Dropping earlier calls makes the result describe this draw alone. A colour with no
        // matching call stays default constructed.
        renderSystem.calls.clear();
        button->drawContent();
        std::pair<Color, Color> result;
        for (const auto& call : renderSystem.calls) {
            if (call.name == "renderPlainTinted" && call.op == int(tarvo::RenderOperation::TriangleStrip))
                result.first = call.color;
            // A plain image is a quad of 4 vertices, while the glyphs of "go" need more, so the
            // size separates text from the button's picture.
            if (call.name == "renderTexturedTinted" && call.textured.size() > 4)
                result.second = call.color;
        }
        return result;
    };

    cursorAt(110, 105);  // hovered
    // The background's alpha C8 is 200. Hovered it is drawn at three quarters, 150, and disabled
    // further below at half, 100.
    EXPECT_EQ(draw().first.a, 150);
    EXPECT_EQ(draw().second, Color(255, 0, 0, 255));  // no pushed colour until it is written
    // The cursor is still over the button, so the press puts it in the pushed state until the
    // release below.
    root->onMouseDown(1);
    button->setProperty("pushed_text_color", "00FF00FF");
    EXPECT_EQ(draw().second, Color(0, 255, 0, 255));
    root->onMouseUp(1);

    cursorAt(300, 250);
    button->setEnabled(false);
    // Half of 255 is 127.5, which is cut to 127. The red stays as it was because no disabled
    // colour has been written yet.
    EXPECT_EQ(draw().second, Color(255, 0, 0, 127));  // half alpha while disabled
    EXPECT_EQ(draw().first.a, 100);
    button->setProperty("disabled_text_color", "0000FFFF");
    EXPECT_EQ(draw().second, Color(0, 0, 255, 255));  // its own colour, at full alpha
    EXPECT_EQ(button->textColor, Color(255, 0, 0, 255));  // restored after drawing

    // The checks above are EXPECTs, which carry on after a failure, so this teardown is still
    // reached.
    merok::destroy();
    merokttf::destroy();
}

}  // namespace
