// The Scene tab on the open debug panel: the registered and all variables and items, the edit buttons
// with the scene reset that follows a change, the selection and the information pane, the statistics,
// the layout on narrow and wide panels and the slot rows.

#include <chrono>
#include <fstream>

#include <tarvoui/dataset.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/togglebutton.h>
#include <vorn/core/Inventory.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/objects/HiddenObject.h>
#include <vorn/testing/debugscenetesting.h>
#include <yktypes/numeric.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;
using namespace vorn::testing;

namespace {

using Rows = std::vector<std::string>;

class SceneTabPanelTest : public SceneTabTest {
protected:
    void SetUp() override
    {
        SceneTabTest::SetUp();
        LuaInterface::execute(luaState(), "resets = 0 ui.OnSceneResetting = function() resets = resets + 1 end", "",
                              "");
        switchTo("debugtab.pantry");
        openPanel();
    }
    int resets() { return std::stoi(lua("resets")); }
    uiplugins::ListBox* vars() { return tab().varsList; }
    uiplugins::ListBox* items() { return tab().itemsList; }
    void selectVar(const char* name)
    {
        const int row = int(tab().shownVars.indexOf(name));
        ASSERT_GE(row, 0) << name;
        vars()->setSelectedIndex(row);
        tab().onVarSelected(nullptr);
    }
    void selectItem(const char* name)
    {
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
    EXPECT_EQ(rows(vars()), (Rows{"pantry_door: [c:FFFF00]0[/c]", "lamp_oil: [c:FFFF00]9[/c]"}));
    EXPECT_EQ(rows(items()), (Rows{"[c:FFFFFF]Oil Lamp[/c]", "[c:FFFFFF]gem[/c]"}));
    EXPECT_EQ(tab().shownItems, yarray<ystr>({"lamp", "gem"}));

    tab().onVarsLabelClick(nullptr);
    EXPECT_EQ(object<tarvoui::TextImageButton>("debugui_scene_vars_label")->getText(),
              "[c:FFFF00]All Variables:[/c]");
    Rows expected{"pantry_door: [c:FFFF00]0[/c]", "lamp_oil: [c:FFFF00]9[/c]"};
    for (const auto& entry : globalVariables().variables)
        if (entry.first != "pantry_door" && entry.first != "lamp_oil")
            expected.push_back("[c:00AF7C]" + std::string(entry.first) + ": [/c][c:FFFF00]" +
                               std::string(entry.second.getValue()) + "[/c]");
    EXPECT_EQ(rows(vars()), expected);
    EXPECT_EQ(rows(vars())[2].substr(0, 22), "[c:00AF7C]active_scene");

    // Every item with an image, once, even with a second image below its name.
    Inventory::addItem("rope");
    Inventory::addItem("lamp");
    Inventory::addItem("lamp");
    tab().onItemsLabelClick(nullptr);
    EXPECT_EQ(object<tarvoui::TextImageButton>("debugui_scene_items_label")->getText(), "[c:FFFF00]All Items:[/c]");
    EXPECT_EQ(rows(items()), (Rows{"[c:00FF00]Oil Lamp[/c]: [c:FFFF00]2[/c]", "[c:FFFFFF]gem[/c]",
                                   "[c:00FF00]Rope[/c]"}));
    Inventory::removeItem("rope");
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
    const Case cases[] = {
        {'+', "9", "10"}, {'-', "0", "-1"}, {'+', "abc", "abc"}, {'-', "abc", "abc"}, {'T', "0", "1"},
        {'T', "1", "0"},  {'T', "5", "0"},  {'T', "-3", "0"},    {'T', "abc", "abc"}, {'+', "2.5", "3"},
        {'-', "2.5", "1"}, {'/', "5", "9"}, {'/', "abc", "9"},
    };
    selectVar("lamp_oil");
    for (const Case& c : cases) {
        globalVariables().getVariable("lamp_oil").set(c.before, true);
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
    Scene* scene = activeScene();
    activeScene() = nullptr;
    const int before = resets();
    tab().onIncrement(nullptr);
    activeScene() = scene;
    EXPECT_EQ(value("lamp_oil"), "10");
    EXPECT_EQ(resets(), before);
}

TEST_F(SceneTabPanelTest, TheEditButtonsAddAndRemoveTheSelectedItem)
{
    selectItem("lamp");
    int before = resets();
    tab().onDecrement(nullptr);
    EXPECT_TRUE(Inventory::getItems().empty());
    EXPECT_EQ(resets(), before);

    tab().onIncrement(nullptr);
    tab().onIncrement(nullptr);
    EXPECT_EQ(Inventory::getItemCount("lamp"), 2);
    EXPECT_EQ(resets(), before + 2);
    EXPECT_EQ(rows(items())[0], "[c:00FF00]Oil Lamp[/c]: [c:FFFF00]2[/c]");
    EXPECT_EQ(paneText(), "Item: [c:00FF00]lamp[/c]\nName: [c:FFFF00]Oil Lamp[/c]\nCount: [c:FFFF00]2[/c]");

    tab().onDecrement(nullptr);
    EXPECT_EQ(rows(items())[0], "[c:00FF00]Oil Lamp[/c]");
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
    EXPECT_EQ(paneText(), "Item: [c:00FF00]gem[/c]\nName: [c:FFFF00]UNKNOWN[/c]\nCount: [c:FFFF00]0[/c]");
    auto* image = object<tarvoui::ImageBox>("debugui_scene_info_img");
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(image->getImage(), ui()->getDataset()->getImage("items/gem"));

    log.clear();
    selectVar("lamp_oil");
    EXPECT_EQ(log.lines(), (std::vector<yktypes::testing::LogCapture::Line>{{"VAR", "lamp_oil: 9"}}));
    EXPECT_EQ(items()->getSelectedIndex(), -1);
    EXPECT_EQ(paneText(), "Var: [c:00FF00]lamp_oil[/c]\n[c:FFFF00]9[/c]");
    EXPECT_FALSE(image->isVisible());
    globalVariables().getVariable("lamp_oil").set("4", true);
    tab().refresh();
    EXPECT_EQ(paneText(), "Var: [c:00FF00]lamp_oil[/c] *\n[c:FFFF00]4[/c]");

    selectItem("lamp");
    EXPECT_EQ(vars()->getSelectedIndex(), -1);
    EXPECT_EQ(tab().getSelectedVarName(), "");

    items()->setSelectedIndex(-1);
    tab().refresh();
    EXPECT_FALSE(paneShown());
}

TEST_F(SceneTabPanelTest, StatisticsCountTheScenesObjectsClipsAndTextures)
{
    switchTo("media.hall");
    tarvoui::Object* root = activeScene()->getRootObject();
    VornVideoObject* videos[2];
    for (int i = 0; i < 2; ++i) {
        videos[i] = new VornVideoObject(ystr::format("debugtabs_video%d", i), vtypes::Rectangle(0, 0, 32, 24));
        root->attachAndRegisterChild(videos[i]);
        ASSERT_TRUE(videos[i]->setProperty("video", "debugtabs_clip"));
        videos[i]->createClip();
    }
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
    EXPECT_EQ(text.substr(0, text.find("\nTextures")),
              "Objects: [c:FFFF00]3[/c]\nVideo clips: [c:FFFF00]2[/c]\nActive video clips: [c:FFFF00]1[/c]");
    // The statistics sit at the bottom of the right column.
    EXPECT_LT(tab().statsLabel->getY(), tab().statsLabel->getParent()->getHeight() - 5.0f);

    Scene* scene = activeScene();
    activeScene() = nullptr;
    EXPECT_EQ(DebugTab_Scene::formatStatistics(DebugTab_Scene::collectStatistics()),
              "Objects: [c:FFFF00]0[/c]\nVideo clips: [c:FFFF00]0[/c]\nActive video clips: [c:FFFF00]0[/c]\n"
              "Textures: [c:FFFF00]0[/c]\nTexture RAM: [c:FFFF00]0.0 MB[/c]");
    tab().refresh();
    activeScene() = scene;
}

TEST_F(SceneTabPanelTest, TheListsFollowResetsAndChangesWhileThePanelShowsTheTab)
{
    tab().registeredVars.push_back("zz_other");
    tab().refresh();
    EXPECT_EQ(rows(vars()).size(), 3u);
    activeScene()->reset();
    EXPECT_EQ(rows(vars()), (Rows{"pantry_door: [c:FFFF00]0[/c]", "lamp_oil: [c:FFFF00]9[/c]"}));
    switchTo("debugtab.cellar");
    EXPECT_EQ(rows(vars()), (Rows{"cellar_depth: [c:FFFF00]abc[/c]"}));
    EXPECT_EQ(rows(items()), (Rows{"[c:FFFFFF]Rope[/c]"}));
}

TEST_F(SceneTabPanelTest, NarrowPanelsScrollTheContentSidewaysAndSlotRowsFitTheColumn)
{
    // The test game's window is 640 wide: the panel is narrower than 800 units.
    tarvoui::Object* panel = getDebugUI()->panelRoot;
    const float W = panel->getWidth();
    const float H = panel->getHeight() - 50.0f;
    ASSERT_LT(W, 800.0f);
    auto* area = object("debugui_texture_scrollarea");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getRect(), vtypes::Rectangle(0, 0, 800, H - 7));
    EXPECT_EQ(object("debugui_texture_scrollbar")->getRect(), vtypes::Rectangle(2, H - 7, W - 4, 5));
    auto* varsLabel = object("debugui_scene_vars_label");
    EXPECT_EQ(varsLabel->getParent(), area);
    EXPECT_FLOAT_EQ(varsLabel->getWidth(), 800.0f / 3.0f - 5.0f);
    EXPECT_FLOAT_EQ(object("debugui_scene_stats")->getX(), 2.0f * 800.0f / 3.0f + 5.0f);
    EXPECT_FLOAT_EQ(object("debugui_vars_bg")->getHeight(), 0.75f * (H - 7.0f) - 45.0f);

    // Rows fill the column down to 40 units above the statistics; the first always exists.
    auto* first = object<tarvoui::Label>("debugui_slot_01");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getText(), "Slot 1\n[c:7F7F7F][x:0.8]empty[/x][/c]");
    int count = 0;
    while (count < 25 && object(ystr::format("debugui_slot_%02d", count + 1).c_str()))
        ++count;
    const float statsY = tab().statsLabel->getY();
    // Row k + 1 (top 5 + 78 k) is made while its bottom part, 75 units, ends 40 above the statistics.
    const int fitting = std::min(25, 1 + std::max(0, int((statsY - 40.0f - 80.0f) / 78.0f)));
    EXPECT_EQ(count, fitting);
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
    tarvoui::Object* panel = getDebugUI()->panelRoot;
    tab().deactivate();
    panel->setWidth(1200.0f);
    tab().activate();
    const float W = panel->getWidth();
    EXPECT_EQ(object("debugui_texture_scrollarea"), nullptr);
    EXPECT_EQ(object("debugui_scene_vars_label")->getParent(), object("debugui_scene_root"));
    EXPECT_FLOAT_EQ(object("debugui_scene_items_label")->getX(), W / 3.0f + 5.0f);

    // A tall panel: every one of the 25 rows.
    tab().deactivate();
    tab().maxSlots = 25;
    panel->setHeight(2600.0f);
    tab().activate();
    EXPECT_NE(object("debugui_slot_25"), nullptr);
    EXPECT_EQ(object("debugui_slot_26"), nullptr);
    // A short one: only the first.
    tab().deactivate();
    panel->setHeight(200.0f);
    tab().activate();
    EXPECT_NE(object("debugui_slot_01"), nullptr);
    EXPECT_EQ(object("debugui_slot_02"), nullptr);
}

} // namespace

// The names the Scene tab lists: registered by the active scene's own script run, each once, and
// forgotten when the scene resets or changes, after which the scene's script names them again.

using namespace vorn::testing;

namespace {

using Names = yarray<ystr>;

TEST_F(SceneTabTest, TheRegisteredListsHoldTheActiveScenesNamesOnce)
{
    DebugTab_Scene& scene = tab();
    switchTo("debugtab.pantry");
    EXPECT_EQ(scene.registeredVars, Names({"pantry_door", "lamp_oil", "no_such_variable"}));
    EXPECT_EQ(scene.registeredItems, Names({"lamp", "gem", "no_such_item"}));

    // Named outside the scene script's run: nothing.
    LuaInterface::execute(luaState(), sceneTablePath("debugtab", "pantry") + ".registerLate()", "", "");
    auto* hidden = new HiddenObject("hidden", vtypes::Rectangle(0, 0, 1, 1));
    hidden->setItem("rope");
    delete hidden;
    EXPECT_EQ(scene.registeredVars, Names({"pantry_door", "lamp_oil", "no_such_variable"}));
    EXPECT_EQ(scene.registeredItems, Names({"lamp", "gem", "no_such_item"}));

    // A reset forgets the names and the script names them again.
    scene.registeredVars.push_back("stale");
    scene.registeredItems.push_back("stale");
    activeScene()->reset();
    EXPECT_EQ(scene.registeredVars, Names({"pantry_door", "lamp_oil", "no_such_variable"}));
    EXPECT_EQ(scene.registeredItems, Names({"lamp", "gem", "no_such_item"}));

    // A change shows the new scene's names only, the item named by its activation hook too.
    switchTo("debugtab.cellar");
    EXPECT_EQ(scene.registeredVars, Names({"cellar_depth"}));
    EXPECT_EQ(scene.registeredItems, Names({"rope"}));

    // A hidden object given its item while the scene's script runs names it.
    activeScene()->runScript("object.create('HiddenObject', 'found', nil, {item = 'lamp'})", true);
    EXPECT_EQ(scene.registeredItems, Names({"rope", "lamp"}));
}

} // namespace

// The Scene tab's save slots: file names, saving that replaces only the slot's own file, loading that
// changes the game only for a file whose CRC is good and whose every line loads, and the slot labels.

using namespace vorn::testing;

namespace {

class SlotTest : public SceneTabTest {
protected:
    void put(const std::string& name, const std::string& bytes) { game.write(name, bytes); }
    std::string read(const std::string& name) { return yktypes::testing::slurp(game / name); }
    // A slot file as the tab writes it: the CRC of the lines, then the lines.
    static std::string diff(const std::string& lines)
    {
        return "crc: " + std::string(ystr::format("%X", unsigned(yktypes::crc32(lines.data(), lines.size())))) +
               "\n" + lines;
    }
};

TEST(SlotNames, OnlyWholeSlotNamesOfAChapterAndSceneCount)
{
    struct Case {
        const char* entry;
        const char* number;   // null: not a slot file
        const char* fullName;
    };
    const Case cases[] = {
        {"_slot03_chapter1.kitchen.vars", "03", "chapter1.kitchen"},
        {"_slot25_a.b.vars", "25", "a.b"},
        {"_slot07_a.b.c.vars", "07", "a.b.c"},
        {"notes03_old.vars", nullptr, nullptr},
        {"_slot03.vars", nullptr, nullptr},
        {"_slotAB_a.b.vars", nullptr, nullptr},
        {"_slot03_.vars", nullptr, nullptr},
        {"_slot03_kitchen.vars", nullptr, nullptr},
        {"_slot03_.kitchen.vars", nullptr, nullptr},
        {"_slot03_chapter1..vars", nullptr, nullptr},
        {"_slot03xchapter1.kitchen.vars", nullptr, nullptr},
        {"_slot03_chapter1.kitchen.var", nullptr, nullptr},
        {"_slot3_chapter1.kitchen.vars", nullptr, nullptr},
        {"_Slot03_chapter1.kitchen.vars", nullptr, nullptr},
        {".vars", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        DebugTab_Scene::SlotFile file;
        ASSERT_EQ(DebugTab_Scene::parseSlotFileName(c.entry, file), c.number != nullptr) << c.entry;
        if (c.number) {
            EXPECT_EQ(file.number, c.number);
            EXPECT_EQ(file.fullName, c.fullName);
            EXPECT_EQ(DebugTab_Scene::slotFileName(c.number, c.fullName), c.entry);
        }
    }
    for (const std::string& fullName :
         {std::string("ch/1.room"), std::string("ch1.ro\\om"), std::string("ch1.ro\0om", 9), std::string("ch1"),
          std::string(".room"), std::string("ch1."), std::string("")})
        EXPECT_EQ(DebugTab_Scene::slotFileName("03", fullName), "") << fullName;
    EXPECT_EQ(DebugTab_Scene::slotFileName("3", "ch1.room1"), "");
    EXPECT_EQ(DebugTab_Scene::getSlotFolder(), ".");
}

TEST_F(SlotTest, SavingReplacesOnlyTheSlotsOwnFileAndLoadingRestoresVariablesItemsAndScene)
{
    switchTo("debugtab.pantry");
    const std::string others[] = {"_slot03_ch1.room1.vars", "_slot04_ch1.room1.vars", "notes03_old.vars",
                                  "_slot03.vars", "_slotAB_a.b.vars", "_slot03_x.vars"};
    for (const std::string& name : others)
        put(name, "keep " + name);

    globalVariables().getVariable("pantry_door").set("open", true);
    Inventory::addItem("lamp");
    log.clear();
    Click save("debugui_slot_save_03");
    tab().saveSlot(&save.info);
    EXPECT_TRUE(log.hasLine("Slot 03 saved!"));
    const std::string saved = read("_slot03_debugtab.pantry.vars");
    EXPECT_EQ(saved, globalVariables().serializeDiff());
    EXPECT_NE(saved.find("\npantry_door: open\n"), std::string::npos);
    EXPECT_NE(saved.find("\nitems: lamp\n"), std::string::npos);
    // The earlier slot-3 file of another scene went; nothing else did.
    EXPECT_FALSE(std::filesystem::exists(game / "_slot03_ch1.room1.vars"));
    for (const std::string& name : others) {
        if (name != "_slot03_ch1.room1.vars") {
            EXPECT_EQ(read(name), "keep " + name) << name;
        }
    }

    // Another game state and scene, then the slot brings the saved one back.
    switchTo("debugtab.cellar");
    globalVariables().getVariable("pantry_door").set("1", true);
    globalVariables().getVariable("lamp_oil").set("2", true);
    Inventory::clear();
    Inventory::addItem("rope");
    log.clear();
    Click secondary("debugui_slot_load_03", 2);
    tab().loadSlot(&secondary.info);
    EXPECT_EQ(value("pantry_door"), "1");
    EXPECT_FALSE(log.contains("Slot 03"));

    Click load("debugui_slot_load_03");
    tab().loadSlot(&load.info);
    ASSERT_TRUE(finishLoading());
    EXPECT_TRUE(log.hasLine("Slot 03 loaded!"));
    EXPECT_TRUE(log.hasLine("resetting vars"));
    EXPECT_EQ(activeScene()->getFullName(), "debugtab.pantry");
    EXPECT_EQ(value("pantry_door"), "open");
    EXPECT_EQ(value("lamp_oil"), "9");
    EXPECT_EQ(Inventory::getItems(), yarray<ystr>({"lamp"}));
    for (const std::string& name : others) {
        if (name != "_slot03_ch1.room1.vars") {
            EXPECT_EQ(read(name), "keep " + name) << name;
        }
    }
}

TEST_F(SlotTest, ADamagedVanishedOrOversizedSlotFileChangesNothing)
{
    switchTo("debugtab.cellar");
    const std::string good = diff("lamp_oil: 1\npantry_door: open\n");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() - 3)},
        {"wrong CRC", "crc: 12345678\nlamp_oil: 1\n"},
        {"no CRC line", "lamp_oil: 1\npantry_door: open\n"},
        {"empty CRC", "crc: \nlamp_oil: 1\n"},
        {"empty file", ""},
        {"above 16 MiB", diff("lamp_oil: 1\nfill: " + std::string(16 * 1024 * 1024, 'x') + "\n")},
        // Its CRC holds, but no variable can take the second line: applied, it would end the game.
        {"a NUL byte in a value", diff(std::string("lamp_oil: 1\npantry_door: o\0pen\n", 31))},
    };
    globalVariables().getVariable("pantry_door").set("ajar", true);
    Inventory::addItem("rope");
    for (const Case& c : cases) {
        put("_slot05_debugtab.pantry.vars", c.bytes);
        log.clear();
        Click load("debugui_slot_load_05");
        tab().loadSlot(&load.info);
        frames(2);
        EXPECT_EQ(activeScene()->getFullName(), "debugtab.cellar") << c.what;
        EXPECT_EQ(value("pantry_door"), "ajar") << c.what;
        EXPECT_EQ(value("lamp_oil"), "9") << c.what;
        EXPECT_EQ(Inventory::getItems(), yarray<ystr>({"rope"})) << c.what;
        EXPECT_FALSE(log.hasLine("Slot 05 loaded!")) << c.what;
        EXPECT_TRUE(log.contains("Slot 05: _slot05_debugtab.pantry.vars")) << c.what;
        EXPECT_EQ(read("_slot05_debugtab.pantry.vars").size(), c.bytes.size()) << c.what;
    }

    // A file that vanished after the listing (here a link to nothing).
    std::filesystem::remove(game / "_slot05_debugtab.pantry.vars");
    std::filesystem::create_symlink(game / "gone", game / "_slot05_debugtab.pantry.vars");
    log.clear();
    Click vanished("debugui_slot_load_05");
    tab().loadSlot(&vanished.info);
    frames(2);
    EXPECT_EQ(activeScene()->getFullName(), "debugtab.cellar");
    EXPECT_EQ(value("pantry_door"), "ajar");
    EXPECT_TRUE(log.hasLine("Slot 05: _slot05_debugtab.pantry.vars cannot be read, nothing loaded"));
    std::filesystem::remove(game / "_slot05_debugtab.pantry.vars");

    // The good file loads.
    put("_slot05_debugtab.pantry.vars", good);
    Click load("debugui_slot_load_05");
    tab().loadSlot(&load.info);
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(activeScene()->getFullName(), "debugtab.pantry");
    EXPECT_EQ(value("pantry_door"), "open");
    EXPECT_EQ(value("lamp_oil"), "1");
    EXPECT_TRUE(Inventory::getItems().empty());

    // A slot without a file, and names that are no slot's, do nothing.
    log.clear();
    for (const char* name : {"debugui_slot_load_09", "debugui_slot_load_xy", "debugui_slot_load", "nothing"}) {
        Click other(name);
        tab().loadSlot(&other.info);
    }
    tab().loadSlot(nullptr);
    frames(2);
    EXPECT_EQ(activeScene()->getFullName(), "debugtab.pantry");
    EXPECT_FALSE(log.contains("loaded!"));
}

TEST_F(SlotTest, AFailedWriteKeepsTheSlotsFileAndNoSceneSavesNothing)
{
    switchTo("debugtab.pantry");
    put("_slot02_ch1.room1.vars", "earlier");
    // A folder in the place of the new file: the write fails even for the superuser.
    game.mkdir("_slot02_debugtab.pantry.vars");
    log.clear();
    Click save("debugui_slot_save_02");
    tab().saveSlot(&save.info);
    EXPECT_EQ(read("_slot02_ch1.room1.vars"), "earlier");
    EXPECT_TRUE(std::filesystem::is_directory(game / "_slot02_debugtab.pantry.vars"));
    EXPECT_FALSE(log.hasLine("Slot 02 saved!"));
    ASSERT_TRUE(log.contains("Slot 02: unable to save"));
    EXPECT_EQ(log.lines().back().tag, "DebugUI");

    // Without an active scene there is no file name.
    Scene* scene = activeScene();
    activeScene() = nullptr;
    log.clear();
    Click other("debugui_slot_save_06");
    tab().saveSlot(&other.info);
    activeScene() = scene;
    EXPECT_TRUE(log.contains("Slot 06: nothing saved"));
    for (const std::string& name : folderNames())
        EXPECT_EQ(name.find("_slot06"), std::string::npos) << name;
}

TEST_F(SlotTest, SlotLabelsShowTheSceneAndTheAgeOfEachSlotFile)
{
    switchTo("debugtab.pantry");
    tarvoui::Dataset* dataset = ui()->getDataset();
    tarvoui::Label* labels[4];
    for (int i = 0; i < 4; ++i) {
        labels[i] = new tarvoui::Label(ystr::format("debugui_slot_%02d", i + 1), vtypes::Rectangle(0, 0, 10, 10));
        labels[i]->setText("unchanged");
        dataset->registerObjects(labels[i]);
    }
    put("_slot01_ch1.room1.vars", diff(""));
    put("_slot09_ch1.room1.vars", diff(""));
    put("notes01_x.vars", diff(""));
    // Listed, but gone when its label is made: the scene's name alone.
    std::filesystem::create_symlink(game / "gone", game / "_slot03_ch1.room2.vars");
    std::filesystem::last_write_time(game / "_slot01_ch1.room1.vars",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(3));

    Click save("debugui_slot_save_02");
    tab().saveSlot(&save.info);
    // The file system may keep no birth time: the age then comes from the modification time.
    const std::string first = labels[0]->getText();
    EXPECT_TRUE(first == "[c:00FF00]room1[/c]\n[c:FFCC00][x:0.8]3 hours ago[/x][/c]" ||
                first == "[c:00FF00]room1[/c]\n[c:FFCC00][x:0.8]Just now[/x][/c]")
        << first;
    EXPECT_EQ(labels[1]->getText(), "[c:00FF00]pantry[/c]\n[c:FFCC00][x:0.8]Just now[/x][/c]");
    EXPECT_EQ(labels[2]->getText(), "room2");
    EXPECT_EQ(labels[3]->getText(), "unchanged");
    for (tarvoui::Label* label : labels)
        dataset->destroyObjects(label);
}

} // namespace
