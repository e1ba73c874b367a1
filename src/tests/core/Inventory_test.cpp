// The inventory over the variable "items", and the selected item through the ui namespace.

#include <vorn/core/Inventory.h>
#include <vorn/testing/profiletesting.h>

using namespace vorn;
using namespace vorn::testing;

namespace {

class InventoryTest : public ItemsChapterTest {
protected:
    std::vector<std::string>& events() { return recordingUI().events; }
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }
    std::string lua(const std::string& code)
    {
        yarray<ystr> values;
        LuaInterface::executeWithResults(code, "", values, "");
        return values.empty() ? "(nothing)" : std::string(values[0]);
    }
};

TEST_F(InventoryTest, AddCountRemoveSelectAndClearFollowTheList)
{
    EXPECT_TRUE(Inventory::isItemValid("key"));
    EXPECT_FALSE(Inventory::isItemValid("sword"));

    Inventory::addItem("key");
    EXPECT_EQ(itemsValue(), "key");
    Inventory::addItem("key");
    EXPECT_EQ(itemsValue(), "key,key");
    EXPECT_EQ(Inventory::getItemCount("key"), 2);
    EXPECT_EQ(Inventory::getItemCount("map"), 0);
    EXPECT_TRUE(log.hasLine("Inventory: adding item key"));
    EXPECT_TRUE(log.hasLine("$items: 'key,key' (was 'key')"));

    // The last occurrence goes; one removal hook.
    globalVariables().getVariable("items").set("a,b,a", true);
    events().clear();
    Inventory::removeItem("a");
    EXPECT_EQ(itemsValue(), "a,b");
    EXPECT_EQ(events(), (std::vector<std::string>{"removed a selected="}));
    EXPECT_TRUE(log.hasLine("Inventory: removed item a"));

    // Removing the selected item keeps the selection while another remains, and deselects before the
    // hook when the last one goes.
    globalVariables().getVariable("items").set("a,b,a", true);
    Inventory::selectItem("a");
    events().clear();
    Inventory::removeItem("a");
    EXPECT_EQ(Inventory::getSelectedItem(), "a");
    Inventory::removeItem("a");
    EXPECT_EQ(Inventory::getSelectedItem(), "");
    EXPECT_EQ(events(), (std::vector<std::string>{"removed a selected=a", "removed a selected="}));
    EXPECT_EQ(itemsValue(), "b");

    // An item not carried, or without an image, is ignored by remove.
    events().clear();
    Inventory::removeItem("map");
    Inventory::removeItem("sword");
    EXPECT_TRUE(events().empty());

    // Selecting needs an image but not the item.
    Inventory::selectItem("map");
    EXPECT_EQ(ui()->getSelectedItem(), "map");
    Inventory::selectItem("");
    EXPECT_EQ(ui()->getSelectedItem(), "");

    // Clear logs and sets the variable even when empty; no removal hooks.
    Inventory::selectItem("b");
    log.clear();
    Inventory::clear();
    EXPECT_EQ(itemsValue(), "");
    EXPECT_EQ(ui()->getSelectedItem(), "");
    Inventory::clear();
    EXPECT_EQ(log.count("Inventory: cleared all items"), 2);
    EXPECT_EQ(events(), (std::vector<std::string>{}));
    EXPECT_TRUE(Inventory::getItems().empty());
}

TEST_F(InventoryTest, AnItemWithoutImageIsRefusedWithItsLineAndNeverCounted)
{
    globalVariables().getVariable("items").set("sword,key", true);
    EXPECT_FALSE(Inventory::hasItem("sword"));
    EXPECT_TRUE(Inventory::hasItem("key"));
    EXPECT_EQ(Inventory::getItems(), (yarray<ystr>{"sword", "key"}));
    struct Case {
        std::function<void()> call;
        int line;
    };
    const Case cases[] = {
        {[] { Inventory::addItem("sword"); }, 19},
        {[] { Inventory::getItemCount("sword"); }, 43},
        {[] { Inventory::selectItem("sword"); }, 88},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for line " << c.line;
        } catch (const _ItemImageError& e) {
            EXPECT_EQ(e.getMessage(), ystr::format("[Inventory:%d] _ItemImageError: item image 'sword' not found!", c.line));
        }
    }
    EXPECT_EQ(itemsValue(), "sword,key");
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(ui()->getSelectedItem(), "");
}

TEST_F(InventoryTest, UseAndCombineHooksAreFoundByNameInEitherOrder)
{
    run("trace = {} "
        "function inv_use_item_key() table.insert(trace, 'use key') end "
        "function inv_combine_b_and_a() table.insert(trace, 'b+a') end "
        "function inv_use_item_map() error('broken map') end");
    EXPECT_TRUE(Inventory::hasUseItemHandler("key"));
    EXPECT_FALSE(Inventory::hasUseItemHandler("a"));
    Inventory::useItem("key");
    Inventory::useItem("a"); // no hook: nothing, no error
    Inventory::combineItems("a", "b");
    Inventory::combineItems("b", "a");
    Inventory::combineItems("key", "map");
    EXPECT_EQ(trace(), (std::vector<std::string>{"use key", "b+a", "b+a"}));
    EXPECT_EQ(events(), (std::vector<std::string>{"fail key"}));

    // A failing hook goes to the error screen and goes no further.
    log.clear();
    Inventory::useItem("map");
    EXPECT_TRUE(log.contains("broken map"));

    // Item names never become code: quotes, brackets and line breaks are only part of the name.
    run("injected = false");
    for (const char* name : {"x') injected = true --", "x\"] injected = true --", "x\ninjected = true",
                             "x]] injected = true --"}) {
        EXPECT_FALSE(Inventory::hasUseItemHandler(name));
        Inventory::useItem(name);
        Inventory::combineItems(name, "a");
    }
    EXPECT_EQ(lua("return tostring(injected)"), "false");
    run("_G['inv_use_item_o\\'k'] = function() injected = 'quoted' end");
    Inventory::useItem("o'k");
    EXPECT_EQ(lua("return tostring(injected)"), "quoted");
}

TEST_F(InventoryTest, UiSelectItemSetsTheSelectionAndChecksItsArgument)
{
    EXPECT_EQ(lua("ui.selectItem('map') return ui.getSelectedItem()"), "map");
    EXPECT_EQ(ui()->getSelectedItem(), "map");
    // Any name: the UI root is not the inventory.
    EXPECT_EQ(lua("ui.selectItem('sword') return ui.getSelectedItem()"), "sword");
    const std::string error = lua("local ok, e = pcall(ui.selectItem, 'a', 'b') return e");
    EXPECT_NE(error.find("selectItem(string)"), std::string::npos) << error;
    EXPECT_EQ(ui()->getSelectedItem(), "sword");
    EXPECT_EQ(lua("ui.selectItem('') return ui.getSelectedItem()"), "");
}

} // namespace
