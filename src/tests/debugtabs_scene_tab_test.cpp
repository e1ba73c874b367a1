// The Scene tab on the open debug panel: the registered and all variables and items, the edit buttons
// with the scene reset that follows a change, the selection and the information pane, the statistics,
// the layout on narrow and wide panels and the slot rows.

#include <tarvoui/dataset.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/togglebutton.h>
#include <vorn/EngineObjects.h>
#include <vorn/Inventory.h>
#include <vorn/testing/debugscenetesting.h>

using namespace vorn::testing;

namespace {

using Rows = std::vector<std::string>;

// The pantry scene is active and the panel open before each test, so tests call the tab's handlers
// directly and read the results from the lists, the pane and the reset counter.
class SceneTabPanelTest : public SceneTabTest {
protected:
    void SetUp() override
    {
        SceneTabTest::SetUp();
        // The counter is installed before the scene change. Tests therefore compare it with a
        // value taken just before the action and not with zero.
        LuaInterface::execute(luaState, "resets = 0 ui.OnSceneResetting = function() resets = resets + 1 end", "",
                              "");
        switchTo("debugtab.pantry");
        openPanel();
    }
    int resets() { return std::stoi(lua("resets")); }
    uiplugins::ListBox* vars() { return tab().varsList; }
    uiplugins::ListBox* items() { return tab().itemsList; }
    // Row numbers follow shownVars, so the index of a name there is its row. The handler is called
    // by hand after the index is set. A failed assertion leaves only this helper, and the calling
    // test runs on.
    void selectVar(const char* name)
    {
        const int row = int(tab().shownVars.indexOf(name));
        ASSERT_GE(row, 0) << name;
        vars()->setSelectedIndex(row);
        tab().onVarSelected(nullptr);
    }
    void selectItem(const char* name)
    {
        // shownItems holds the item names, while the rows show display names: "lamp" is looked up
        // here though its row reads "Oil Lamp".
        const int row = int(tab().shownItems.indexOf(name));
        ASSERT_GE(row, 0) << name;
        items()->setSelectedIndex(row);
        tab().onItemSelected(nullptr);
    }
    std::string paneText() { return object<tarvoui::Label>("debugui_scene_text")->getText(); }
    bool paneShown() { return object("debugui_scene_info_container")->isVisible(); }
};

TEST_F(SceneTabPanelTest, TheListsShowTheRegisteredNamesThenAllOthersInTheirColours)
{
    // The scene also registers no_such_variable and no_such_item; names that do not exist get no
    // row.
    EXPECT_EQ(rows(vars()), (Rows{"pantry_door: [c:FFFF00]0[/c]", "lamp_oil: [c:FFFF00]9[/c]"}));
    // White marks a registered item that is not in the inventory. gem has no display name, so its
    // row falls back to the item name.
    EXPECT_EQ(rows(items()), (Rows{"[c:FFFFFF]Oil Lamp[/c]", "[c:FFFFFF]gem[/c]"}));
    EXPECT_EQ(tab().shownItems, yarray<ystr>({"lamp", "gem"}));

    // A click on the heading switches between the scene's names and all names, and the yellow
    // heading shows the second state.
    tab().onVarsLabelClick(nullptr);
    EXPECT_EQ(object<tarvoui::TextImageButton>("debugui_scene_vars_label")->getText(),
              "[c:FFFF00]All Variables:[/c]");
    Rows expected{"pantry_door: [c:FFFF00]0[/c]", "lamp_oil: [c:FFFF00]9[/c]"};
    // The expected rows are built from the variable table itself, which also fixes their order:
    // registered names first, then the others as the table yields them, with their names in green.
    for (const auto& entry : globalVariables.variables)
        if (entry.first != "pantry_door" && entry.first != "lamp_oil")
            expected.push_back("[c:00AF7C]" + std::string(entry.first) + ": [/c][c:FFFF00]" +
                               std::string(entry.second.getValue()) + "[/c]");
    EXPECT_EQ(rows(vars()), expected);
    // The 22 characters are the 10 of the colour tag and the 12 of "active_scene".
    EXPECT_EQ(rows(vars())[2].substr(0, 22), "[c:00AF7C]active_scene");

    // Every item with an image, once, even with a second image below its name.
    Inventory::addItem("rope");
    Inventory::addItem("lamp");
    Inventory::addItem("lamp");
    tab().onItemsLabelClick(nullptr);
    EXPECT_EQ(object<tarvoui::TextImageButton>("debugui_scene_items_label")->getText(), "[c:FFFF00]All Items:[/c]");
    // A held item is bright green whether registered or not. The count appears only from two
    // upwards, so the single rope has none.
    EXPECT_EQ(rows(items()), (Rows{"[c:00FF00]Oil Lamp[/c]: [c:FFFF00]2[/c]", "[c:FFFFFF]gem[/c]",
                                   "[c:00FF00]Rope[/c]"}));
    Inventory::removeItem("rope");
    // The inventory was changed directly and not through the tab, so the rows are refreshed by
    // hand. Rope, neither held nor registered, now takes the darker green.
    tab().refresh();
    EXPECT_EQ(rows(items())[2], "[c:00AF7C]Rope[/c]");

    tab().onVarsLabelClick(nullptr);
    tab().onItemsLabelClick(nullptr);
    EXPECT_EQ(object<tarvoui::TextImageButton>("debugui_scene_vars_label")->getText(), "Scene Variables:");
    EXPECT_EQ(object<tarvoui::TextImageButton>("debugui_scene_items_label")->getText(), "Scene Items:");
    EXPECT_EQ(rows(vars()).size(), 2u);
    EXPECT_EQ(rows(items()).size(), 2u);
}

TEST_F(SceneTabPanelTest, TheEditButtonsChangeNumericVariablesAndResetTheScene)
{
    struct Case {
        char button;
        const char* before;
        const char* after;
    };
    // "T" turns 0 into 1 and any other number into 0. For "+" and "-" the fraction goes first: 2.5
    // counts as 2 and becomes 3 or 1. Text that is no number stays as it is, except with "/",
    // which restores the default 9.
    const Case cases[] = {
        {'+', "9", "10"}, {'-', "0", "-1"}, {'+', "abc", "abc"}, {'-', "abc", "abc"}, {'T', "0", "1"},
        {'T', "1", "0"},  {'T', "5", "0"},  {'T', "-3", "0"},    {'T', "abc", "abc"}, {'+', "2.5", "3"},
        {'-', "2.5", "1"}, {'/', "5", "9"}, {'/', "abc", "9"},
    };
    selectVar("lamp_oil");
    for (const Case& c : cases) {
        globalVariables.getVariable("lamp_oil").set(c.before, true);
        // The count is taken after the starting value is set, so only the button's own effect is
        // measured.
        const int before = resets();
        log.clear();
        switch (c.button) {
        case '+': tab().onIncrement(nullptr); break;
        case '-': tab().onDecrement(nullptr); break;
        case 'T': tab().onToggle(nullptr); break;
        default: tab().onReset(nullptr); break;
        }
        const std::string what = std::string(1, c.button) + " on " + c.before;
        EXPECT_EQ(value("lamp_oil"), c.after) << what;
        // A button that leaves the value alone, such as "T" on "abc", must neither reset the scene
        // nor write a log line.
        const bool changed = std::string(c.before) != c.after;
        EXPECT_EQ(resets(), before + (changed ? 1 : 0)) << what;
        // Every change but the reset to the default is logged.
        EXPECT_EQ(log.hasLine("$lamp_oil: '" + std::string(c.after) + "' (was '" + c.before + "')"),
                  changed && c.button != '/')
            << what;
        // The selection survives the reset and the refresh.
        EXPECT_EQ(tab().getSelectedVarName(), "lamp_oil") << what;
        EXPECT_EQ(rows(vars())[1], "lamp_oil: [c:FFFF00]" + std::string(c.after) + "[/c]") << what;
    }

    // Without an active scene the variable still changes; nothing resets.
    Scene* scene = activeScene;
    activeScene = nullptr;
    const int before = resets();
    tab().onIncrement(nullptr);
    activeScene = scene;
    // The last case left the variable at its default 9, so one increment gives 10.
    EXPECT_EQ(value("lamp_oil"), "10");
    EXPECT_EQ(resets(), before);
}

TEST_F(SceneTabPanelTest, TheEditButtonsAddAndRemoveTheSelectedItem)
{
    selectItem("lamp");
    int before = resets();
    // Taking away an item that is not held changes nothing, so the scene is not reset either.
    tab().onDecrement(nullptr);
    EXPECT_TRUE(Inventory::getItems().empty());
    EXPECT_EQ(resets(), before);

    tab().onIncrement(nullptr);
    tab().onIncrement(nullptr);
    EXPECT_EQ(Inventory::getItemCount("lamp"), 2);
    // Each added item resets the scene once, and the selection survives the first reset; otherwise
    // the second click would have added nothing.
    EXPECT_EQ(resets(), before + 2);
    EXPECT_EQ(rows(items())[0], "[c:00FF00]Oil Lamp[/c]: [c:FFFF00]2[/c]");
    EXPECT_EQ(paneText(), "Item: [c:00FF00]lamp[/c]\nName: [c:FFFF00]Oil Lamp[/c]\nCount: [c:FFFF00]2[/c]");

    tab().onDecrement(nullptr);
    EXPECT_EQ(rows(items())[0], "[c:00FF00]Oil Lamp[/c]");
    // The count is two again, so the toggle below has to remove both and not just one.
    tab().onIncrement(nullptr);
    // "T" takes every one away, then adds one.
    tab().onToggle(nullptr);
    EXPECT_EQ(Inventory::getItemCount("lamp"), 0);
    tab().onToggle(nullptr);
    EXPECT_EQ(Inventory::getItemCount("lamp"), 1);
    // "/" leaves items alone.
    before = resets();
    tab().onReset(nullptr);
    EXPECT_EQ(Inventory::getItemCount("lamp"), 1);
    EXPECT_EQ(resets(), before);
}

TEST_F(SceneTabPanelTest, ASelectionClearsTheOtherListAndFillsTheInformationPane)
{
    EXPECT_FALSE(paneShown());
    selectItem("gem");
    EXPECT_TRUE(paneShown());
    // The pane says UNKNOWN for an item without a display name, where the list shows the item
    // name.
    EXPECT_EQ(paneText(), "Item: [c:00FF00]gem[/c]\nName: [c:FFFF00]UNKNOWN[/c]\nCount: [c:FFFF00]0[/c]");
    auto* image = object<tarvoui::ImageBox>("debugui_scene_info_img");
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(image->getImage(), ui->getDataset()->getImage("items/gem"));

    log.clear();
    selectVar("lamp_oil");
    // The whole log is compared: selecting a variable writes exactly one line, with its name and
    // value.
    EXPECT_EQ(log.lines(), (std::vector<yktypes::testing::LogCapture::Line>{{"VAR", "lamp_oil: 9"}}));
    // Index -1 means no selection. Clearing the other list leaves the edit buttons with a single
    // target.
    EXPECT_EQ(items()->getSelectedIndex(), -1);
    EXPECT_EQ(paneText(), "Var: [c:00FF00]lamp_oil[/c]\n[c:FFFF00]9[/c]");
    EXPECT_FALSE(image->isVisible());
    globalVariables.getVariable("lamp_oil").set("4", true);
    tab().refresh();
    // The star marks a value away from its default: none at 9, one at 4.
    EXPECT_EQ(paneText(), "Var: [c:00FF00]lamp_oil[/c] *\n[c:FFFF00]4[/c]");

    selectItem("lamp");
    EXPECT_EQ(vars()->getSelectedIndex(), -1);
    EXPECT_EQ(tab().getSelectedVarName(), "");

    // No handler runs for this change, so the refresh alone must notice that nothing is selected
    // and hide the pane.
    items()->setSelectedIndex(-1);
    tab().refresh();
    EXPECT_FALSE(paneShown());
}

TEST_F(SceneTabPanelTest, StatisticsCountTheScenesObjectsClipsAndTextures)
{
    switchTo("media.hall");
    tarvoui::Object* root = activeScene->getRootObject();
    VornVideoObject* videos[2];
    for (int i = 0; i < 2; ++i) {
        videos[i] = new VornVideoObject(ystr::format("debugtabs_video%d", i), vtypes::Rectangle(0, 0, 32, 24));
        root->attachAndRegisterChild(videos[i]);
        ASSERT_TRUE(videos[i]->setProperty("video", "debugtabs_clip"));
        // The clips are made directly, so both exist when the statistics are collected without any
        // frame having run.
        videos[i]->createClip();
    }
    // A hidden video still counts as an object and as a clip, but not as an active clip, which
    // gives 3, 2 and 1 below.
    videos[1]->setVisible(false);
    const DebugTab_Scene::Statistics statistics = DebugTab_Scene::collectStatistics();
    // The root and its two videos.
    EXPECT_EQ(statistics.objects, 3);
    EXPECT_EQ(statistics.videoClips, 2);
    EXPECT_EQ(statistics.activeVideoClips, 1);
    // The background at least, whose pixels are loaded.
    EXPECT_GE(statistics.textures, 1);
    EXPECT_GT(statistics.textureBytes, 0.0);

    tab().refresh();
    const std::string text = tab().statsLabel->getText();
    EXPECT_EQ(text, DebugTab_Scene::formatStatistics(statistics));
    // The comparison stops before the texture lines, whose numbers depend on what happens to be
    // loaded.
    EXPECT_EQ(text.substr(0, text.find("\nTextures")),
              "Objects: [c:FFFF00]3[/c]\nVideo clips: [c:FFFF00]2[/c]\nActive video clips: [c:FFFF00]1[/c]");
    // The statistics sit at the bottom of the right column.
    EXPECT_LT(tab().statsLabel->getY(), tab().statsLabel->getParent()->getHeight() - 5.0f);

    Scene* scene = activeScene;
    // Without a scene the statistics are all zero, and the refresh below has to manage in that
    // state too.
    activeScene = nullptr;
    EXPECT_EQ(DebugTab_Scene::formatStatistics(DebugTab_Scene::collectStatistics()),
              "Objects: [c:FFFF00]0[/c]\nVideo clips: [c:FFFF00]0[/c]\nActive video clips: [c:FFFF00]0[/c]\n"
              "Textures: [c:FFFF00]0[/c]\nTexture RAM: [c:FFFF00]0.0 MB[/c]");
    tab().refresh();
    activeScene = scene;
}

TEST_F(SceneTabPanelTest, TheListsFollowResetsAndChangesWhileThePanelShowsTheTab)
{
    // The name is added behind the scene's back, so it gets a row now and must vanish once the
    // reset makes the script register its own names again.
    tab().registeredVars.push_back("zz_other");
    tab().refresh();
    EXPECT_EQ(rows(vars()).size(), 3u);
    // No refresh is called from here on: the open tab has to follow the reset and the scene change
    // by itself.
    activeScene->reset();
    EXPECT_EQ(rows(vars()), (Rows{"pantry_door: [c:FFFF00]0[/c]", "lamp_oil: [c:FFFF00]9[/c]"}));
    switchTo("debugtab.cellar");
    EXPECT_EQ(rows(vars()), (Rows{"cellar_depth: [c:FFFF00]abc[/c]"}));
    EXPECT_EQ(rows(items()), (Rows{"[c:FFFFFF]Rope[/c]"}));
}

TEST_F(SceneTabPanelTest, NarrowPanelsScrollTheContentSidewaysAndSlotRowsFitTheColumn)
{
    // The test game's window is 640 wide: the panel is narrower than 800 units.
    tarvoui::Object* panel = ui->getDebugUI()->panelRoot;
    const float W = panel->getWidth();
    const float H = panel->getHeight() - 50.0f;
    ASSERT_LT(W, 800.0f);
    auto* area = object("debugui_texture_scrollarea");
    ASSERT_NE(area, nullptr);
    // The content keeps a width of 800 inside the narrower panel. The area leaves 7 units at the
    // bottom, of which the scroll bar takes 5.
    EXPECT_EQ(area->getRect(), vtypes::Rectangle(0, 0, 800, H - 7));
    EXPECT_EQ(object("debugui_texture_scrollbar")->getRect(), vtypes::Rectangle(2, H - 7, W - 4, 5));
    auto* varsLabel = object("debugui_scene_vars_label");
    EXPECT_EQ(varsLabel->getParent(), area);
    // The three columns split the 800 units, not the panel's width: the label is about 261.67
    // wide, and the third column begins at about 538.33.
    EXPECT_FLOAT_EQ(varsLabel->getWidth(), 800.0f / 3.0f - 5.0f);
    EXPECT_FLOAT_EQ(object("debugui_scene_stats")->getX(), 2.0f * 800.0f / 3.0f + 5.0f);
    EXPECT_FLOAT_EQ(object("debugui_vars_bg")->getHeight(), 0.75f * (H - 7.0f) - 45.0f);

    // Rows fill the column down to 40 units above the statistics; the first always exists.
    auto* first = object<tarvoui::Label>("debugui_slot_01");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getText(), "Slot 1\n[c:7F7F7F][x:0.8]empty[/x][/c]");
    int count = 0;
    // Rows are numbered without gaps from 01, so the first missing label ends the count.
    while (count < 25 && object(ystr::format("debugui_slot_%02d", count + 1).c_str()))
        ++count;
    const float statsY = tab().statsLabel->getY();
    // Row k + 1 (top 5 + 78 k) is made while its bottom part, 75 units, ends 40 above the statistics.
    const int fitting = std::min(25, 1 + std::max(0, int((statsY - 40.0f - 80.0f) / 78.0f)));
    EXPECT_EQ(count, fitting);
    // Row 1 starts at 5 and its button 48 lower, at 53. With a height of 30 it ends at 83, exactly
    // where row 2 starts.
    EXPECT_EQ(object("debugui_slot_save_01")->getRect(),
              vtypes::Rectangle(2.0f * 800.0f / 3.0f + 5.0f, 53.0f, 800.0f / 7.0f - 10.0f, 30.0f));

    // A save shows on its row.
    Click save("debugui_slot_save_01");
    tab().saveSlot(&save.info);
    EXPECT_EQ(first->getText(), "[c:00FF00]pantry[/c]\n[c:FFCC00][x:0.8]Just now[/x][/c]");
    EXPECT_EQ(object<tarvoui::Label>("debugui_slot_02")->getText(), "Slot 2\n[c:7F7F7F][x:0.8]empty[/x][/c]");
}

TEST_F(SceneTabPanelTest, WidePanelsLayTheContentOutOnTheirOwnWidthWithAtMost25SlotRows)
{
    // The content is rebuilt on a panel made wider (no frame runs, so the panel is not fitted back).
    tarvoui::Object* panel = ui->getDebugUI()->panelRoot;
    // The layout is computed on activation, so the tab is closed before the panel's size changes
    // and opened again afterwards.
    tab().deactivate();
    panel->setWidth(1200.0f);
    tab().activate();
    const float W = panel->getWidth();
    // From 800 units up there is no scroll area: the content hangs directly on the tab's root, and
    // the columns are thirds of the panel's real width.
    EXPECT_EQ(object("debugui_texture_scrollarea"), nullptr);
    EXPECT_EQ(object("debugui_scene_vars_label")->getParent(), object("debugui_scene_root"));
    EXPECT_FLOAT_EQ(object("debugui_scene_items_label")->getX(), W / 3.0f + 5.0f);

    // A tall panel: every one of the 25 rows.
    tab().deactivate();
    tab().maxSlots = 25;
    // Row 25 ends at 5 + 24 * 78 + 75 = 1952, well inside this height. Row 26 would end at 2030
    // and fit as well, so it is the limit of 25 that keeps it out.
    panel->setHeight(2600.0f);
    tab().activate();
    EXPECT_NE(object("debugui_slot_25"), nullptr);
    EXPECT_EQ(object("debugui_slot_26"), nullptr);
    // A short one: only the first.
    tab().deactivate();
    // Less the 50 units, 150 remain for the content, while row 2 would end at 158. Row 1 is made
    // regardless.
    panel->setHeight(200.0f);
    tab().activate();
    EXPECT_NE(object("debugui_slot_01"), nullptr);
    EXPECT_EQ(object("debugui_slot_02"), nullptr);
}

} // namespace
