// The multi-touch debug cursor on a 1024 x 768 UI root in debug mode: presses through the window become
// two or three touch points, Shift drags the mirror centre, the markers, and the release (an empty
// touch list, reported as "-").

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tarvoui/container.h>
#include <vorn/MultiTouchDebugCursor.h>
#include <vorn/testing/debugtesting.h>

namespace {

using namespace vorn::testing;
using Reports = std::vector<std::string>;

// Each test starts with the debug cursor already made in a one-pixel holder at (100, 100). A
// script hook collects the touch lists the UI reports, and the helpers read those lists and the
// markers drawn.
class TouchCursorTest : public DebugTest {
protected:
    void SetUp() override
    {
        DebugTest::SetUp();
        // The mirror centre the tests expect at first, (512, 384), is half of this size.
        window->width = 1024;
        window->height = 768;
        startDebug();
        // The hook writes each touch list as one entry, its points as "x,y" parted by spaces. An
        // empty list becomes "-", so a release can be told from no report at all.
        LuaInterface::execute(luaState,
                              "touches = {} ui.OnTouch = function(list) local parts = {} for _, p in ipairs(list) do "
                              "parts[#parts + 1] = string.format('%g,%g', p.x, p.y) end "
                              "table.insert(touches, #parts == 0 and '-' or table.concat(parts, ' ')) end",
                              "", "");
        // The cursor container as the UI's cursor update makes it, at the mouse.
        holder = new tarvoui::Container("debugui_test_cursor", vtypes::Rectangle(100, 100, 1, 1));
        ui->getRootObject()->attachAndRegisterChild(holder);
        keyDown(KeyAlt);
        ASSERT_EQ(overlay().getCursorName(), "vorn_debug_multitouch_cursor");
        overlay().createCursor("vorn_debug_multitouch_cursor", holder);
        cursor = MultiTouchDebugCursor::instance;
        moveMouse(100, 100);
    }
    void TearDown() override
    {
        // The holder is null when a test has already destroyed it. Destroying it takes the cursor
        // along, which must clear `instance` before the base class tears the UI down.
        if (holder)
            uiChapter().destroyObjects(holder);
        EXPECT_EQ(MultiTouchDebugCursor::instance, nullptr);
        DebugTest::TearDown();
    }
    Reports reports()
    {
        yarray<ystr> values;
        // Reading empties the script table, so each call returns only what arrived since the last
        // one. The "|" between reports cannot occur inside a report.
        LuaInterface::executeWithResults("local out = table.concat(touches, '|') touches = {} return out", "", values, "");
        Reports out;
        if (values.empty() || values[0].empty())
            return out;
        for (const ystr& report : values[0].split("|", -1, false))
            out.push_back(report);
        return out;
    }
    std::vector<recording::Call> markerDraws()
    {
        renderSystem->calls.clear();
        // The cursor does its per-frame work while drawing, so the tests also call this helper as
        // "one frame passes" and ignore the result.
        cursor->drawContent();
        std::vector<recording::Call> out;
        for (const recording::Call& call : renderSystem->calls)
            if (call.name == "renderPlainTinted" && call.op == int(tarvo::RenderOperation::TriangleStrip))
                out.push_back(call);
        return out;
    }

    tarvoui::Container* holder = nullptr;
    MultiTouchDebugCursor* cursor = nullptr;
};

TEST_F(TouchCursorTest, APressReportsTheMouseAndItsMirrorAndWithCtrlTheCentre)
{
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->getClassName(), "MultiTouchDebugCursor");
    EXPECT_EQ(cursor->getParent(), holder);
    EXPECT_EQ(cursor->getName().substr(0, 5), "debug");
    EXPECT_EQ(cursor->mirrorCentre, vtypes::Vector2(512, 384));

    mouse(tarvo::MouseEvent::Down, 100, 100, 1);
    EXPECT_TRUE(cursor->touchActive);
    // The second point mirrors the first through the centre: 2 * 512 - 100 = 924 and 2 * 384 - 100
    // = 668.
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

TEST_F(TouchCursorTest, ShiftDragsTheMirrorCentreAndADragReportsEveryFrame)
{
    // This draw lets the cursor see the holder at (100, 100). The next one, with Shift held, finds
    // it 10 further right and moves the centre from 512 to 522.
    markerDraws();
    keyDown(KeyShift);
    holder->setPosition(110, 100);
    markerDraws();
    EXPECT_EQ(cursor->mirrorCentre, vtypes::Vector2(522, 384));
    keyUp(KeyShift);

    mouse(tarvo::MouseEvent::Down, 110, 100, 1);
    // The moved centre shows in the mirrored point: 2 * 522 - 110 = 934.
    EXPECT_EQ(reports(), (Reports{"110,100 934,668"}));
    // Unchanged points are not reported again.
    markerDraws();
    EXPECT_EQ(reports(), Reports{});
    holder->setPosition(120, 100);
    markerDraws();
    markerDraws();
    // Two draws give two equal reports: once the press has become a drag, a pointer at rest is
    // reported too, unlike in the draw before the move. The mirrored x is 2 * 522 - 120 = 924.
    EXPECT_EQ(reports(), (Reports{"120,100 924,668", "120,100 924,668"}));
    mouse(tarvo::MouseEvent::Up, 120, 100, 1);
    EXPECT_EQ(reports(), (Reports{"-"}));
    // No more reports until the next press.
    markerDraws();
    EXPECT_EQ(reports(), Reports{});
}

TEST_F(TouchCursorTest, MarkersAreAFiftiethOfTheRootWideInYellowOrangeAndRed)
{
    keyDown(KeyControl);
    const std::vector<recording::Call> draws = markerDraws();
    keyUp(KeyControl);
    ASSERT_EQ(draws.size(), 3u);
    const char* colours[] = {"FFFF00C8", "FF8000C8", "FF0100C8"};
    for (std::size_t k = 0; k < draws.size(); ++k) {
        EXPECT_EQ(draws[k].op, int(tarvo::RenderOperation::TriangleStrip));
        EXPECT_EQ(draws[k].color.hex(), colours[k]);
        ASSERT_EQ(draws[k].plain.size(), 4u);
        // Start values beyond any coordinate, so the first vertex replaces both.
        float minX = 1e9f, maxX = -1e9f;
        for (const tarvo::PlainVertex& vertex : draws[k].plain) {
            minX = std::min(minX, vertex.x);
            maxX = std::max(maxX, vertex.x);
        }
        // 1024 / 50 = 20.48. Half of that, 10.24, is the offset expected of the first marker
        // below.
        EXPECT_NEAR(maxX - minX, 20.48f, 1e-4f);
    }
    // The first marker is centred on the parent: its square starts half a side up and left.
    EXPECT_FLOAT_EQ(draws[0].plain[0].x, -10.24f);
    EXPECT_FLOAT_EQ(draws[0].plain[0].y, -10.24f);
}

TEST_F(TouchCursorTest, DestroyingTheCursorDuringATouchEndsIt)
{
    mouse(tarvo::MouseEvent::Down, 100, 100, 1);
    // Drops the report of the press, so that the "-" read below can only come from the
    // destruction.
    reports();
    uiChapter().destroyObjects(holder);
    // Keeps TearDown() from destroying the holder a second time.
    holder = nullptr;
    EXPECT_EQ(reports(), (Reports{"-"}));
    // The next release goes on to the game.
    EXPECT_TRUE(overlay().onPointerReleased(1));
}

} // namespace
