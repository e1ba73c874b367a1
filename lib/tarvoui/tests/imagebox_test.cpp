// The image box: its image by pointer and by name, its size from the image, and the disabled alpha.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "drawtesting.h"
#include "tarvoui/dataset.h"
#include "tarvoui/exceptions.h"
#include "tarvoui/image.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/testing/uitesting.h"

namespace {

using tarvoui::Image;
using tarvoui::ImageBox;
using vtypes::Rectangle;

using drawtesting::ImageDataset;

// Gives each test a dataset with two images of different size and shape, so that a box which
// wrongly takes over a size shows it.
class ImageBoxTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The base class has to be set up first.
        dataset = new ImageDataset("ui");  // tarvoui::destroy deletes it
        wide = dataset->add("wide", Rectangle(0, 0, 64, 32), texture.get());
        square = dataset->add("square", Rectangle(0, 0, 128, 128), texture.get());
    }

    // Built before SetUp runs, since it is a member, and then shared by both images.
    std::unique_ptr<tarvoui::Texture> texture = drawtesting::makeTexture(renderSystem, 256, 256);
    ImageDataset* dataset = nullptr;
    Image* wide = nullptr;
    Image* square = nullptr;

    std::unique_ptr<ImageBox> makeBox(Rectangle rect) {
        auto box = std::make_unique<ImageBox>("box", rect);
        // Set by hand because image names are looked up in the box's dataset.
        box->dataset = dataset;
        return box;
    }
};

TEST_F(ImageBoxTest, SizeComesFromTheFirstImageOnly) {
    // A size of -1 is left open. The first image fills in 64 x 32 and the centre becomes half of
    // that; the second image, 128 x 128, changes neither.
    auto box = makeBox(Rectangle(10, 10, -1, -1));
    box->setImage(wide);
    EXPECT_EQ(box->getSize(), vtypes::Vector2(64, 32));
    EXPECT_EQ(box->getCenter(), vtypes::Vector2(32, 16));
    box->setImageByName("square");
    EXPECT_EQ(box->getSize(), vtypes::Vector2(64, 32));
    box->draw();
    ASSERT_EQ(renderSystem.texturedDraws().size(), 1u);
    // The quad starts at minus the centre and doesn't contain the box's position of 10,10.
    drawtesting::expectRect(drawtesting::quadRect(renderSystem.texturedDraws()[0]), Rectangle(-32, -16, 64, 32));

    // A size given at construction isn't replaced, not even by the first image.
    auto sized = makeBox(Rectangle(0, 0, 20, 30));
    sized->setImage(square);
    EXPECT_EQ(sized->getSize(), vtypes::Vector2(20, 30));
}

TEST_F(ImageBoxTest, ImageNamesAreFullNamesAndNullIsANameToo) {
    auto box = makeBox(Rectangle(0, 0, 10, 10));
    EXPECT_TRUE(box->setProperty("image", "wide"));
    EXPECT_EQ(box->getProperty("image"), "ui.wide");
    EXPECT_EQ(box->getImage(), wide);
    // The lookup takes names without the dataset prefix, although getProperty returns them with
    // it, so a name read back can't be set again as it is.
    EXPECT_FALSE(box->trySetImageByName("ui.wide"));
    EXPECT_TRUE(box->trySetImageByName("wide"));
    EXPECT_EQ(box->getImage(), wide);

    // Through the property a missing name throws, while trySetImageByName returns false. Either
    // way the box keeps its image.
    EXPECT_THROW(box->setProperty("image", "missing"), tarvoui::_ResourceNotExistsException);
    EXPECT_EQ(box->getImage(), wide);

    box->setImage(nullptr);
    EXPECT_EQ(box->getProperty("image"), "null");
    EXPECT_TRUE(box->getUsedImages().empty());
    box->draw();
    EXPECT_TRUE(renderSystem.texturedDraws().empty());
    // After a null the box hands out the dataset's nullImage, not a null pointer.
    EXPECT_EQ(box->getImage(), &dataset->nullImage);
    EXPECT_EQ(box->getImageName(), "null");
}

TEST_F(ImageBoxTest, DisabledBoxesDrawAtHalfAlpha) {
    auto parent = makeBox(Rectangle(0, 0, 100, 100));
    auto box = makeBox(Rectangle(0, 0, 10, 10));
    parent->attachChild(box.get());
    box->setImage(wide);
    box->setAlpha(200);
    struct Case {
        bool boxEnabled, parentEnabled, useDisabledAlpha;
        // The disabled alpha halves 200 to 100. A disabled parent is enough for that, and
        // useDisabledAlpha switches it off.
        int alpha;
    } const cases[] = {{true, true, true, 200},
                       {false, true, true, 100},
                       {false, true, false, 200},
                       {true, false, true, 100}};
    for (const Case& c : cases) {
        renderSystem.calls.clear();
        box->enabled = c.boxEnabled;
        parent->enabled = c.parentEnabled;
        box->useDisabledAlpha = c.useDisabledAlpha;
        box->drawContent();
        ASSERT_EQ(renderSystem.texturedDraws().size(), 1u);
        EXPECT_EQ(renderSystem.texturedDraws()[0].color.a, c.alpha);
    }
    // With inherit_alpha the parent's alpha scales it too.
    renderSystem.calls.clear();
    box->enabled = parent->enabled = true;
    parent->setAlpha(128);
    box->drawContent();
    // 200 * 128 / 255 is 100.4, stored as 100.
    EXPECT_EQ(renderSystem.texturedDraws()[0].color.a, 100);
    // The test owns both boxes, so the link between them is cut before they are destroyed.
    parent->detachChild(box.get());
}

TEST_F(ImageBoxTest, FactoryAndProperties) {
    // The caller owns the created object, so it goes straight into a unique_ptr.
    std::unique_ptr<tarvoui::Object> made(tarvoui::createObject("ImageBox", "made", Rectangle(0, 0, -1, 5)));
    ASSERT_NE(dynamic_cast<ImageBox*>(made.get()), nullptr);
    EXPECT_EQ(made->getClassName(), "ImageBox");
    // The open width counts as 0 here, while the height of 5 already gives 2.5.
    EXPECT_EQ(made->getCenter(), vtypes::Vector2(0, 2.5f));
    EXPECT_EQ(made->debugColor.a, 0);
    const auto descriptions = made->getPropertyDescriptions();
    EXPECT_EQ(descriptions.back().name, "image");
    // The box adds one property, image, behind those of Object.
    EXPECT_EQ(descriptions.size(), tarvoui::Object::propertyDescriptions().size() + 1);

    auto box = makeBox(Rectangle(0, 0, 5, 5));
    box->setImage(square);
    // Replaces even a size given at construction, and moves the centre with it.
    box->resizeToImage();
    EXPECT_EQ(box->getRect(), Rectangle(0, 0, 128, 128));
    EXPECT_EQ(box->getCenter(), vtypes::Vector2(64, 64));
}

}  // namespace
