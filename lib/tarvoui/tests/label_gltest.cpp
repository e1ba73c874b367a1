// Labels drawn by the OpenGL render system over a coloured quad: the background box, its outline in the
// text colour, the glyphs and their shadow or border, read back with a screenshot.
#include <gtest/gtest.h>

#include "gltesting.h"
#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"
#include "tarvoui/coloredquad.h"
#include "tarvoui/label.h"

namespace {

using tarvoui::testing::Rgb;
using vtypes::Rectangle;

class LabelGlDrawing : public tarvoui::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        merok::init();
        merokttf::init();
        merok::renderer->registerFont(
            new merokttf::FontTtf("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "Bold", 40.0f, 1.0f, 48.0f),
            true);
    }
    void TearDown() override {
        merok::destroy();
        merokttf::destroy();
    }

    // Pixels inside a rectangle of the shot (its edges left out) that pass a test.
    template <class Test>
    static int count(const Shot& shot, Rectangle area, Test test) {
        int n = 0;
        for (int y = int(area.y) + 1; y < int(area.y + area.h) - 1; ++y)
            for (int x = int(area.x) + 1; x < int(area.x + area.w) - 1; ++x)
                n += test(shot.at(x, y));
        return n;
    }
};

TEST_F(LabelGlDrawing, BackgroundOutlineGlyphsAndEffectOverAQuad) {
    tarvoui::ColoredQuad root("root", Rectangle(0, 0, W, H));
    root.setColor(tarvo::Color(0, 0, 255, 255));
    const Rectangle shadowArea(8, 8, 52, 60), borderArea(68, 8, 52, 60);
    tarvoui::Label shadowed("shadowed", shadowArea), bordered("bordered", borderArea);
    for (tarvoui::Label* label : {&shadowed, &bordered}) {
        root.attachChild(label);
        label->setProperty("font", "Bold");
        label->setProperty("text", "W");
        label->setProperty("text_color", "FF0000FF");
        label->setProperty("background_color", "00FF00FF");
    }
    shadowed.setProperty("effect", "shadow:000000FF");
    bordered.setProperty("effect", "border:000000FF");
    root.draw();
    const Shot shot = shoot();
    ASSERT_EQ(shot.width, W);
    EXPECT_EQ(shot.at(64, 80), (Rgb{0, 0, 255}));  // the quad between and below the labels
    for (Rectangle area : {shadowArea, borderArea}) {
        SCOPED_TRACE(area.x);
        EXPECT_EQ(shot.at(int(area.x) + 3, int(area.y) + 3), (Rgb{0, 255, 0}));  // the background box
        // Its outline in the text colour, on the pixel column at the edge or the one before it.
        const int edge = int(area.x);
        EXPECT_TRUE(shot.at(edge, 38) == (Rgb{255, 0, 0}) || shot.at(edge - 1, 38) == (Rgb{255, 0, 0}));
        EXPECT_EQ(shot.at(edge - 3, 38), (Rgb{0, 0, 255}));
        // The glyph in the text colour, and dark pixels of its shadow or border around it.
        EXPECT_GT(count(shot, area, [](Rgb c) { return c == Rgb{255, 0, 0}; }), 100);
        EXPECT_GT(count(shot, area, [](Rgb c) { return c[0] < 100 && c[1] < 100 && c[2] < 100; }), 30);
    }
    root.detachChild(&shadowed);
    root.detachChild(&bordered);
}

}  // namespace
