// Nested clipped objects drawn by the OpenGL render system on Mesa's software rasteriser, read back
// with a screenshot.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gltesting.h"
#include "tarvoui/coloredquad.h"

namespace {

using tarvoui::testing::Rgb;
using vtypes::Rectangle;

using Quad = tarvoui::ColoredQuad;

class ObjectGlDrawing : public tarvoui::testing::GlTest {
protected:
    Quad* add(Rectangle rect, tarvo::Color color, tarvoui::Object* parent) {
        quads.push_back(std::make_unique<Quad>("quad", rect));
        Quad* quad = quads.back().get();
        quad->setColor(color);
        if (parent)
            parent->attachChild(quad);
        return quad;
    }

    std::vector<std::unique_ptr<Quad>> quads;
};

TEST_F(ObjectGlDrawing, NestedClippedObjectsDrawOnlyInsideTheirParents) {
    // Black root; a blue frame at (16, 16, 64, 48); inside it a red square that hangs out to the right
    // and bottom, clipped to the frame; inside the red one a green square rotated 45 degrees that
    // reaches out of both, clipped to the red square's (axis-aligned) bounds.
    Quad* root = add(Rectangle(0, 0, W, H), tarvo::Color(0, 0, 0, 255), nullptr);
    Quad* frame = add(Rectangle(16, 16, 64, 48), tarvo::Color(0, 0, 255, 255), root);
    Quad* red = add(Rectangle(32, 24, 64, 64), tarvo::Color(255, 0, 0, 255), frame);
    red->clip = true;
    Quad* green = add(Rectangle(-16, -16, 32, 32), tarvo::Color(0, 255, 0, 255), red);
    green->clip = true;
    green->setAngle(45);
    root->draw();
    const Shot shot = shoot();
    ASSERT_EQ(shot.width, W);

    struct Probe {
        int x, y;
        Rgb expected;
    } const probes[] = {
        {8, 8, {0, 0, 0}},       // root only
        {20, 20, {0, 0, 255}},   // the frame
        {75, 60, {255, 0, 0}},   // the red square inside the frame
        {84, 50, {0, 0, 0}},     // the red square beyond the frame's right edge: clipped away
        {60, 70, {0, 0, 0}},     // ... and below its bottom edge
        {50, 42, {0, 255, 0}},   // the green square's part inside the red one
        {70, 42, {255, 0, 0}},   // red beside the rotated green square's corner
        {40, 44, {0, 0, 255}},   // green outside the red square: clipped, the frame shows
        {52, 52, {0, 255, 0}},
    };
    for (const Probe& p : probes) {
        const Rgb actual = shot.at(p.x, p.y);
        EXPECT_EQ(actual, p.expected) << "at " << p.x << ", " << p.y;
    }
    // Clipping restores the projection and viewport after each subtree.
    EXPECT_EQ(tarvo::renderSystem->getViewport(), Rectangle(0, 0, W, H));
    EXPECT_EQ(tarvo::renderSystem->getOrthoProjection(), Rectangle(0, 0, W, H));
}

}  // namespace
