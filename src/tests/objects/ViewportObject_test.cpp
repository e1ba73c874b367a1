// The viewport object: its viewport properties, the input it swallows, its stillness while loading, and
// the debug child's hatching.

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tarvoui/tarvoui.h>
#include <vorn/core/Transitions.h>
#include <vorn/objects/ViewportObject.h>
#include <vorn/testing/objecttesting.h>
#include <vorn/testing/scenetesting.h>
#include <vorn/ui/SceneZoomControl.h>

using namespace vorn;

namespace {

// Takes every press and release offered to it.
class Target : public tarvoui::Object {
public:
    using Object::Object;
    // The comma counts the call and then returns true, so the event is reported as handled.
    bool handleMouseDown(int) override { return ++downs, true; }
    bool handleMouseUp(int) override { return ++ups, true; }
    bool handleMouseMove() override { return ++moves, true; }
    int downs = 0;
    int ups = 0;
    int moves = 0;
};

// Puts one VornViewportObject of 1000 by 600 into the dataset "ui", which gives it the full name
// "ui.vorn". Its rectangle starts at the origin, so positions in the tests can be read as offsets
// inside the viewport object.
class ViewportTest : public vorn::testing::ObjectsTestBase {
protected:
    ViewportTest() : ObjectsTestBase("ui") {}
    void SetUp() override
    {
        ObjectsTestBase::SetUp();
        viewport = new VornViewportObject("vorn", vtypes::Rectangle(0, 0, 1000, 600));
        // The object is registered with the dataset and the fixture keeps a plain pointer, which
        // it does not delete itself.
        dataset->registerObjects(viewport);
    }
    void TearDown() override
    {
        // The outline switch is global and not part of the viewport, so it is turned off again or
        // it would carry over into the next test.
        tarvoui::setDrawDebugOutlines(false);
        ObjectsTestBase::TearDown();
    }

    // The debug child of a viewport of the size with the viewport fractions, drawn once.
    const yarray<tarvo::ColoredVertex>& hatch(float w, float h, const char* fractions)
    {
        viewport->setWidth(w);
        viewport->setHeight(h);
        viewport->setProperty("viewport", fractions);
        theUI.developer = true;
        viewport->setProperty("debug", "1");
        tarvoui::setDrawDebugOutlines(true);
        viewport->update(0.0f);
        EXPECT_NE(viewport->getDebugObject(), nullptr);
        // The child gets the size directly, so the drawing does not depend on a layout pass having
        // carried the viewport's new size over.
        viewport->getDebugObject()->setWidth(w);
        viewport->getDebugObject()->setHeight(h);
        viewport->getDebugObject()->drawDebug();
        return viewport->getDebugObject()->getVertices();
    }

    VornViewportObject* viewport = nullptr;
};

// ---- properties ----

struct PropertyCase {
    const char* property;
    const char* value;
    const char* viewport;  // "viewport" read afterwards
};

// Runs the one test below for each row of kPropertyCases.
class ViewportProperties : public ViewportTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(ViewportProperties, SetClampsAndReadsBack)
{
    const PropertyCase& c = GetParam();
    // Four different starting values, so a row shows which parts a property touches and which it
    // leaves alone.
    viewport->setProperty("viewport", "0.1,0.2,0.3,0.4");
    // True is expected for the junk rows too: the result says that the name is known, not that the
    // value was usable.
    EXPECT_TRUE(viewport->setProperty(c.property, c.value));
    EXPECT_EQ(viewport->getProperty("viewport"), c.viewport);
}

const PropertyCase kPropertyCases[] = {
    {"viewport", "0.5,0.5,0.8,0.8", "0.500000,0.500000,0.500000,0.500000"},
    {"viewport_x", "2", "1.000000,0.200000,0.000000,0.400000"},
    {"viewport_y", "0.9", "0.100000,0.900000,0.300000,0.100000"},
    {"viewport_w", "-1", "0.100000,0.200000,0.000000,0.400000"},
    {"viewport_h", "junk", "0.100000,0.200000,0.300000,0.000000"},
    {"viewport", "-3,0,1,1", "0.000000,0.000000,1.000000,1.000000"},
    {"viewport", "nan,0.5,inf,1", "0.000000,0.500000,1.000000,0.500000"},
    // Junk changes nothing.
    {"viewport", "0.1,0.1,0.5", "0.100000,0.200000,0.300000,0.400000"},
    {"viewport", "0,0,1,1,1", "0.100000,0.200000,0.300000,0.400000"},
    {"viewport", "a,b,c,d", "0.100000,0.200000,0.300000,0.400000"},
    {"viewport", "0,0,,1", "0.100000,0.200000,0.300000,0.400000"},
    {"viewport", "", "0.100000,0.200000,0.300000,0.400000"},
};

INSTANTIATE_TEST_SUITE_P(Viewport, ViewportProperties, ::testing::ValuesIn(kPropertyCases));

TEST_F(ViewportTest, SinglePropertiesDebugAndDescriptions)
{
    // The default is the full area, and setViewport takes its arguments in the same order as the
    // text: x, y, width, height.
    EXPECT_EQ(viewport->getProperty("viewport"), "0.000000,0.000000,1.000000,1.000000");
    viewport->setViewport(0.25f, 0.5f, 0.5f, 0.25f);
    EXPECT_EQ(viewport->getProperty("viewport_x"), "0.250000");
    EXPECT_EQ(viewport->getProperty("viewport_y"), "0.500000");
    EXPECT_EQ(viewport->getProperty("viewport_w"), "0.500000");
    EXPECT_EQ(viewport->getProperty("viewport_h"), "0.250000");
    EXPECT_EQ(viewport->getProperty("debug"), "0");
    EXPECT_TRUE(viewport->setProperty("debug", "True"));
    EXPECT_EQ(viewport->getProperty("debug"), "1");
    EXPECT_EQ(viewport->getProperty("x"), "0.000000");
    EXPECT_EQ(viewport->getClassName(), "VornViewportObject");

    const tarvoui::PropertyDescriptions list = VornViewportObject::propertyDescriptions();
    const std::size_t base = tarvoui::Object::propertyDescriptions().size();
    std::vector<std::string> own;
    // The own properties follow the inherited ones. Name and type number are joined into one text,
    // so a single comparison covers order, names and types.
    for (std::size_t i = base; i < list.size(); ++i)
        own.push_back(list[i].name + ":" + std::to_string(int(list[i].type)));
    EXPECT_EQ(own, (std::vector<std::string>{"viewport_x:1", "viewport_y:1", "viewport_w:1", "viewport_h:1",
                                             "viewport:5", "debug:4"}));
}

// ---- input and stillness ----

TEST_F(ViewportTest, InputIsSwallowedWhileTheSceneIsLockedOrATransitionRuns)
{
    auto* target = new Target("target", vtypes::Rectangle(10, 10, 100, 100));
    viewport->attachChild(target);
    dataset->registerObjects(target);
    // Inside the target's rectangle, which spans 10 to 110 both ways. Otherwise the counters would
    // stay at 0 for the wrong reason.
    tarvoui::setCursorPosition(vtypes::Vector2(50, 50));

    TransitionManager transition;
    // Sets one blocker at a time, so each must be enough alone: pass 0 locks the scene, pass 1 has
    // a pending transition.
    for (int blocker = 0; blocker < 2; ++blocker) {
        session().sceneLocked = blocker == 0;
        session().pendingTransition = blocker == 1 ? &transition : nullptr;
        EXPECT_TRUE(viewport->onMouseDown(1));
        EXPECT_TRUE(viewport->onMouseUp(1));
        // Moves are kept from the target as well but reported as not handled, unlike presses and
        // releases.
        EXPECT_FALSE(viewport->onMouseMove());
    }
    EXPECT_EQ(target->downs + target->ups + target->moves, 0);

    // A default session clears both blockers. The target then counts one press and one release,
    // which proves that it could be reached all along.
    session() = Session();
    EXPECT_TRUE(viewport->onMouseDown(1));
    EXPECT_TRUE(viewport->onMouseUp(1));
    EXPECT_EQ(target->downs, 1);
    EXPECT_EQ(target->ups, 1);
}

TEST_F(ViewportTest, ATouchPanSwallowsOnlyTheRelease)
{
    auto* target = new Target("target", vtypes::Rectangle(10, 10, 100, 100));
    viewport->attachChild(target);
    dataset->registerObjects(target);
    tarvoui::setCursorPosition(vtypes::Vector2(50, 50));
    // While the scene is being dragged, the press still arrives at the target, but the release
    // ends the drag and must not count as a click. Both calls return true, so the counters are
    // what tells the two apart.
    zoomState().state = SceneZoomControl::Dragging;
    EXPECT_TRUE(viewport->onMouseDown(1));
    EXPECT_TRUE(viewport->onMouseUp(1));
    EXPECT_EQ(target->downs, 1);
    EXPECT_EQ(target->ups, 0);
}

TEST_F(ViewportTest, AnimationsStandStillWhileLoadingOrPaused)
{
    auto* child = new tarvoui::Object("child", vtypes::Rectangle(0, 0, 10, 10));
    viewport->attachChild(child);
    dataset->registerObjects(child);
    // A move of 100 in one second, so an update of 0.5 s that is let through shows as 50.
    child->moveX(100.0f, 1.0f);
    theUI.loading = true;
    viewport->update(0.5f);
    EXPECT_EQ(child->getX(), 0.0f);
    theUI.loading = false;
    session().paused = true;
    viewport->update(0.5f);
    EXPECT_EQ(child->getX(), 0.0f);
    session().paused = false;
    viewport->update(0.5f);
    // Exactly one half second has counted. The time that passed while loading and while paused is
    // dropped, not saved up, or x would now be at 100.
    EXPECT_NEAR(child->getX(), 50.0f, 0.01f);
}

// ---- the debug child ----

TEST_F(ViewportTest, TheDebugChildLivesOnlyInDeveloperModeWithDebugAndTheSwitchOn)
{
    viewport->setProperty("debug", "1");
    tarvoui::setDrawDebugOutlines(true);
    viewport->update(0.0f);
    EXPECT_EQ(viewport->getDebugObject(), nullptr) << "not in developer mode";

    theUI.developer = true;
    viewport->update(0.0f);
    ViewportDebugObject* child = viewport->getDebugObject();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getFullName(), "ui.vorn/debug");
    // Kept by the viewport: a script can destroy it only along with the viewport.
    const tarvoui::KeptPart kept = tarvoui::findKeptPart(child, false);
    EXPECT_EQ(kept.part, child);
    ASSERT_NE(kept.by, nullptr);
    EXPECT_EQ(kept.by->describe(), "the viewport 'ui.vorn'");
    EXPECT_EQ(tarvoui::findKeptPart(viewport, false).part, nullptr);
    EXPECT_EQ(child->getParent(), viewport);
    EXPECT_EQ(child->getRect(), vtypes::Rectangle(0, 0, 1000, 600));
    // The child covers the whole viewport and lies on top through its z order, so it must take no
    // input, or it would hide the scene from the mouse. The four anchors let it follow the
    // viewport's size.
    EXPECT_EQ(child->hitTest, tarvoui::Object::HIT_TEST_DISABLED_RECURSIVE);
    EXPECT_EQ(child->getZOrder(), 10000000);
    EXPECT_TRUE(child->anchorLeft && child->anchorRight && child->anchorTop && child->anchorBottom);
    viewport->update(0.0f);
    // A further update keeps the existing child instead of making a second one.
    EXPECT_EQ(viewport->getDebugObject(), child);

    tarvoui::setDrawDebugOutlines(false);
    viewport->update(0.0f);
    EXPECT_EQ(viewport->getDebugObject(), nullptr);
    EXPECT_EQ(dataset->tryGetObject("vorn/debug"), nullptr);

    // Destroyed by someone else, it is made again at the next update.
    tarvoui::setDrawDebugOutlines(true);
    viewport->update(0.0f);
    viewport->destroyChildren();
    // The viewport notices the loss at once: its pointer reads null before the next update and
    // does not dangle.
    EXPECT_EQ(viewport->getDebugObject(), nullptr);
    viewport->update(0.0f);
    EXPECT_NE(viewport->getDebugObject(), nullptr);
}

// Rectangles of six vertices each, as (x, y, w, h) from the top left of the debug child's draw
// rectangle, and colour.
struct DrawnRect {
    float x, y, w, h;
    uint32_t color;
};

// Turns the vertex list back into rectangles. Vertex 0 of each six is the top left corner and
// vertex 2 the opposite one, so their difference is the size. The colour is taken from the first
// vertex. Writing the limit as i + 5 < size avoids an unsigned underflow on an empty list.
std::vector<DrawnRect> rectsOf(const yarray<tarvo::ColoredVertex>& vertices, const tarvoui::Object* child)
{
    const vtypes::Rectangle origin = child->getDrawRect();
    std::vector<DrawnRect> rects;
    for (std::size_t i = 0; i + 5 < vertices.size(); i += 6)
        rects.push_back({vertices[i].x - origin.x, vertices[i].y - origin.y, vertices[i + 2].x - vertices[i].x,
                         vertices[i + 2].y - vertices[i].y, vertices[i].color});
    return rects;
}

TEST_F(ViewportTest, HatchingOutsideAQuarterInsetViewport)
{
    // A quarter inset on 200 by 200 puts the viewport at 50 to 150 both ways. The yellow
    // rectangles hatch what lies outside it, the red ones its inside.
    const yarray<tarvo::ColoredVertex>& vertices = hatch(200, 200, "0.25,0.25,0.5,0.5");
    const std::vector<DrawnRect> rects = rectsOf(vertices, viewport->getDebugObject());
    const uint32_t yellow = renderSystem.getNativeColorUInt(tarvo::Color(255, 204, 0, 40));
    const uint32_t red = renderSystem.getNativeColorUInt(tarvo::Color(255, 31, 0, 40));
    // VW 100: n 5, m 3, s 100 / 3. Bands at y 0, 2s and 4s; the first lies above the viewport.
    const float s = 100.0f / 3.0f;
    // The band at 2s (66.7 to 100) crosses the viewport and is split into a left and a right
    // piece. The one at 4s (133.3 to 166.7) passes the lower edge at 150, so the part between them
    // appears below it with height 5s - 150 = 16.7. The red bars come in the order top, bottom,
    // left, right; with three stripes across, the sides are the first and third and no stripe is
    // left between them.
    const std::vector<DrawnRect> expected = {
        {0, 0, 200, s, yellow},
        {0, 2 * s, 50, s, yellow},
        {150, 2 * s, 50, s, yellow},
        {0, 4 * s, 50, s, yellow},
        {150, 4 * s, 50, s, yellow},
        {50, 150, 100, 5 * s - 150, yellow},
        {50, 50, 100, s, red},
        {50, 150 - s, 100, s, red},
        {50, 50 + s, s, 100 - 2 * s, red},
        {150 - s, 50 + s, s, 100 - 2 * s, red},
    };
    ASSERT_EQ(rects.size(), expected.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_NEAR(rects[i].x, expected[i].x, 0.01f) << i;
        EXPECT_NEAR(rects[i].y, expected[i].y, 0.01f) << i;
        EXPECT_NEAR(rects[i].w, expected[i].w, 0.01f) << i;
        EXPECT_NEAR(rects[i].h, expected[i].h, 0.01f) << i;
        EXPECT_EQ(rects[i].color, expected[i].color) << i;
    }
    ASSERT_EQ(renderSystem.countCalls("renderColored"), 1);
    // Ten rectangles of six vertices, sent in a single call.
    EXPECT_EQ(renderSystem.calls.back().colored.size(), 60u);
}

TEST_F(ViewportTest, AThousandPixelViewportHas49Stripes)
{
    const yarray<tarvo::ColoredVertex>& vertices = hatch(1000, 600, "0,0,1,1");
    const std::vector<DrawnRect> rects = rectsOf(vertices, viewport->getDebugObject());
    // A full viewport hatches nothing outside: stripes at 2s, 4s, ... 46s, then the four bars.
    const float s = 1000.0f / 49.0f;
    // Of 49 stripes across, the first and last are the side bars at 0 and 48s; every second one
    // between them, from 2s to 46s, is drawn, which makes 23. The four bars follow.
    ASSERT_EQ(rects.size(), 23u + 4u);
    for (int i = 0; i < 23; ++i) {
        EXPECT_NEAR(rects[i].x, 2.0f * s * float(i + 1), 0.01f);
        EXPECT_NEAR(rects[i].w, s, 0.001f);
        EXPECT_NEAR(rects[i].y, s, 0.01f);
        // The stripes run between the top and bottom bars, each s high: with s about 20.4 that
        // leaves 600 - 40.8 = 559.2.
        EXPECT_NEAR(rects[i].h, 600.0f - 2.0f * s, 0.01f);
    }
    EXPECT_NEAR(rects[23].w, 1000.0f, 0.01f);
    EXPECT_NEAR(rects[23].h, s, 0.001f);
}

TEST_F(ViewportTest, AVeryTallObjectGrowsTheVertexBuffer)
{
    const yarray<tarvo::ColoredVertex>& vertices = hatch(1000, 20000, "0.1,0.1,0.5,0.5");
    // Bands every 2s over 20,000 pixels, up to four rectangles each: far beyond 2,048 vertices.
    EXPECT_GT(vertices.size(), 2048u);
    EXPECT_EQ(vertices.size() % 6, 0u);
    ASSERT_FALSE(renderSystem.calls.empty());
    // The whole list must reach the render system in the last call, not just what fitted before
    // the buffer grew.
    EXPECT_EQ(renderSystem.calls.back().colored.size(), vertices.size());
    float lowest = 0.0f;
    for (const tarvo::ColoredVertex& vertex : vertices)
        lowest = std::max(lowest, vertex.y - viewport->getDebugObject()->getDrawRect().y);
    // The lowest vertex may not pass the object's lower edge, yet has to come close to it, so the
    // bands are neither overrun nor cut short.
    EXPECT_LE(lowest, 20000.0f);
    EXPECT_GT(lowest, 19900.0f);
}

TEST_F(ViewportTest, AnInfinitelyTallObjectDrawsWithoutHanging)
{
    // Stepping band by band down to an infinite edge would never end, so the drawing has to limit
    // itself. The test asks for some vertices and for the call to return.
    const yarray<tarvo::ColoredVertex>& vertices = hatch(100, std::numeric_limits<float>::infinity(), "0,0,1,0.5");
    EXPECT_GT(vertices.size(), 0u);
}

// The zoomed scene's root on the booted test game.
class ZoomedSceneTest : public vorn::testing::SceneTest {};

TEST_F(ZoomedSceneTest, TheRootIsClampedSoTheZoomedSceneCoversTheViewport)
{
    switchTo("ch1.room1");
    tarvoui::Object* root = activeScene()->getRootObject();
    ASSERT_NE(root, nullptr);
    const float W = engineViewport()->getWidth();
    const float H = engineViewport()->getHeight();
    // The root gets the size of the viewport object, so at scale 2 the scene is 2W by 2H and can
    // shift by at most W and H before an edge shows.
    root->setWidth(W);
    root->setHeight(H);
    struct Case {
        float x, y, wantX, wantY;
    };
    // Scale 2 on the full viewport keeps x in [-W, 0] and y in [-H, 0].
    for (const Case& c : {Case{10, 10, 0, 0}, Case{-5, -6, -5, -6}, Case{-5 * W, -5 * H, -W, -H}}) {
        setZoomedSceneRootPosition(2.0f, c.x, c.y);
        EXPECT_FLOAT_EQ(root->getX(), c.wantX) << c.x;
        EXPECT_FLOAT_EQ(root->getY(), c.wantY) << c.y;
    }
    // A viewport in the right half: the left edge may not show past its start.
    auto* viewport = dynamic_cast<VornViewportObject*>(engineViewport().get());
    ASSERT_NE(viewport, nullptr);
    viewport->setViewport(0.5f, 0.0f, 0.5f, 1.0f);
    setZoomedSceneRootPosition(2.0f, 0.0f, 0.0f);
    // At scale 2 the scene's point 0.5W lies at 2 * 0.5W + x, which meets the viewport's start at
    // 0.5W when x is -0.5W. The requested 0 is pulled down to that.
    EXPECT_FLOAT_EQ(root->getX(), -0.5f * W);
    // A running move is stopped so it does not undo the position.
    viewport->setViewport(0.0f, 0.0f, 1.0f, 1.0f);
    // The full viewport is restored first, so that -3 lies within the limits and is not clamped.
    // The move would carry the root towards -W, and the two frames give it the chance to do so if
    // it were still running.
    root->move(-W, 0.0f, 1.0f);
    setZoomedSceneRootPosition(2.0f, -3.0f, 0.0f);
    frames(2);
    EXPECT_FLOAT_EQ(root->getX(), -3.0f);
}

} // namespace
