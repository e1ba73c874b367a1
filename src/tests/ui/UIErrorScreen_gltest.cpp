// The error screen drawn through OpenGL over a white interface, read back with a screenshot: the
// background covers everything under it, the title is yellow, the buttons lie on the black.

#include <utility>

#include <vorn/testing/enginegltesting.h>

#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <vorn/core/Chapter.h>

using namespace vorn;

namespace {

using tarvoui::testing::Rgb;

using ErrorScreenGl = vorn::testing::EngineGlTest;

TEST_F(ErrorScreenGl, TheScreenCoversTheInterfaceAndShowsAYellowTitle)
{
    auto* white = new tarvoui::ImageBox("white", vtypes::Rectangle(0, 0, W, H));
    ui()->getRootObject()->attachAndRegisterChild(white);
    white->setImageByName("0xFFFFFF");
    ui()->showError("Something failed");
    ui()->draw();
    const Shot shot = shoot();

    // Nothing of the white shows: not beside the buttons, not in the corners.
    for (const auto& [x, y] : {std::pair{W - 2, int(0.9f * H) - 20}, std::pair{2, H - 2}, std::pair{W - 2, 2}})
        for (int channel : shot.at(x, y))
            EXPECT_LE(channel, 3) << x << "," << y;
    int yellow = 0;
    for (int y = 0; y < int(0.17f * H); ++y)
        for (int x = 0; x < W; ++x) {
            const Rgb pixel = shot.at(x, y);
            yellow += pixel[0] > 0xA0 && pixel[1] > 0xA0 && pixel[2] < 0x60;
        }
    EXPECT_GT(yellow, 10);
    // The buttons' half-black background lies on the black.
    tarvoui::Object* resume = ui()->getDataset()->tryGetObject("vorn_ui_error_bg/continue");
    ASSERT_NE(resume, nullptr);
    const Rgb button = shot.at(int(resume->getX() + resume->getWidth() - 2), int(resume->getY() + 2));
    EXPECT_LE(button[0], 3);
}

} // namespace
