// The multi-touch debug cursor on a 1024 x 768 UI root in debug mode: presses through the window become
// two or three touch points, Shift drags the mirror centre, the markers, and the release (an empty
// touch list, reported as "-").

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vorn/debug/MultiTouchDebugCursor.h>
#include <vorn/testing/debugtesting.h>

namespace {

using namespace vorn;
using namespace vorn::testing;
using Reports = std::vector<std::string>;

class TouchCursorTest : public DebugTest {
protected:
    void SetUp() override
    {
        DebugTest::SetUp();
        window->width = 1024;
        window->height = 768;
        startDebug();
        LuaInterface::execute(luaState(),
                              "touches = {} ui.OnTouch = function(list) local parts = {} for _, p in ipairs(list) do "
                              "parts[#parts + 1] = string.format('%g,%g', p.x, p.y) end "
                              "table.insert(touches, #parts == 0 and '-' or table.concat(parts, ' ')) end",
                              "", "");
        // Alt held: the UI's cursor update makes the cursor in its cursor container, at the mouse.
        moveMouse(100, 100);
        keyDown(KeyAlt);
        frames(1);
        cursor = MultiTouchDebugCursor::instance();
        ASSERT_NE(cursor, nullptr);
    }
    void TearDown() override
    {
        DebugTest::TearDown();
        EXPECT_EQ(MultiTouchDebugCursor::instance(), nullptr);
    }
    // The touch lists the UI received since the last call, "-" for an empty one.
    Reports reports()
    {
        yarray<ystr> values;
        LuaInterface::executeWithResults("local out = table.concat(touches, '|') touches = {} return out", "", values, "");
        Reports out;
        if (values.empty() || values[0].empty())
            return out;
        for (const ystr& report : values[0].split("|", -1, false))
            out.push_back(report);
        return out;
    }
    // The markers drawn in one frame (translucent squares).
    std::vector<recording::Call> markersOfAFrame()
    {
        renderSystem->calls.clear();
        frames(1);
        std::vector<recording::Call> out;
        for (const recording::Call& call : renderSystem->calls)
            if (call.name == "renderPlainTinted" && call.op == int(tarvo::RenderOperation::TriangleStrip) &&
                call.color.a == 200)
                out.push_back(call);
        return out;
    }

    MultiTouchDebugCursor* cursor = nullptr;
};

TEST_F(TouchCursorTest, APressReportsTheMouseAndItsMirrorAndWithCtrlTheCentre)
{
    EXPECT_EQ(cursor->getClassName(), "MultiTouchDebugCursor");
    EXPECT_EQ(cursor->getName().substr(0, 5), "debug");
    ASSERT_NE(cursor->getParent(), nullptr);
    EXPECT_EQ(cursor->getParent()->getPosition(), vtypes::Vector2(100, 100));
    EXPECT_EQ(cursor->mirrorCentre, vtypes::Vector2(512, 384));

    mouse(tarvo::MouseEvent::Down, 100, 100, 1);
    EXPECT_TRUE(cursor->touchActive);
    EXPECT_EQ(reports(), (Reports{"100,100 924,668"}));
    mouse(tarvo::MouseEvent::Up, 100, 100, 1);
    EXPECT_EQ(reports(), (Reports{"-"}));

    keyDown(KeyControl);
    mouse(tarvo::MouseEvent::Down, 100, 100, 1);
    EXPECT_EQ(reports(), (Reports{"100,100 924,668 512,384"}));
    mouse(tarvo::MouseEvent::Up, 100, 100, 1);
    keyUp(KeyControl);
    reports();
}

TEST_F(TouchCursorTest, OnATabletAltKeepsTheMouseFromBecomingATouch)
{
    cfgMap()["target"] = "tablet";
    frames(1);
    mouse(tarvo::MouseEvent::Down, 100, 100, 1);
    EXPECT_EQ(reports(), (Reports{"100,100 924,668"}));
    mouse(tarvo::MouseEvent::Up, 100, 100, 1);
    EXPECT_EQ(reports(), (Reports{"-"}));

    // Without Alt the mouse is a finger again.
    keyUp(KeyAlt);
    frames(1);
    mouse(tarvo::MouseEvent::Down, 100, 100, 1);
    EXPECT_EQ(reports(), (Reports{"100,100"}));
    mouse(tarvo::MouseEvent::Up, 100, 100, 1);
    EXPECT_EQ(reports(), (Reports{"-"}));
    cfgMap()["target"] = "pc";
}

TEST_F(TouchCursorTest, ShiftDragsTheMirrorCentreAndADragReportsEveryFrame)
{
    keyDown(KeyShift);
    moveMouse(110, 100);
    frames(1);
    EXPECT_EQ(cursor->mirrorCentre, vtypes::Vector2(522, 384));
    keyUp(KeyShift);

    mouse(tarvo::MouseEvent::Down, 110, 100, 1);
    EXPECT_EQ(reports(), (Reports{"110,100 934,668"}));
    // Unchanged points are not reported again.
    frames(1);
    EXPECT_EQ(reports(), Reports{});
    moveMouse(120, 100);
    frames(2);
    EXPECT_EQ(reports(), (Reports{"120,100 924,668", "120,100 924,668"}));
    mouse(tarvo::MouseEvent::Up, 120, 100, 1);
    EXPECT_EQ(reports(), (Reports{"-"}));
    // No more reports until the next press.
    moveMouse(130, 100);
    frames(2);
    EXPECT_EQ(reports(), Reports{});
}

TEST_F(TouchCursorTest, MarkersAreAFiftiethOfTheRootWideInYellowOrangeAndRed)
{
    keyDown(KeyControl);
    const std::vector<recording::Call> draws = markersOfAFrame();
    keyUp(KeyControl);
    ASSERT_EQ(draws.size(), 3u);
    const char* colours[] = {"FFFF00C8", "FF8000C8", "FF0100C8"};
    for (std::size_t k = 0; k < draws.size(); ++k) {
        EXPECT_EQ(draws[k].color.hex(), colours[k]);
        ASSERT_EQ(draws[k].plain.size(), 4u);
        float minX = 1e9f, maxX = -1e9f;
        for (const tarvo::PlainVertex& vertex : draws[k].plain) {
            minX = std::min(minX, vertex.x);
            maxX = std::max(maxX, vertex.x);
        }
        EXPECT_NEAR(maxX - minX, 20.48f, 1e-4f);
    }
}

TEST_F(TouchCursorTest, ReleasingAltDuringATouchEndsIt)
{
    mouse(tarvo::MouseEvent::Down, 100, 100, 1);
    reports();
    keyUp(KeyAlt);
    frames(1);
    EXPECT_EQ(MultiTouchDebugCursor::instance(), nullptr);
    EXPECT_EQ(reports(), (Reports{"-"}));
    // The release goes on to the game.
    EXPECT_TRUE(overlay().onPointerReleased(1));
}

} // namespace
