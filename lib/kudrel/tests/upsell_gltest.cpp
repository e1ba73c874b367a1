// The upsell screen drawn by the OpenGL render system under a parent the size of the window: the
// carousel's front image, the slideshow's current image cut at the slider's edge, read back.
#include "gltesting.h"

#include "kudrel/kudrel.h"
#include "kudrel/upsell.h"
#include "kudreltesting.h"

#include <merok/renderer.h>
#include <merokttf/merokttf.h>
#include <tarvo/tarvo.h>
#include <tarvoui/dataset.h>
#include <tarvoui/tarvoui.h>

namespace {

using tarvoui::testing::Rgb;

class UpsellGlDrawing : public tarvoui::testing::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        savedExtensions = tarvo::textureExtensions;
        tarvo::textureExtensions = yarray<ystr>{".png"};
        tarvoui::init();
        merok::init();
        merokttf::init();
        host = new tarvoui::Dataset("", "host");
        host->load();
        root = new tarvoui::Object("root", vtypes::Rectangle(0, 0, W, H));
        host->registerObjects(root);
    }
    void TearDown() override
    {
        if (kudrel::upsellScreen)
            kudrel::destroyUpsellScreen();
        if (tarvoui::hasObjectFactory("UpsellImageSlider"))
            kudrel::destroy();
        kudrel::currentGame = kudrel::GameInfo();
        merok::destroy();
        merokttf::destroy();
        tarvoui::destroy();
        tarvo::textureExtensions = savedExtensions;
    }

    kudrel::testing::Fixture files;
    tarvoui::Dataset* host = nullptr;
    tarvoui::Object* root = nullptr;
    yarray<ystr> savedExtensions;
};

TEST_F(UpsellGlDrawing, TheScreenShowsItsSlidersScaledToTheWindow)
{
    kudrel::init("a", "system", "games");
    kudrel::setUpsellFile("system/upsell/upsell.gui");
    kudrel::UpsellScreen* screen = kudrel::createUpsellScreen(root, "dummy");
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->getScale().x, float(H) / 768.0f);
    // The first frame collects the images; the second lays the boxes out with their sizes.
    root->update(0.0f);
    root->update(0.0f);
    root->draw();
    const Shot shot = shoot();
    ASSERT_EQ(shot.width, W);
    // The screen maps the 1024 x 768 dataset onto the 128 x 96 window (one pixel is 8 units).
    // Carousel: its front box shows the third slide (blue) at the middle of the carousel's top.
    EXPECT_EQ(shot.at(64, 8), (Rgb{0, 0, 255}));
    // Slideshow: the first slide (red) rests in the slider; the second waits to its right, cut away.
    EXPECT_EQ(shot.at(64, 53), (Rgb{255, 0, 0}));
    EXPECT_EQ(shot.at(75, 53), (Rgb{0, 0, 0}));
    // The three buttons along the bottom show the first three slides.
    EXPECT_EQ(shot.at(26, 82), (Rgb{255, 0, 0}));
    EXPECT_EQ(shot.at(64, 82), (Rgb{0, 255, 0}));
    EXPECT_EQ(shot.at(101, 82), (Rgb{0, 0, 255}));
}

} // namespace
