// The texture tab in the panel: its layout on wide and narrow panels, and the lists and statistics it
// rebuilds every frame it shows.

#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/scrollbar.h>
#include <uiplugins/listbox.h>
#include <vorn/debug/DebugTab.h>
#include <vorn/debug/DebugTabTexture.h>
#include <vorn/testing/debugtesting.h>
#include <vorn/testing/stagedtexture.h>

using namespace vorn;

namespace {

using vorn::testing::DebugPanelTest;
using vorn::testing::KeyF1;
using vorn::testing::StagedTexture;
using vorn::testing::overlay;
using vorn::testing::tap;
using vorn::testing::uiChapter;
using vorn::testing::uiObject;

// Checks the texture tab from two sides. The layout tests hand a local DebugTab_Texture a bare
// object from makePanel and compare the rectangles createContent produces, without pressing F1.
// The last test opens the real panel and follows the overlay's own tab, at index 2, while a staged
// texture appears and goes away. TearDown destroys the object from makePanel before the base
// tear-down, and skips that when a test never made one.
class TextureTabTest : public DebugPanelTest {
protected:
    void TearDown() override
    {
        if (panel)
            uiChapter().destroyObjects(panel);
        DebugPanelTest::TearDown();
    }
    // A stand-in for the panel's root of the given size, in the UI chapter.
    tarvoui::Object* makePanel(float w, float h)
    {
        panel = new tarvoui::Object("debugtabs_panel", vtypes::Rectangle(0, 0, w, h));
        ui()->getRootObject()->attachAndRegisterChild(panel);
        return panel;
    }
    DebugTab* tab() { return overlay().tabs[2]; }

    tarvoui::Object* panel = nullptr;
};

TEST_F(TextureTabTest, ANarrowPanelScrollsAnEightHundredWideAreaSideways)
{
    DebugTab_Texture texture;
    tarvoui::Object* root = texture.createContent(makePanel(640, 500));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "debugui_texture_root");
    // The content starts 50 units down and takes the remaining height: 500 - 50 = 450.
    EXPECT_EQ(root->getRect(), vtypes::Rectangle(0, 50, 640, 450));

    auto* area = dynamic_cast<tarvoui::ScrollArea*>(uiObject("debugui_texture_scrollarea"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getParent(), root);
    // The area is wider than the 640-unit root, so part of it lies outside until it is scrolled.
    // Its 443 units of height leave 7 of the 450 for the bar.
    EXPECT_EQ(area->getRect(), vtypes::Rectangle(0, 0, 800, 443));
    EXPECT_EQ(area->getProperty("allow_drag"), "1");
    auto* bar = dynamic_cast<tarvoui::ScrollBarH*>(uiObject("debugui_texture_scrollbar"));
    ASSERT_NE(bar, nullptr);
    // The bar sits directly under the area, inset by 2 on each side: 640 - 4 = 636 wide. It ends
    // at 443 + 5 = 448, 2 units above the root's lower edge.
    EXPECT_EQ(bar->getRect(), vtypes::Rectangle(2, 443, 636, 5));
    EXPECT_EQ(bar->getProperty("use_fading"), "0");

    // The panes are laid out in the area's width.
    auto* background = uiObject("debugui_textures_bg");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getParent(), area);
    EXPECT_FLOAT_EQ(background->getWidth(), 800.0f / 3.0f - 5.0f);
    // With the area's height of 443 this gives q = 398 / 2 - 20 = 179. The neighbours pane then
    // starts at y 259 and ends at 438, 5 units above the area's end.
    const float q = (443.0f - 45.0f) / 2.0f - 20.0f;
    EXPECT_EQ(uiObject("debugui_textures_neighbours_bg")->getRect(),
              vtypes::Rectangle(800.0f / 3.0f + 5.0f, q + 80.0f, 800.0f / 3.0f - 10.0f, q));
    auto* list = dynamic_cast<uiplugins::ListBox*>(uiObject("debugui_textures_listbox"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->font, "debug:0.8");
    EXPECT_EQ(dynamic_cast<uiplugins::ListBox*>(uiObject("debugui_textures_neighbours_listbox"))->font, "debug");
    EXPECT_EQ(dynamic_cast<tarvoui::Label*>(uiObject("debugui_pending_textures_label"))->getText(), "Load queue:");
}

TEST_F(TextureTabTest, AWidePanelLaysThePanesOutInItsOwnWidth)
{
    DebugTab_Texture texture;
    tarvoui::Object* root = texture.createContent(makePanel(900, 500));
    EXPECT_EQ(uiObject("debugui_texture_scrollarea"), nullptr);
    EXPECT_EQ(uiObject("debugui_texture_scrollbar"), nullptr);
    EXPECT_EQ(uiObject("debugui_textures_bg")->getParent(), root);
    // Three columns share the panel's 900 units, so the third begins at 600 and is 300 - 5 = 295
    // wide. The height is taken from the full 450, as no scrollbar needs room: 450 - 45 = 405.
    EXPECT_EQ(uiObject("debugui_textures_stats")->getRect(), vtypes::Rectangle(600, 40, 295, 405));
}

TEST_F(TextureTabTest, TheShownTabListsTexturesEveryFrameWithTheirStatistics)
{
    tap(KeyF1);
    // F1 opens the panel on the scene tab. Activating a tab directly leaves the others alone, so
    // the scene tab is closed by hand first.
    overlay().tabs[1]->deactivate();
    tab()->activate();
    ASSERT_TRUE(tab()->isActive());
    auto* list = dynamic_cast<uiplugins::ListBox*>(uiObject("debugui_textures_listbox"));
    auto* stats = dynamic_cast<tarvoui::Label*>(uiObject("debugui_textures_stats"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(stats, nullptr);
    // Textures loaded before the test are listed too, so later counts are compared with this one
    // and not with fixed numbers.
    const int before = list->getItemCount();
    // Only the first half of the colour code is compared, which leaves its remaining digits and
    // the usage figures free to vary.
    EXPECT_EQ(stats->getText().compare(0, 18, "RAM usage: [c:00FF"), 0) << stats->getText();

    auto big = std::make_unique<StagedTexture>("debugtabs_big.png");
    // 1024 x 1024 pixels at 4 bytes each make the 4.0 MB expected in the row.
    big->waiting(1024, 1024);
    frames(1);
    EXPECT_EQ(list->getItemCount(), before + 1);
    EXPECT_EQ(list->getItemText(0), "[c:AFAFAF]tarvo/debugtabs_big.png[/c] (RAM) (4.0 MB)");
    EXPECT_NE(stats->getText().find("Count: [c:FFCC00]" + ystr(before + 1) + "[/c]\n"), ystr::npos) << stats->getText();

    // Held by a unique_ptr so that it can go in mid-test; the next frame must drop its row.
    big.reset();
    frames(1);
    EXPECT_EQ(list->getItemCount(), before);
}

}  // namespace
