// The action-map objects' debug drawing through OpenGL, read back with a screenshot: a map's regions
// in their colours at half alpha, stretched to the object; in select mode one region with a white
// interior and a black border; a shape without a map filled in its colour around its centre marker;
// nothing while the overlay is off or before the map was read.

#include <vorn/testing/enginegltesting.h>

#include <vorn/core/Chapter.h>
#include <vorn/objects/ActionMapObject.h>
#include <vorn/testing/actionmaptesting.h>

using namespace vorn;

namespace {

using tarvoui::testing::Rgb;
using vorn::testing::AmpFile;
using vorn::testing::filledRegion;

// A chapter "gl" whose map "doors" of 64 x 48 has a red square (0,0)-(15,15) and a green rectangle
// (32,8)-(47,23).
class ActionMapDebugGl : public vorn::testing::EngineGlTest {
protected:
    void prepareGame() override
    {
        yktypes::Dir::create(game / "data/chapters/gl/action_maps");
        std::ofstream(game / "data/chapters/gl/gl.datadef") << "<Dataset/>\n";
        AmpFile map;
        map.width = 64;
        map.height = 48;
        map.regions = {filledRegion(0xFF0000, 0, 0, 15, 15), filledRegion(0x00FF00, 32, 8, 47, 23)};
        map.write(game / "data/chapters/gl/action_maps/doors.amp");
    }
    void SetUp() override
    {
        EngineGlTest::SetUp();
        chapter = new Chapter("data/chapters/gl/gl.datadef");
        chapter->load();
    }
    void TearDown() override
    {
        delete chapter;
        EngineGlTest::TearDown();
    }
    ActionMapObject* add(const char* name, vtypes::Rectangle rect)
    {
        auto* object = static_cast<ActionMapObject*>(ActionMapObject::create(name, rect));
        chapter->registerObjects(object);
        ui()->getRootObject()->attachChild(object);
        return object;
    }
    Shot draw()
    {
        tarvo::renderSystem->clear(true, false);
        ui()->draw();
        return shoot();
    }
    static void expectNear(const Rgb& pixel, const Rgb& expected, const char* what)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pixel[i], expected[i], 4) << what << " channel " << i;
    }

    Chapter* chapter = nullptr;
};

TEST_F(ActionMapDebugGl, TheOverlayShowsRegionsSelectModeAndShapesInTheirColours)
{
    // The whole map over the left half of the window, stretched to twice its height.
    ActionMapObject* all = add("all", vtypes::Rectangle(0, 0, 64, 96));
    all->setProperty("file", "doors");
    // The red region alone in select mode, one window pixel a map pixel, at the top right.
    ActionMapObject* select = add("select", vtypes::Rectangle(64, 0, 64, 48));
    select->setProperty("file", "doors");
    select->setProperty("color", "FF0000");
    select->setProperty("select_mode", "1");
    // A blue ellipse without a map at the bottom right.
    ActionMapObject* ellipse = add("ellipse", vtypes::Rectangle(64, 48, 64, 48));
    ellipse->setProperty("color", "0000FF");
    ellipse->setProperty("shape", "ellipse");

    Shot off = draw();
    expectNear(off.at(10, 10), {0, 0, 0}, "overlay off");
    expectNear(off.at(96, 72), {0, 0, 0}, "overlay off");

    actionMapDebugEnabled() = true;
    // A map is read at its first lookup (the pointer over it, a click); until then it draws nothing.
    expectNear(draw().at(5, 10), {0, 0, 0}, "map not read yet");
    EXPECT_EQ(all->getProperty("colors"), "FF0000,00FF00");
    Shot shot = draw();
    // Map x = window x, map y = window y / 2.
    expectNear(shot.at(5, 10), {127, 0, 0}, "red region");
    expectNear(shot.at(40, 30), {0, 127, 0}, "green region");
    expectNear(shot.at(24, 10), {0, 0, 0}, "between the regions");
    expectNear(shot.at(40, 60), {0, 0, 0}, "below the regions");
    // Select mode: the inside of the red square white at half alpha, its two-pixel border black.
    expectNear(shot.at(64 + 7, 7), {127, 127, 127}, "select-mode interior");
    expectNear(shot.at(64 + 1, 7), {0, 0, 0}, "select-mode border");
    expectNear(shot.at(64 + 30, 7), {0, 0, 0}, "outside the selected region");
    // The ellipse: blue at alpha 128 inside (off the marker at its centre), nothing in the corner.
    expectNear(shot.at(96, 56), {0, 0, 128}, "inside the ellipse");
    const Rgb marker = shot.at(96, 72);
    EXPECT_GT(marker[0], 60) << "the centre marker's white outline or black fill over blue";
    expectNear(shot.at(66, 50), {0, 0, 0}, "ellipse corner");
}

} // namespace
