// The progress bar and circle: their properties, what each draws at a given progress, dragging a bar,
// and the sector triangles of the circle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawtesting.h"
#include "tarvoui/progress.h"
#include "tarvoui/testing/uitesting.h"
#include "yktypes/testing/logcapture.h"

namespace {

using tarvoui::Image;
using tarvoui::ProgressBar;
using tarvoui::ProgressCircle;
using vtypes::Rectangle;
using vtypes::Vector2;

// Gives each test three images cut from one texture. back and fill share the same source
// rectangle, so their draws are told apart by position in the call list: background first, then
// the progress image, then the mask if one is set.
class ProgressTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dataset = new drawtesting::ImageDataset("ui");  // tarvoui::destroy deletes it
        back = dataset->add("back", Rectangle(0, 0, 100, 10), texture.get());
        fill = dataset->add("fill", Rectangle(0, 0, 100, 10), texture.get());
        mask = dataset->add("mask", Rectangle(100, 0, 100, 10), texture.get());
    }

    // Builds a widget with a background and a progress image but no mask, so a partly filled one
    // makes two textured draws. The dataset is assigned because the tests later set images by bare
    // names such as "mask", which are looked up there.
    template <class Widget>
    std::unique_ptr<Widget> make(Rectangle rect) {
        auto w = std::make_unique<Widget>("progress", rect);
        w->dataset = dataset;
        w->setImage(back);
        w->setProgressImage(fill);
        return w;
    }

    // Created before SetUp() runs, as a member initialiser; that works because the render system
    // belongs to the base class, which is constructed first.
    std::unique_ptr<tarvoui::Texture> texture = drawtesting::makeTexture(renderSystem, 256, 256);
    drawtesting::ImageDataset* dataset = nullptr;
    Image* back = nullptr;
    Image* fill = nullptr;
    Image* mask = nullptr;
};

TEST_F(ProgressTest, PropertiesChainThroughTheImageBox) {
    auto bar = make<ProgressBar>(Rectangle(0, 0, 100, 10));
    std::vector<std::string> names;
    for (const auto& d : bar->getPropertyDescriptions())
        names.push_back(d.name);
    const std::vector<std::string> tail = {"image", "progress_image", "mask_image", "progress",
                                           "stretching", "direction", "interactable"};
    // Must be fatal: with fewer names than the tail holds, the iterator arithmetic below would
    // step before the beginning. Comparing just the end of the list leaves the inherited
    // properties in front of it free to change.
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - tail.size(), names.end()), tail);

    EXPECT_EQ(bar->getProperty("progress"), "1.000000");
    // The setter stores values above 1 as they are; the limit is applied when drawing. Text that
    // is not a number is accepted too and gives 0.
    EXPECT_TRUE(bar->setProperty("progress", "1.5"));
    EXPECT_EQ(bar->getProperty("progress"), "1.500000");
    EXPECT_TRUE(bar->setProperty("progress", "half"));
    EXPECT_EQ(bar->getProperty("progress"), "0.000000");
    EXPECT_EQ(bar->getProperty("image"), "ui.back");
    EXPECT_EQ(bar->getProperty("progress_image"), "ui.fill");
    EXPECT_TRUE(bar->setProperty("mask_image", "mask"));
    EXPECT_EQ(bar->getProperty("mask_image"), "ui.mask");
    // The lookup throws before anything is assigned, so the mask set earlier is still in place.
    EXPECT_THROW(bar->setProperty("mask_image", "missing"), tarvoui::_ResourceNotExistsException);
    EXPECT_EQ(bar->getMaskImage(), mask);

    // Progress images first, then the background unless already listed.
    bar->setImage(mask);
    // mask now serves as background and as mask image but is listed once.
    EXPECT_EQ(bar->getUsedImages(), (yarray<Image*>{fill, mask}));

    EXPECT_TRUE(bar->setProperty("progress_image", "null"));
    // The name "null" selects the dataset's own null image, not a null pointer, which is why the
    // property can still be read back as "ui.null".
    EXPECT_EQ(bar->getProgressImage(), &dataset->nullImage);
    EXPECT_EQ(bar->getProperty("progress_image"), "ui.null");

    EXPECT_TRUE(bar->setProperty("stretching", "true"));
    EXPECT_TRUE(bar->stretching);
    EXPECT_TRUE(bar->setProperty("direction", "up"));
    EXPECT_EQ(bar->direction, ProgressBar::Up);

    auto circle = make<ProgressCircle>(Rectangle(0, 0, 10, 10));
    EXPECT_TRUE(circle->setProperty("direction", "counterclockwise270"));
    EXPECT_EQ(circle->direction, 7);
    EXPECT_EQ(circle->getProperty("direction"), "counterclockwise270");
    EXPECT_EQ(circle->getClassName(), "ProgressCircle");
}

TEST_F(ProgressTest, AnUnknownDirectionWarnsAndKeepsTheOldOne) {
    auto bar = make<ProgressBar>(Rectangle(0, 0, 100, 10));
    auto circle = make<ProgressCircle>(Rectangle(0, 0, 10, 10));
    bar->direction = ProgressBar::Down;
    circle->direction = 3;
    // Starts after the valid directions are set, so exactly two warnings are expected. Each widget
    // has its own set of names: "right" works for a bar but is refused by the circle.
    yktypes::testing::LogCapture log;
    EXPECT_FALSE(bar->setProperty("direction", "clockwise"));
    EXPECT_FALSE(circle->setProperty("direction", "right"));
    EXPECT_EQ(bar->direction, ProgressBar::Down);
    EXPECT_EQ(circle->direction, 3);
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_NE(log.messages()[0].find("'direction=' does not support value 'clockwise'."), std::string::npos);
}

TEST_F(ProgressTest, BarRevealsTheCoveredPartOfItsImage) {
    struct Case {
        const char* direction;
        float progress;
        Rectangle drawn;  // in the draw rectangle (-50, -5, 100, 10)
        float u0, v0, u1, v1;
    };
    // The fill image is (0, 0, 100, 10) of a 256 x 256 texture.
    const float U = 100.0f / 256, V = 10.0f / 256;
    // The image is cut, not squeezed: at 0.25 "left" shows the last quarter, x from 25 to 50, with
    // u starting at three quarters of U. At 0.3 "down" shows the top 3 of 10 units. The value 1.5
    // is limited to the full image.
    const Case cases[] = {
        {"right", 0.5f, Rectangle(-50, -5, 50, 10), 0, 0, U / 2, V},
        {"left", 0.25f, Rectangle(25, -5, 25, 10), U * 0.75f, 0, U, V},
        {"down", 0.3f, Rectangle(-50, -5, 100, 3), 0, 0, U, V * 0.3f},
        {"up", 1.5f, Rectangle(-50, -5, 100, 10), 0, 0, U, V},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        auto bar = make<ProgressBar>(Rectangle(0, 0, 100, 10));
        bar->setCenter(50, 5);
        bar->setProperty("direction", c.direction);
        bar->setProgress(c.progress);
        renderSystem.calls.clear();
        bar->drawContent();
        const auto draws = renderSystem.texturedDraws();
        ASSERT_EQ(draws.size(), 2u);
        drawtesting::expectRect(drawtesting::quadRect(draws[1]), c.drawn);
        drawtesting::expectUVs(draws[1], {{c.u0, c.v0}, {c.u1, c.v0}, {c.u0, c.v1}, {c.u1, c.v1}});
        // The image keeps its own clip rectangle.
        EXPECT_EQ(fill->getClipRect(), Rectangle());
    }
}

TEST_F(ProgressTest, BarAtZeroDrawsBackgroundAndMaskOnlyAndStretchingDrawsTheWholeImage) {
    auto bar = make<ProgressBar>(Rectangle(0, 0, 100, 10));
    bar->setMaskImage(mask);
    // A negative value counts as empty, so the two draws are the background and the mask. With
    // stretching on, even 0.1 gives the progress image the full 100 by 10 rectangle, where a cut
    // bar would show 10 units.
    bar->setProgress(-0.5f);
    renderSystem.calls.clear();
    bar->drawContent();
    EXPECT_EQ(renderSystem.texturedDraws().size(), 2u);

    bar->stretching = true;
    bar->setProgress(0.1f);
    renderSystem.calls.clear();
    bar->drawContent();
    const auto draws = renderSystem.texturedDraws();
    ASSERT_EQ(draws.size(), 3u);
    drawtesting::expectRect(drawtesting::quadRect(draws[1]), Rectangle(-50, -5, 100, 10));
}

TEST_F(ProgressTest, DraggingFollowsTheCursorAndRaisesOnlyOnChange) {
    auto bar = make<ProgressBar>(Rectangle(10, 0, 100, 10));
    std::vector<std::string> events;
    bar->registerEvent("SetProgressValue", tarvoui::testing::recordTo(events, "set"));
    // Set after the handler is registered, yet not counted among the two events expected below:
    // those come from dragging to 0.25 and then to 1.
    bar->setProgress(0.0f);

    tarvoui::setCursorPosition(Vector2(35, 5));
    EXPECT_FALSE(bar->handleMouseDown(1));  // not interactable: the press goes on to what lies below
    EXPECT_EQ(bar->getProgress(), 0.0f);

    bar->interactable = true;
    EXPECT_TRUE(bar->handleMouseDown(1));
    // The bar begins at x = 10 and is 100 wide, so the cursor at 35 gives (35 - 10) / 100 = 0.25.
    // At 300 the same sum gives 2.9, which is limited to 1.
    EXPECT_FLOAT_EQ(bar->getProgress(), 0.25f);
    tarvoui::setCursorPosition(Vector2(300, 5));
    EXPECT_FALSE(bar->handleMouseMove());
    EXPECT_EQ(bar->getProgress(), 1.0f);
    tarvoui::setCursorPosition(Vector2(400, 50));
    bar->handleMouseMove();  // still past the end: no change, no event
    bar->update(0);
    dataset->processEvents();
    EXPECT_EQ(events.size(), 2u);

    // The bar moves under a still pointer: update follows.
    tarvoui::setCursorPosition(Vector2(60, 5));
    bar->update(0);
    EXPECT_FLOAT_EQ(bar->getProgress(), 0.5f);
    // With the cursor still at 60, the bar's new left edge at -40 gives (60 + 40) / 100 = 1. This
    // works because the bar is still pushed from the press above.
    bar->setX(-40);
    bar->update(0);
    EXPECT_EQ(bar->getProgress(), 1.0f);

    tarvoui::setCursorPosition(Vector2(20, 5));
    // The release is taken because it ends a press this bar holds. The second one finds nothing
    // held and is passed on.
    EXPECT_TRUE(bar->handleMouseUp(1));
    EXPECT_FALSE(bar->pushed);
    EXPECT_FALSE(bar->handleMouseUp(1));

    bar->direction = ProgressBar::Left;
    bar->handleMouseDown(1);
    // The bar still stands at -40, so the cursor at 20 is 60 units in from the left; measured from
    // the right end that leaves 0.4.
    EXPECT_FLOAT_EQ(bar->getProgress(), 0.4f);
    bar->handleMouseCancel(1);
    EXPECT_FALSE(bar->pushed);
    tarvoui::setCursorPosition(Vector2(0, 0));
}

TEST(ProgressCircleSector, PointsFollowTheSweep) {
    using P = std::vector<Vector2>;
    // The points form a list of triangles in a unit square with y pointing down, each beginning at
    // the centre. Copying into a std::vector allows comparison with the literal lists.
    auto points = [](float p, int direction) {
        const yarray<Vector2> list = ProgressCircle::sectorPoints(p, direction);
        return P(list.begin(), list.end());
    };
    const Vector2 C(0.5f, 0.5f);
    EXPECT_EQ(points(0.5f, 0), (P{C, {1, 0.5f}, {1, 1}, C, {1, 1}, {0, 1}, C, {0, 1}, {0, 0.5f}}));
    // An eighth of a turn ends exactly on a corner, where the sector moves on to the next edge and
    // adds a triangle of no area. Callers must accept such triangles.
    EXPECT_EQ(points(0.125f, 0), (P{C, {1, 0.5f}, {1, 1}, C, {1, 1}, {1, 1}}));
    EXPECT_EQ(points(0.875f, 0).back().x, 1.0f);
    EXPECT_NEAR(points(0.875f, 0).back().y, 0.0f, 1e-6);
    EXPECT_EQ(points(0.25f, 5), (P{C, {0.5f, 0}, {0, 0}, C, {0, 0}, {0, 0.5f}}));

    const P nearlyFull = points(0.999f, 0);
    // Five triangles: the start edge is split at its middle, so a nearly full sweep crosses its
    // lower half, the three other edges and most of its upper half, stopping just short of y =
    // 0.5.
    EXPECT_EQ(nearlyFull.size(), 15u);
    EXPECT_EQ(nearlyFull.back().x, 1.0f);
    EXPECT_LT(nearlyFull.back().y, 0.5f);
    EXPECT_GT(nearlyFull.back().y, 0.49f);
}

TEST_F(ProgressTest, CircleDrawsTheSectorOrTheWholeImage) {
    auto circle = make<ProgressCircle>(Rectangle(0, 0, 20, 40));
    circle->setMaskImage(mask);
    const float U = 100.0f / 256, V = 10.0f / 256;

    circle->setProgress(0.5f);
    renderSystem.calls.clear();
    circle->drawContent();
    auto draws = renderSystem.texturedDraws();
    ASSERT_EQ(draws.size(), 3u);
    ASSERT_EQ(draws[1].textured.size(), 9u);
    // Vertex 1 is the unit point (1, 0.5) mapped to the 20 by 40 rectangle around the origin: x =
    // -10 + 20 = 10 and y = -20 + 20 = 0. The same fractions applied to the image give u = U and v
    // = V / 2.
    EXPECT_FLOAT_EQ(draws[1].textured[1].x, 10.0f);
    EXPECT_FLOAT_EQ(draws[1].textured[1].y, 0.0f);
    EXPECT_NEAR(draws[1].textured[1].u, U, 1e-6);
    EXPECT_NEAR(draws[1].textured[1].v, V / 2, 1e-6);

    circle->setProgress(2.0f);
    renderSystem.calls.clear();
    circle->drawContent();
    draws = renderSystem.texturedDraws();
    ASSERT_EQ(draws.size(), 3u);
    // From a full circle on, the image is drawn as one plain quad instead of sector triangles; at
    // 0 it is left out, and the background and mask remain.
    drawtesting::expectRect(drawtesting::quadRect(draws[1]), Rectangle(-10, -20, 20, 40));

    circle->setProgress(0.0f);
    renderSystem.calls.clear();
    circle->drawContent();
    EXPECT_EQ(renderSystem.texturedDraws().size(), 2u);
}

}  // namespace
