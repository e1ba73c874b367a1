// The developer overlay through OpenGL in debug mode: the open debug panel over a white interface, read
// back with a screenshot (it darkens everything, draws its yellow line under the tab buttons, and the
// active tab's button text is yellow); and Ctrl+C, which puts the action-map colour under the cursor on
// the clipboard of SDL's offscreen driver.

#include <vorn/testing/enginegltesting.h>

#include <tarvoui/container.h>
#include <tarvoui/event.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/togglebutton.h>
#include <vorn/core/ActionMap.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Config.h>
#include <vorn/debug/DebugTab.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/objects/ActionMapObject.h>
#include <vorn/testing/actionmaptesting.h>
#include <yktypes/testing/logcapture.h>

using namespace vorn;

namespace {

using tarvoui::testing::Rgb;

class DebugUIGl : public vorn::testing::EngineGlTest {
protected:
    void prepareGame() override { cfgMap()["debug_mode"] = "1"; }
    DebugUI& overlay() { return *getDebugUI(); }
};

TEST_F(DebugUIGl, TheOpenPanelDarkensTheInterfaceUnderItsLineAndTabButtons)
{
    auto* white = new tarvoui::ImageBox("white", vtypes::Rectangle(0, 0, W, H));
    ui()->getRootObject()->attachAndRegisterChild(white);
    white->setImageByName("0xFFFFFF");
    EXPECT_FALSE(ui()->onKeyUp(112));  // F1
    ASSERT_TRUE(overlay().isPanelVisible());
    // The first tab's button is the one inside this small window: make it the active tab.
    DebugTab& dashboard = *overlay().tabs[0];
    tarvoui::EventInfo click(static_cast<tarvoui::Object*>(dashboard.button));
    dashboard.button->getEvent(tarvoui::Event::Click)->execute(&click);
    ASSERT_TRUE(dashboard.isActive());
    ui()->draw();
    const Shot shot = shoot();

    // 0x60 of black over white leaves 0x9F, below the line and the buttons.
    const Rgb plain = shot.at(W - 2, H - 2);
    for (int channel : plain)
        EXPECT_NEAR(channel, 0x9F, 3);
    // The line, 3 units high at y 44, one unit being 1.125 pixels: FFCC00 at A0 over the darkened white.
    const Rgb line = shot.at(W - 2, 51);
    EXPECT_NEAR(line[0], 0xDC, 6);
    EXPECT_NEAR(line[1], 0xBC, 6);
    EXPECT_NEAR(line[2], 0x3B, 6);
    // The button's dark face, and its yellow text.
    const vtypes::Rectangle face = dashboard.button->getRect();
    const Rgb corner = shot.at(int(face.x * 1.125f) + 1, int(face.y * 1.125f) + 1);
    EXPECT_LT(corner[0], 0x50);
    int yellow = 0;
    for (int y = int(face.y * 1.125f); y < int((face.y + face.h) * 1.125f); ++y)
        for (int x = int(face.x * 1.125f); x < std::min(W, int((face.x + face.w) * 1.125f)); ++x) {
            const Rgb pixel = shot.at(x, y);
            yellow += pixel[0] > 0xA0 && pixel[1] > 0x80 && pixel[2] < 0x60;
        }
    EXPECT_GT(yellow, 10);
    ui()->onKeyUp(112);
    EXPECT_FALSE(overlay().isPanelVisible());
}

TEST_F(DebugUIGl, CtrlCCopiesTheActionMapColourUnderTheCursorAsAHandlerName)
{
    // A resource of the game folder.
    vorn::testing::AmpFile file;
    file.width = 4, file.height = 4;
    file.regions.push_back(vorn::testing::filledRegion(0xFF8000, 0, 0, 3, 3));
    file.write(game.path + "/orange.amp");
    ActionMap map("orange.amp");
    auto* object = new ActionMapObject("orange", vtypes::Rectangle(0, 0, 40, 40));
    object->setActionMap(&map);
    ui()->getRootObject()->attachAndRegisterChild(object);

    yktypes::testing::LogCapture log("DebugUI");
    struct Case {
        vtypes::Vector2 cursor;
        const char* line;
    };
    for (const Case& c : {Case{{20, 20}, "Copied _FF8000 to system clipboard."},
                          Case{{100, 80}, "Copied _000000 to system clipboard."}}) {
        tarvoui::setCursorPosition(c.cursor);
        ui()->onKeyDown(17);
        ui()->onKeyUp(67);
        ui()->onKeyUp(17);
        ASSERT_FALSE(log.messages().empty());
        EXPECT_EQ(log.messages().back(), c.line);
    }
    ui()->getDataset()->destroyObjects(object);
}

} // namespace
