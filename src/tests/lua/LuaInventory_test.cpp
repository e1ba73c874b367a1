// The script namespace inventory over the inventory model.

#include <memory>

#include <vorn/core/Inventory.h>
#include <vorn/core/Scene.h>
#include <vorn/debug/DebugTabScene.h>
#include <vorn/testing/profiletesting.h>

using namespace vorn;
using namespace vorn::testing;

namespace {

// Runs short Lua snippets against the inventory functions and compares the text of each outcome, a
// value or an error message, with what is expected. The tests then look past the script at the
// item list, the recorded UI events and the names gathered by the developer panel. The fixture
// owns the scene that one test makes active, and the active scene is a plain pointer to it, so
// teardown clears that pointer before freeing the scene, and both before the base class's
// teardown.
class InventoryNamespaceTest : public ItemsChapterTest {
protected:
    void TearDown() override
    {
        activeScene() = nullptr;
        scene.reset();
        ItemsChapterTest::TearDown();
    }

    std::unique_ptr<Scene> scene;
};

TEST_F(InventoryNamespaceTest, FunctionsReachTheModelAndCheckTheirArguments)
{
    // The cases share one inventory, so their order matters: two adds of 'key' give 2, one removal
    // leaves 1, removing the absent 'sword' keeps 1, and the last case clears it to 0 despite its
    // surplus arguments. Only the first returned value is compared, hence 'sword' is also asked
    // about alone.
    const ScriptCase cases[] = {
        {"return inventory.isItemValid('key'), inventory.isItemValid('sword')", "true"},
        {"return inventory.isItemValid('sword')", "false"},
        {"return inventory.getItemCount('key')", "0"},
        {"inventory.addItem('key') inventory.addItem('key') return inventory.getItemCount('key')", "2"},
        {"return inventory.hasItem('key')", "true"},
        {"return inventory.hasItem('sword')", "false"},
        {"inventory.removeItem('key') return inventory.getItemCount('key')", "1"},
        {"inventory.removeItem('sword') return inventory.getItemCount('key')", "1"},
        {"inventory.addItem('sword')", "Item image 'sword' not found!"},
        {"return inventory.getItemCount('sword')", "Item image 'sword' not found!"},
        {"return inventory.hasItem('key', 'map')",
         "Error calling inventory.hasItem(string) with 2 arguments, function expects 1 arguments)"},
        {"return inventory.isItemValid()",
         "Error calling inventory.isItemValid(string) with 0 arguments, function expects 1 arguments)"},
        {"inventory.addItem({})", "Error calling inventory.addItem(string), passed argument 1 as a table, expected string"},
        {"inventory.removeItem(nil)", "C++ interface: Unable to convert nil to string at stack index 1"},
        {"return inventory.getItemCount(1, 2)",
         "Error calling inventory.getItemCount(string) with 2 arguments, function expects 1 arguments)"},
        {"inventory.clear(1, 2) return inventory.getItemCount('key')", "0"},
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(scriptOutcome(c.code), c.expected) << c.code;
    EXPECT_EQ(itemsValue(), "");
}

TEST_F(InventoryNamespaceTest, AnItemWithoutImageLeavesTheListAndRunsNoHook)
{
    // Starts from a list that isn't empty, so a failed add that wiped or extended it would show.
    globalVariables().getVariable("items").set("a", true);
    // Drops events recorded so far, so that any found below come from the failed add.
    recordingUI().events.clear();
    EXPECT_EQ(scriptOutcome("inventory.addItem('sword')"), "Item image 'sword' not found!");
    EXPECT_EQ(itemsValue(), "a");
    EXPECT_TRUE(recordingUI().events.empty());
}

TEST_F(InventoryNamespaceTest, TheSceneScriptsItemNamesReachTheDeveloperPanelOnce)
{
    DebugTab_Scene tab;
    scriptResult("inventory.hasItem('early')");
    // 'early' was used before this scene existed, so it must not be among the names.
    scene.reset(new Scene(items, "room", "room.scene"));
    scene->scriptRunning = true;
    activeScene() = scene.get();
    scriptResult("inventory.hasItem('key') inventory.addItem('key') inventory.removeItem('map') "
                 "inventory.getItemCount('a') inventory.isItemValid('b') inventory.clear()");
    // The add fails, yet its name is still expected in the panel.
    scriptOutcome("inventory.addItem('sword')");
    scene->scriptRunning = false;
    scriptResult("inventory.hasItem('later')");
    // Names stand in order of first use: 'key' is used twice but listed once, 'b' is absent
    // because isItemValid doesn't register its argument, and 'later' came after scriptRunning was
    // switched off.
    EXPECT_EQ(tab.registeredItems, yarray<ystr>({"key", "map", "a", "sword"}));
}

} // namespace
