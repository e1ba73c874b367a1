// The debug panel's tab base: the tab buttons' names, places and style, the active state read from the
// button's text colour, the panel scale, and the refilling of list boxes.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <merok/renderer.h>
#include <tarvoui/image.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/togglebutton.h>
#include <tarvoui/watch.h>
#include <uiplugins/listbox.h>
#include <vorn/debug/DebugTab.h>
#include <vorn/debug/DebugTabScene.h>
#include <vorn/testing/debugtesting.h>

using namespace vorn;

namespace {

using vorn::testing::DebugPanelTest;
using vorn::testing::KeyF1;
using vorn::testing::keyDown;
using vorn::testing::keyUp;
using vorn::testing::overlay;
using vorn::testing::tap;
using vorn::testing::uiChapter;
using vorn::testing::uiObject;

// Exercises DebugTab through the overlay's own tabs and through list boxes from makeList. A tab's
// state lies in its button and contentRoot pointers and in the button's text colour: activate
// recolours the text, deactivate ends that and clears contentRoot, and closing the panel with F1
// clears both pointers. For fillListBox, texts() turns the wanted rows into engine strings and
// rows() reads the box back for comparison. TearDown destroys the list, if a test made one, before
// the base tear-down.
class DebugTabTest : public DebugPanelTest {
protected:
    void TearDown() override
    {
        if (list)
            uiChapter().destroyObjects(list);
        DebugPanelTest::TearDown();
    }

    // A list box of the UI chapter, 200 x 200 units, with the debug font.
    uiplugins::ListBox* makeList(const std::vector<std::string>& rows)
    {
        list = new uiplugins::ListBox("debugui_test_list", vtypes::Rectangle(0, 0, 200, 200));
        list->font = "debug";
        ui()->getRootObject()->attachAndRegisterChild(list);
        // Inserting at the current count appends, so the rows keep the order of the argument.
        for (const std::string& row : rows)
            list->insertItem(row, list->getItemCount());
        return list;
    }
    static yarray<ystr> texts(const std::vector<std::string>& values)
    {
        yarray<ystr> out;
        for (const std::string& value : values)
            out.push_back(value);
        return out;
    }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        for (const ystr& text : list->getItemTexts())
            out.push_back(text);
        return out;
    }

    uiplugins::ListBox* list = nullptr;
};

TEST_F(DebugTabTest, TheSceneButtonIsNamedAndPlacedAndStyledAsATabButton)
{
    DebugTab& scene = *overlay().tabs[1];
    ASSERT_EQ(scene.name, "Scene");
    // The arguments are x, y, height and parent. The width is not passed; the 105 checked below
    // comes from createButton itself.
    tarvoui::TextImageButton* button = scene.createButton(115, 5, 35, ui()->getRootObject());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(scene.button, button);
    EXPECT_EQ(button->getName(), "debugui_btn_Scene");
    EXPECT_EQ(button->getRect(), vtypes::Rectangle(115, 5, 105, 35));
    EXPECT_EQ(button->getParent(), ui()->getRootObject());
    EXPECT_EQ(uiObject("debugui_btn_Scene"), button);
    EXPECT_EQ(button->getText(), "Scene");
    EXPECT_EQ(button->font, "debug");
    EXPECT_EQ(button->horzFormatting, 1);
    EXPECT_EQ(button->getImage()->getName(), "0x303030DF");
    EXPECT_EQ(button->getHoverImage()->getName(), "0xAFAFAF7F");
    EXPECT_EQ(button->getPushedImage()->getName(), "0xFFFFFF7F");
    // A new button shows white text: the tab is not active.
    EXPECT_EQ(button->textColor.hex(), "FFFFFFFF");
    // isActive goes by the text colour, so white reads as inactive and the FFCC00FF set by
    // activate reads as active.
    EXPECT_FALSE(scene.isActive());

    scene.activate();
    EXPECT_TRUE(scene.isActive());
    EXPECT_EQ(button->textColor.hex(), "FFCC00FF");
    scene.deactivate();
    EXPECT_FALSE(scene.isActive());
    EXPECT_EQ(scene.contentRoot, nullptr);
    // This button hangs from the UI root and not from an open panel, so no closing panel removes
    // it. The test destroys it and then has the tab drop its pointer, because the tab belongs to
    // the overlay and is not a local of this test.
    uiChapter().destroyObjects(button);
    scene.forgetButton();
}

TEST_F(DebugTabTest, ATabIsNotActiveOnceThePanelClosedNorWithoutButton)
{
    DebugTab& scene = *overlay().tabs[1];
    // The panel has not been opened yet, so the tab has no button whose colour could be read.
    EXPECT_FALSE(scene.isActive());
    keyDown(KeyF1);
    keyUp(KeyF1);
    ASSERT_TRUE(scene.isActive());
    ASSERT_NE(scene.contentRoot, nullptr);
    // The same key closes the panel again, which must clear the pointers of the tab that was
    // showing and the buttons of all the others.
    keyDown(KeyF1);
    keyUp(KeyF1);
    EXPECT_EQ(scene.button, nullptr);
    EXPECT_EQ(scene.contentRoot, nullptr);
    EXPECT_FALSE(scene.isActive());
    for (DebugTab* tab : overlay().tabs)
        EXPECT_EQ(tab->button, nullptr) << tab->name;
}

TEST_F(DebugTabTest, AListOfTheSameLengthChangesOneRowPerCall)
{
    makeList({"A", "B", "C"});
    list->setSelectedIndex(2);
    // Rows 1 and 2 differ from the list. The first call turns B into X, the second C into Y, and
    // the third finds nothing to change and returns false. A caller therefore has to keep calling
    // until the list has caught up.
    const yarray<ystr> wanted = texts({"A", "X", "Y"});
    EXPECT_TRUE(DebugTab::fillListBox(list, wanted));
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", "X", "C"}));
    EXPECT_TRUE(DebugTab::fillListBox(list, wanted));
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", "X", "Y"}));
    EXPECT_FALSE(DebugTab::fillListBox(list, wanted));
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", "X", "Y"}));
    // Rows changed in place keep the selection.
    EXPECT_EQ(list->getSelectedIndex(), 2);
}

TEST_F(DebugTabTest, AListOfAnotherLengthIsRebuiltKeepingTheScrollWhereItFits)
{
    makeList({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11"});
    ASSERT_GT(list->itemHeight, 0.0f);
    const float areaHeight = list->listArea->getHeight();
    // The rows must overflow the 200-unit box. Otherwise there would be nothing to scroll and the
    // expected offsets below would not hold.
    ASSERT_GT(areaHeight, 200.0f);
    list->setSelectedIndex(1);

    struct Case {
        const char* what;
        int rows;
        // A distance down the list, given as a positive number; the area's y is its negative.
        float scrolledTo;
        float expected;  // the scroll offset afterwards
    };
    // With 14 rows the list is taller than the box; scrolled to 10 it still fits.
    const float tall = 14 * list->itemHeight;
    // Each row count differs from the one before it, 12 to 14 to 13 to 12, so every call takes the
    // rebuilding path. Two equal counts in a row would change a single row instead. The second
    // case scrolls beyond the end: if a row were 20 high, 280 would be pulled back to 13 * 20 -
    // 200 = 60.
    const Case cases[] = {
        {"scroll kept", 14, 10.0f, 10.0f},
        {"scroll pulled back to the end", 13, tall, 13 * list->itemHeight - 200.0f},
        {"negative scroll raised to 0", 12, -5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        list->listArea->setY(-c.scrolledTo);
        std::vector<std::string> values;
        for (int i = 0; i < c.rows; ++i)
            values.push_back("n" + std::to_string(i));
        // Selected anew for each case, since the preceding rebuild left the index at -1.
        list->setSelectedIndex(1);
        EXPECT_TRUE(DebugTab::fillListBox(list, texts(values))) << c.what;
        EXPECT_EQ(rows(), values) << c.what;
        EXPECT_EQ(list->getSelectedIndex(), -1) << c.what;
        EXPECT_FLOAT_EQ(-list->listArea->getY(), c.expected) << c.what;
    }

    // No texts: an empty list scrolled to its top.
    list->listArea->setY(-30.0f);
    EXPECT_TRUE(DebugTab::fillListBox(list, yarray<ystr>()));
    EXPECT_EQ(list->getItemCount(), 0);
    // Without rows nothing extends past the box, so the old offset of 30 has to fall back to 0.
    EXPECT_FLOAT_EQ(list->listArea->getY(), 0.0f);
    // Only the list's own area and bar are left below it in the chapter.
    EXPECT_FALSE(DebugTab::fillListBox(list, yarray<ystr>()));
}

TEST_F(DebugTabTest, AShortListGrowsFromThreeToFiveRows)
{
    makeList({"a", "b", "c"});
    list->setSelectedIndex(0);
    // The lengths differ, so one call replaces all the rows, unlike the row-by-row change of a
    // list of equal length. The selection is dropped with the old rows.
    EXPECT_TRUE(DebugTab::fillListBox(list, texts({"1", "2", "3", "4", "5"})));
    EXPECT_EQ(rows(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_FLOAT_EQ(list->listArea->getY(), 0.0f);
}

TEST_F(DebugTabTest, TheDebugFontIsRegisteredOnce)
{
    // The font has to be there beforehand, or the call below would rightly add one and the counts
    // could not match.
    ASSERT_TRUE(merok::renderer->hasFont("debug"));
    const std::size_t fonts = merok::renderer->getFonts().size();
    createDebugFont();
    EXPECT_EQ(merok::renderer->getFonts().size(), fonts);
}

TEST_F(DebugTabTest, ThePanelScaleFollowsTheDpiAndTheRootsDerivedScale)
{
    struct Case {
        float rootScale;
        float expected;
    };
    // Scale times root scale stays at 1.125 in every case, for example 2.25 * 0.5 and 0.5625 * 2.
    // The panel thus keeps its size however the root is scaled.
    for (const Case& c : {Case{1.0f, 1.125f}, Case{0.5f, 2.25f}, Case{2.0f, 0.5625f}}) {
        ui()->getRootObject()->setScale(c.rootScale, c.rootScale);
        const vtypes::Vector2 scale = DebugTab::getPanelScale();
        EXPECT_FLOAT_EQ(scale.x, c.expected) << c.rootScale;
        EXPECT_FLOAT_EQ(scale.y, c.expected) << c.rootScale;
    }
    // The loop ends with the root at scale 2; this puts it back before the tear-down runs.
    ui()->getRootObject()->setScale(1.0f, 1.0f);
}

// What a tab shows is kept by the tab: a script can destroy neither a part nor what holds one (the
// refusal names the tab). A part the engine destroys all the same is let go of: the panel goes on,
// closes and opens again.
TEST_F(DebugTabTest, ATabKeepsWhatItShowsAndLetsGoOfWhatTheEngineDestroys)
{
    struct Case {
        int tab;
        const char* part;
    };
    // Each entry pairs a tab's index in the overlay with the name of a part that exists while that
    // tab is shown: buttons, content roots and single widgets.
    const Case cases[] = {
        {0, "debugui_btn_Dashboard"},         {0, "debugui_dashboard_root"},
        {0, "debugui_dashboard_graph"},       {0, "debugui_dashboard_memory_label"},
        {1, "debugui_btn_Scene"},             {1, "debugui_scene_root"},
        {1, "debugui_vars_listbox"},          {1, "debugui_items_listbox"},
        {1, "debugui_scene_stats"},           {2, "debugui_btn_Texture"},
        {2, "debugui_texture_root"},          {2, "debugui_textures_stats"},
        {2, "debugui_textures_listbox"},      {2, "debugui_textures_queue_listbox"},
        {3, "debugui_audio_root"},            {4, "debugui_btn_Video"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        DebugTab& tab = *overlay().tabs[c.tab];
        // The panel opens on lastTab, so setting it first brings up the tab under test without
        // activating it by hand.
        overlay().lastTab = &tab;
        tap(KeyF1);
        ASSERT_TRUE(tab.isActive());
        tarvoui::Object* part = uiObject(c.part);
        ASSERT_NE(part, nullptr);
        // With false the search finds the part itself. The call on debugui_root below passes true
        // and must find a kept part beneath it.
        const tarvoui::KeptPart kept = tarvoui::findKeptPart(part, false);
        EXPECT_EQ(kept.part, part);
        ASSERT_NE(kept.by, nullptr);
        EXPECT_EQ(kept.by->describe(), "the debug panel's " + tab.name + " tab");
        EXPECT_NE(tarvoui::findKeptPart(uiObject("debugui_root"), true).part, nullptr)
            << "the panel's children cannot be destroyed";

        // Destroying through the chapter goes ahead although the part is kept, so the tab has to
        // let go of its pointer by itself.
        uiChapter().destroyObjects(part);
        // Long enough for the dashboard to sample and for the lists to refresh.
        frames(20);
        // Closing must work with the part already gone, including the cases where that part was
        // the button or the content root.
        tap(KeyF1);
        EXPECT_EQ(uiObject("debugui_root"), nullptr);
        EXPECT_EQ(tab.contentRoot, nullptr);
        EXPECT_EQ(tab.button, nullptr);
        tap(KeyF1);
        EXPECT_TRUE(tab.isActive()) << "built anew";
        frames(2);
        // Leaves the panel closed, so that the first tap of the next case opens it.
        tap(KeyF1);
    }
}

} // namespace
