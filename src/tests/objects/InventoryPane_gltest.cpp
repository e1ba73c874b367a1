// The inventory pane's row drawn through OpenGL, read back with a screenshot: wherever the row stands,
// nothing of it (items, selectors) shows outside the pane's container, and at rest on a page that page's
// items fill their slots.

#include <vorn/testing/enginegltesting.h>

#include <cmath>
#include <string>

#include <tarvoui/image.h>
#include <tarvoui/scrollarea.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Vars.h>
#include <vorn/objects/InventoryPane.h>

using namespace vorn;

namespace {

using tarvoui::testing::Rgb;

// A chapter "gl" whose item images "items/<colour>" are of one colour each; a pane of two slots of 20
// at y 30 shows the row "red,green,blue,white" (pages "red,green" and "blue,white").
class InventoryPaneGl : public vorn::testing::EngineGlTest {
protected:
    void prepareGame() override
    {
        yktypes::Dir::create(game / "data/chapters/gl");
        std::ofstream(game / "data/chapters/gl/gl.datadef") << "<Dataset/>\n";
    }
    void SetUp() override
    {
        EngineGlTest::SetUp();
        chapter = new Chapter("data/chapters/gl/gl.datadef");
        chapter->load();
        for (const char* colour : {"0xFF0000", "0x00FF00", "0x0000FF", "0xFFFFFF"}) {
            auto* image = new tarvoui::CompositeImage(ystr("items/") + itemOf(colour), 20, 20);
            image->addPart(chapter->getImage(colour), vtypes::Rectangle(0, 0, 20, 20));
            chapter->registerImage(image);
        }
        globalVariables().getVariable("items").set("red,green,blue,white", true);
        pane = static_cast<InventoryPane*>(InventoryPane::create("pane", vtypes::Rectangle(44, 30, 40, 20)));
        chapter->registerObjects(pane);
        ui()->getRootObject()->attachChild(pane);
    }
    void TearDown() override
    {
        ui()->getRootObject()->detachChild(pane);
        delete chapter;
        EngineGlTest::TearDown();
    }
    static const char* itemOf(const char* colour)
    {
        const std::string c = colour;
        return c == "0xFF0000" ? "red" : c == "0x00FF00" ? "green" : c == "0x0000FF" ? "blue" : "white";
    }

    Chapter* chapter = nullptr;
    InventoryPane* pane = nullptr;
};

TEST_F(InventoryPaneGl, TheRowShowsOnlyWithinThePaneAndAtRestOnlyItsPage)
{
    struct Case {
        float paneX;
        float offset;  // of the row
        bool atRest;
    };
    const Case cases[] = {{44, 40, true}, {44.5f, 40, true}, {44, 37, false}, {44, 3, false}, {44, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pane at " << c.paneX << ", row at " << c.offset);
        pane->setX(c.paneX);
        pane->scrollArea->setX(-c.offset);
        tarvo::renderSystem->clear(true, false);
        ui()->draw();
        const Shot shot = shoot();
        const int left = int(std::floor(c.paneX)), right = int(std::ceil(c.paneX + 40));
        // Beside the pane, above and below it: nothing of the row or its selectors.
        for (int x : {0, left - 8, left - 1, right, right + 8, W - 1})
            EXPECT_EQ(shot.at(x, 40), (Rgb{0, 0, 0})) << "column " << x;
        for (int y : {29, 50})
            EXPECT_EQ(shot.at(left + 10, y), (Rgb{0, 0, 0})) << "row " << y;
        if (!c.atRest)
            continue;
        // Each slot's edge columns show its own item.
        const bool second = c.offset > 0;
        EXPECT_EQ(shot.at(left + 1, 40), second ? (Rgb{0, 0, 255}) : (Rgb{255, 0, 0}));
        EXPECT_EQ(shot.at(left + 18, 40), second ? (Rgb{0, 0, 255}) : (Rgb{255, 0, 0}));
        EXPECT_EQ(shot.at(left + 21, 40), second ? (Rgb{255, 255, 255}) : (Rgb{0, 255, 0}));
        EXPECT_EQ(shot.at(right - 2, 40), second ? (Rgb{255, 255, 255}) : (Rgb{0, 255, 0}));
    }
}

} // namespace
