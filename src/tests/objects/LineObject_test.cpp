// The line object: its points and primitive as text, and what it hands the render system.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tarvoui/testing/uitesting.h>
#include <vorn/objects/LineObject.h>
#include <yktypes/exceptions.h>

using namespace vorn;

namespace {

// A fresh LineObject for each test, made through the class's own factory with a 200 by 100
// rectangle, and a draw() that turns one drawing of it into the recorded renderColored calls.
class LineObjectTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // create() hands back a pointer that has to be downcast, and the static_cast does no
        // check, so the factory must really make a LineObject here. The unique_ptr takes
        // ownership.
        line.reset(static_cast<LineObject*>(LineObject::create("line", vtypes::Rectangle(0, 0, 200, 100))));
    }
    void TearDown() override
    {
        // The object goes before the base fixture is torn down, so its destructor still runs with
        // the test UI in place.
        line.reset();
        UiTest::TearDown();
    }
    // The renderColored calls of one draw of the object.
    std::vector<recording::Call> draw()
    {
        // Calls recorded earlier in the test are dropped first, so the result holds this draw
        // alone and can be counted exactly.
        renderSystem.calls.clear();
        line->draw();
        std::vector<recording::Call> drawn;
        for (const recording::Call& call : renderSystem.calls)
            if (call.name == "renderColored")
                drawn.push_back(call);
        return drawn;
    }

    std::unique_ptr<LineObject> line;
};

struct Point {
    float x, y;
};

// One row: the text for "points", the name for "render_op", the operation number expected in the
// recorded call, and the vertices expected in order.
struct PointsCase {
    const char* points;
    const char* renderOp;
    int op;
    std::vector<Point> vertices;
};

TEST_F(LineObjectTest, PointsTextGivesTheVerticesDrawnWithTheOperation)
{
    // An empty field repeats the point before it: "1,2;;3,4" gives (1,2) twice and a trailing ';'
    // doubles (3,4). With no point before it, the field gives (0,0), so even the empty text yields
    // one vertex. Numbers after the second are dropped, as in "7,8,9".
    const PointsCase cases[] = {
        {"0,0;100,0;100,50", "line_strip", 5, {{0, 0}, {100, 0}, {100, 50}}},
        // A line list with an odd count: the third vertex has no partner, the render system draws one segment.
        {"0,0;100,0;100,50", "line_list", 4, {{0, 0}, {100, 0}, {100, 50}}},
        {"1,2;;3,4", "line_list", 4, {{1, 2}, {1, 2}, {3, 4}}},
        {"1,2;3,4;", "line_list", 4, {{1, 2}, {3, 4}, {3, 4}}},
        {"", "line_list", 4, {{0, 0}}},
        {";5,6", "line_strip", 5, {{0, 0}, {5, 6}}},
        {"1.5,-2.25;7,8,9", "line_strip", 5, {{1.5f, -2.25f}, {7, 8}}},
        // Garbage reads as zeros.
        {"garbage;a,b;3,x", "line_list", 4, {{0, 0}, {0, 0}, {3, 0}}},
    };
    for (const PointsCase& c : cases) {
        SCOPED_TRACE(std::string(c.points) + " " + c.renderOp);
        // The same object serves all rows, so the exact vertex count below also shows that setting
        // "points" replaces the former points instead of adding to them.
        ASSERT_TRUE(line->setProperty("render_op", c.renderOp));
        ASSERT_TRUE(line->setProperty("points", c.points));
        const std::vector<recording::Call> drawn = draw();
        // An ASSERT, since the lines below index the first call.
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].op, c.op);
        ASSERT_EQ(drawn[0].colored.size(), c.vertices.size());
        for (size_t i = 0; i < c.vertices.size(); ++i) {
            EXPECT_FLOAT_EQ(drawn[0].colored[i].x, c.vertices[i].x) << i;
            EXPECT_FLOAT_EQ(drawn[0].colored[i].y, c.vertices[i].y) << i;
            EXPECT_EQ(drawn[0].colored[i].z, 0.0f) << i;
        }
        EXPECT_EQ(line->getProperty("render_op"), c.renderOp);
    }
    // Three vertices make 3 / 2 = 1 whole segment as a list but 3 - 1 = 2 as a strip, which is why
    // the odd list above can keep its third vertex.
    EXPECT_EQ(tarvo::RenderSystem::getPrimitiveCount(3, tarvo::RenderOperation::LineList), 1);
    EXPECT_EQ(tarvo::RenderSystem::getPrimitiveCount(3, tarvo::RenderOperation::LineStrip), 2);
}

TEST_F(LineObjectTest, PointsReadBackWithSixDecimalsAndNothingIsDrawnWithoutPoints)
{
    // An object whose points were never set differs from one set to the empty text: it has no
    // vertex at all, so draw() records no call.
    EXPECT_EQ(line->getProperty("points"), "");
    EXPECT_EQ(line->getProperty("render_op"), "line_list");
    EXPECT_TRUE(draw().empty());

    line->setProperty("points", "0,0;100,0");
    EXPECT_EQ(line->getProperty("points"), "0.000000,0.000000;100.000000,0.000000");
    line->setProperty("points", "-1.5,2");
    EXPECT_EQ(line->getProperty("points"), "-1.500000,2.000000");
}

TEST_F(LineObjectTest, AnUnknownRenderOpThrowsNamingItAndKeepsTheOperation)
{
    line->setProperty("render_op", "line_strip");
    // Names must match exactly: the empty text and the upper case spelling of a valid name are
    // refused as well.
    for (const char* bad : {"lines", "", "LINE_LIST"}) {
        try {
            line->setProperty("render_op", bad);
            ADD_FAILURE() << "no exception for '" << bad << "'";
        } catch (const yktypes::exception& e) {
            const std::string message = e.getMessage();
            // The message is compared from its end, because the prefix in front of it varies in
            // length; of the prefix just the opening bracket is checked.
            const std::string expected = std::string("LineObject: invalid render op '") + bad + "'";
            EXPECT_GE(message.size(), expected.size());
            EXPECT_EQ(message.substr(message.size() - expected.size()), expected);
            EXPECT_EQ(message[0], '[') << "the base exception's position prefix";
        }
        // The operation set before the loop survives each refusal, so the throw comes before
        // anything is stored.
        EXPECT_EQ(line->getProperty("render_op"), "line_strip");
    }
}

TEST_F(LineObjectTest, EachPointKeepsTheColourItWasAddedInAndIsDrawnInTheRenderSystemsWord)
{
    // The colour has to be set before the points, as the text carries none and the points take the
    // object's current colour.
    line->setColor(tarvo::Color(0x11, 0x22, 0x33, 0x44));
    line->setProperty("points", "0,0;10,10");
    line->setColor(tarvo::Color(0xAA, 0xBB, 0xCC, 0xDD));
    // addPoint brings its own colour, so the 0xAABBCCDD just set does not show in this third
    // point.
    line->addPoint(20, 5, tarvo::Color(1, 2, 3, 4));

    ASSERT_EQ(line->points.size(), 3u);
    EXPECT_EQ(line->points[0].color, 0x11223344u) << "r<<24 | g<<16 | b<<8 | a";
    EXPECT_EQ(line->points[2].color, 0x01020304u);

    const std::vector<recording::Call> drawn = draw();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].colored.size(), 3u);
    // The recording render system's words are a<<24 | r<<16 | g<<8 | b.
    EXPECT_EQ(drawn[0].colored[0].color, 0x44112233u);
    EXPECT_EQ(drawn[0].colored[1].color, 0x44112233u) << "a later colour does not recolour a point";
    EXPECT_EQ(drawn[0].colored[2].color, 0x04010203u);

    // Setting the points again takes the colour of now.
    line->setProperty("points", "1,1");
    EXPECT_EQ(line->points[0].color, 0xAABBCCDDu);
}

TEST_F(LineObjectTest, ItsTypeAndPropertiesFollowTheObjectsAndOtherNamesGoToTheObject)
{
    EXPECT_EQ(line->getClassName(), "LineObject");
    const tarvoui::PropertyDescriptions properties = line->getPropertyDescriptions();
    const tarvoui::PropertyDescriptions base = tarvoui::Object::propertyDescriptions();
    // The object's own two properties come after the inherited ones, whose order stays the same,
    // so base.size() is the index of "points".
    ASSERT_EQ(properties.size(), base.size() + 2);
    for (size_t i = 0; i < base.size(); ++i)
        EXPECT_EQ(properties[i].name, base[i].name);
    EXPECT_EQ(properties[base.size()].name, "points");
    EXPECT_EQ(properties[base.size() + 1].name, "render_op");
    EXPECT_EQ(properties[base.size()].type, tarvoui::PropertyDescription::String);
    EXPECT_EQ(properties[base.size() + 1].type, tarvoui::PropertyDescription::String);

    EXPECT_TRUE(line->setProperty("x", "12"));
    EXPECT_EQ(line->getX(), 12.0f);
    EXPECT_EQ(line->getProperty("x"), "12.000000");
}

} // namespace
