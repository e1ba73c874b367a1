// The Scene tab's save slots: file names, saving that replaces only the slot's own file, loading that
// changes the game only for a file whose CRC is good and whose every line loads, and the slot labels.

#include <chrono>
#include <fstream>

#include <tarvoui/dataset.h>
#include <tarvoui/label.h>
#include <vorn/Inventory.h>
#include <vorn/testing/debugscenetesting.h>
#include <yktypes/numeric.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn::testing;

namespace {

// Slot files are planted and read back straight in the game folder, so a test can set up a file
// without saveSlot and check its bytes without loadSlot.
class SlotTest : public SceneTabTest {
protected:
    void put(const std::string& name, const std::string& bytes) { game.write(name, bytes); }
    std::string read(const std::string& name) { return yktypes::testing::slurp(game / name); }
    // A slot file as the tab writes it: the CRC of the lines, then the lines.
    static std::string diff(const std::string& lines)
    {
        // The CRC covers only the bytes after the first line break, not the "crc:" line itself. %X
        // writes it in capitals without leading zeros.
        return "crc: " + std::string(ystr::format("%X", unsigned(yktypes::crc32(lines.data(), lines.size())))) +
               "\n" + lines;
    }
};

TEST(SlotNames, OnlyWholeSlotNamesOfAChapterAndSceneCount)
{
    struct Case {
        const char* entry;
        // When this is null, fullName is null as well and is not looked at: the entry must merely
        // be refused.
        const char* number;   // null: not a slot file
        const char* fullName;
    };
    // The accepted names fix the pattern: exactly two digits, an underscore, then at least two
    // non-empty parts joined by dots. "a.b.c" passes because further dots are allowed, while
    // "kitchen" has no dot and ".kitchen" and "chapter1." each lack a part. Letter case counts
    // too, so "_Slot03" is refused.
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
        // The assertion stops the test on a mismatch, because the fields of file mean something
        // only after a successful parse.
        ASSERT_EQ(DebugTab_Scene::parseSlotFileName(c.entry, file), c.number != nullptr) << c.entry;
        if (c.number) {
            EXPECT_EQ(file.number, c.number);
            EXPECT_EQ(file.fullName, c.fullName);
            // Parsing and building must be inverses: "03" and "chapter1.kitchen" give back the
            // very entry they were read from.
            EXPECT_EQ(DebugTab_Scene::slotFileName(c.number, c.fullName), c.entry);
        }
    }
    // An empty result is how slotFileName refuses a name. The explicit length 9 keeps the NUL
    // inside the third string; without it the literal would end at "ch1.ro" and count as a good
    // name.
    for (const std::string& fullName :
         {std::string("ch/1.room"), std::string("ch1.ro\\om"), std::string("ch1.ro\0om", 9), std::string("ch1"),
          std::string(".room"), std::string("ch1."), std::string("")})
        EXPECT_EQ(DebugTab_Scene::slotFileName("03", fullName), "") << fullName;
    // The builder asks for two digits just as the parser does, so it cannot write a file that the
    // slot listing would then pass over.
    EXPECT_EQ(DebugTab_Scene::slotFileName("3", "ch1.room1"), "");
    EXPECT_EQ(DebugTab_Scene::getSlotFolder(), ".");
}

TEST_F(SlotTest, SavingReplacesOnlyTheSlotsOwnFileAndLoadingRestoresVariablesItemsAndScene)
{
    switchTo("debugtab.pantry");
    // Only the first name is both a whole slot name and in slot 03. The second belongs to slot 04,
    // and the rest do not parse, even those beginning with "_slot03", so saving slot 03 must leave
    // them alone.
    const std::string others[] = {"_slot03_ch1.room1.vars", "_slot04_ch1.room1.vars", "notes03_old.vars",
                                  "_slot03.vars", "_slotAB_a.b.vars", "_slot03_x.vars"};
    for (const std::string& name : others)
        put(name, "keep " + name);

    globalVariables.getVariable("pantry_door").set("open", true);
    Inventory::addItem("lamp");
    log.clear();
    // The slot number is taken from the end of the clicked object's name, here 03.
    Click save("debugui_slot_save_03");
    tab().saveSlot(&save.info);
    EXPECT_TRUE(log.hasLine("Slot 03 saved!"));
    const std::string saved = read("_slot03_debugtab.pantry.vars");
    EXPECT_EQ(saved, globalVariables.serializeDiff());
    // The line breaks on both sides make this match a whole line, so a longer variable name ending
    // in "pantry_door" or a longer value would not pass.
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
    // These values differ from the saved ones, so the checks after loading cannot pass on
    // leftovers.
    globalVariables.getVariable("pantry_door").set("1", true);
    globalVariables.getVariable("lamp_oil").set("2", true);
    Inventory::clear();
    Inventory::addItem("rope");
    log.clear();
    // A click with 2 as its second argument must be ignored: the variable keeps its value and
    // nothing about the slot is logged.
    Click secondary("debugui_slot_load_03", 2);
    tab().loadSlot(&secondary.info);
    EXPECT_EQ(value("pantry_door"), "1");
    EXPECT_FALSE(log.contains("Slot 03"));

    Click load("debugui_slot_load_03");
    tab().loadSlot(&load.info);
    // Loading also changes the scene, which takes time to finish; the scene and its variables are
    // checked only after that.
    ASSERT_TRUE(finishLoading());
    EXPECT_TRUE(log.hasLine("Slot 03 loaded!"));
    EXPECT_TRUE(log.hasLine("resetting vars"));
    EXPECT_EQ(activeScene->getFullName(), "debugtab.pantry");
    EXPECT_EQ(value("pantry_door"), "open");
    // lamp_oil stood at 9 when the slot was saved and at 2 just before loading, so loading must
    // undo later changes and not merely add to them.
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
    // The same content is loaded successfully at the end, which shows that the truncated case
    // fails through its missing bytes and not through its lines.
    const std::string good = diff("lamp_oil: 1\npantry_door: open\n");
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each entry breaks one thing. The truncated file keeps its old CRC while losing "en" and the
    // last line break. The oversized one has a correct CRC, so only the size limit can refuse it.
    // The length 31 carries the last text past its NUL: 12 bytes for the first line, 19 for the
    // second.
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
    // The state differs from what the files hold. As lamp_oil comes before the bad line in the NUL
    // case, a loader applying lines as it reads them would leave it at 1 instead of 9.
    globalVariables.getVariable("pantry_door").set("ajar", true);
    Inventory::addItem("rope");
    for (const Case& c : cases) {
        put("_slot05_debugtab.pantry.vars", c.bytes);
        log.clear();
        Click load("debugui_slot_load_05");
        tab().loadSlot(&load.info);
        // A scene change does not show at once, so two frames run to expose one that was started
        // by mistake.
        frames(2);
        EXPECT_EQ(activeScene->getFullName(), "debugtab.cellar") << c.what;
        EXPECT_EQ(value("pantry_door"), "ajar") << c.what;
        EXPECT_EQ(value("lamp_oil"), "9") << c.what;
        EXPECT_EQ(Inventory::getItems(), yarray<ystr>({"rope"})) << c.what;
        EXPECT_FALSE(log.hasLine("Slot 05 loaded!")) << c.what;
        EXPECT_TRUE(log.contains("Slot 05: _slot05_debugtab.pantry.vars")) << c.what;
        // A refused load must also leave the file as it was, neither deleted nor rewritten.
        EXPECT_EQ(read("_slot05_debugtab.pantry.vars").size(), c.bytes.size()) << c.what;
    }

    // A file that vanished after the listing (here a link to nothing).
    std::filesystem::remove(game / "_slot05_debugtab.pantry.vars");
    // A link without a target still appears in a folder listing but cannot be opened, which gives
    // the same result as a file deleted between the two steps.
    std::filesystem::create_symlink(game / "gone", game / "_slot05_debugtab.pantry.vars");
    log.clear();
    Click vanished("debugui_slot_load_05");
    tab().loadSlot(&vanished.info);
    frames(2);
    EXPECT_EQ(activeScene->getFullName(), "debugtab.cellar");
    EXPECT_EQ(value("pantry_door"), "ajar");
    EXPECT_TRUE(log.hasLine("Slot 05: _slot05_debugtab.pantry.vars cannot be read, nothing loaded"));
    // This removes the link itself, so the good file below is not written through it.
    std::filesystem::remove(game / "_slot05_debugtab.pantry.vars");

    // The good file loads.
    put("_slot05_debugtab.pantry.vars", good);
    Click load("debugui_slot_load_05");
    tab().loadSlot(&load.info);
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(activeScene->getFullName(), "debugtab.pantry");
    EXPECT_EQ(value("pantry_door"), "open");
    EXPECT_EQ(value("lamp_oil"), "1");
    // The good file has no items line, so the rope must go: loading replaces the inventory and
    // does not merge into it.
    EXPECT_TRUE(Inventory::getItems().empty());

    // A slot without a file, and names that are no slot's, do nothing.
    log.clear();
    // In order: a valid slot with no file, a number that is not digits, no number at all, and an
    // unrelated name.
    for (const char* name : {"debugui_slot_load_09", "debugui_slot_load_xy", "debugui_slot_load", "nothing"}) {
        Click other(name);
        tab().loadSlot(&other.info);
    }
    tab().loadSlot(nullptr);
    frames(2);
    EXPECT_EQ(activeScene->getFullName(), "debugtab.pantry");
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
    // The earlier file may be deleted only after the new one is written; the other order would
    // lose both when the write fails.
    EXPECT_EQ(read("_slot02_ch1.room1.vars"), "earlier");
    EXPECT_TRUE(std::filesystem::is_directory(game / "_slot02_debugtab.pantry.vars"));
    EXPECT_FALSE(log.hasLine("Slot 02 saved!"));
    ASSERT_TRUE(log.contains("Slot 02: unable to save"));
    EXPECT_EQ(log.lines().back().tag, "DebugUI");

    // Without an active scene there is no file name.
    Scene* scene = activeScene;
    // Only the pointer is cleared. The scene stays alive and is put back right after the call.
    activeScene = nullptr;
    log.clear();
    Click other("debugui_slot_save_06");
    tab().saveSlot(&other.info);
    activeScene = scene;
    EXPECT_TRUE(log.contains("Slot 06: nothing saved"));
    for (const std::string& name : folderNames())
        EXPECT_EQ(name.find("_slot06"), std::string::npos) << name;
}

TEST_F(SlotTest, SlotLabelsShowTheSceneAndTheAgeOfEachSlotFile)
{
    switchTo("debugtab.pantry");
    tarvoui::Dataset* dataset = ui->getDataset();
    // The labels stand in for the panel's slot rows: registered under the same names, they are
    // found by the tab although no panel is open.
    tarvoui::Label* labels[4];
    for (int i = 0; i < 4; ++i) {
        labels[i] = new tarvoui::Label(ystr::format("debugui_slot_%02d", i + 1), vtypes::Rectangle(0, 0, 10, 10));
        // This text shows afterwards which labels were left untouched.
        labels[i]->setText("unchanged");
        dataset->registerObjects(labels[i]);
    }
    put("_slot01_ch1.room1.vars", diff(""));
    // Slot 09 has a file but no label here, so the update has to cope with a missing label.
    put("_slot09_ch1.room1.vars", diff(""));
    put("notes01_x.vars", diff(""));
    // Listed, but gone when its label is made: the scene's name alone.
    std::filesystem::create_symlink(game / "gone", game / "_slot03_ch1.room2.vars");
    std::filesystem::last_write_time(game / "_slot01_ch1.room1.vars",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(3));

    // Saving one slot brings the labels of the other slots with files up to date as well.
    Click save("debugui_slot_save_02");
    tab().saveSlot(&save.info);
    // The file system may keep no birth time: the age then comes from the modification time.
    const std::string first = labels[0]->getText();
    EXPECT_TRUE(first == "[c:00FF00]room1[/c]\n[c:FFCC00][x:0.8]3 hours ago[/x][/c]" ||
                first == "[c:00FF00]room1[/c]\n[c:FFCC00][x:0.8]Just now[/x][/c]")
        << first;
    EXPECT_EQ(labels[1]->getText(), "[c:00FF00]pantry[/c]\n[c:FFCC00][x:0.8]Just now[/x][/c]");
    EXPECT_EQ(labels[2]->getText(), "room2");
    // Slot 04 has no file, so its label keeps the old text.
    EXPECT_EQ(labels[3]->getText(), "unchanged");
    for (tarvoui::Label* label : labels)
        dataset->destroyObjects(label);
}

} // namespace
