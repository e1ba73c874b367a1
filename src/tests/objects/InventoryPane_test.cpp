// The inventory pane: its slots over the variable "items", the page arithmetic, the layout of its row
// and its bullet pane, its properties, and taps on its slots.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/imagebutton.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Config.h>
#include <vorn/core/Inventory.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/objects/InventoryPane.h>
#include <vorn/objects/ViewportObject.h>
#include <vorn/testing/profiletesting.h>

using namespace vorn;
using namespace vorn::testing;

namespace {

// A pane of the given size is attached under a container of the chapter "items".
class InventoryPaneTest : public ItemsChapterTest {
protected:
    void SetUp() override
    {
        ItemsChapterTest::SetUp();
        holder = new tarvoui::Container("holder", {0, 0, 1000, 600});
        items->registerObjects(holder);
    }
    InventoryPane* makePane(float w, float h, const char* name = "pane")
    {
        auto* pane = static_cast<InventoryPane*>(InventoryPane::create(name, {0, 0, w, h}));
        items->registerObjects(pane);
        holder->attachChild(pane);
        return pane;
    }
    void setItems(const char* value) { globalVariables().getVariable("items").set(value, true); }
    // Names of the pane's slots in row order, each with its count label's text when it has one.
    std::vector<std::string> slots(InventoryPane* pane)
    {
        std::vector<std::string> out;
        for (tarvoui::Object* child : pane->scrollArea->childObjects) {
            auto* slot = dynamic_cast<tarvoui::ImageButton*>(child);
            if (!slot || !startsWith(slot->getName(), "pane/item"))
                continue;
            std::string entry = std::string(InventoryPane::getItemName(slot));
            if (tarvoui::Object* label = items->tryGetObject(slot->getName() + "_cnt"))
                entry += "x" + std::string(label->getProperty("text"));
            out.push_back(entry);
        }
        return out;
    }
    static bool startsWith(const ystr& text, const char* prefix) { return std::string(text).rfind(prefix, 0) == 0; }

    tarvoui::Container* holder = nullptr;
};

TEST_F(InventoryPaneTest, ChildrenFollowTheItemsWithCountsAndCountFunctions)
{
    setItems("key,key,map");
    InventoryPane* pane = makePane(500, 100);
    EXPECT_EQ(InventoryPane::watchedPane(), pane);
    EXPECT_EQ(pane->getClassName(), "InventoryPane");
    for (const char* child : {"pane/container", "pane/scrollarea", "pane/selector", "pane/selected_selector",
                              "pane/scrollbar", "pane/click_overlay"})
        EXPECT_NE(items->tryGetObject(child), nullptr) << child;
    EXPECT_EQ(pane->getProperty("scrollarea"), "items.pane/scrollarea");
    EXPECT_EQ(slots(pane), (std::vector<std::string>{"keyx2", "map"}));
    EXPECT_EQ(pane->getItemSlot("map")->getX(), 100.0f);
    // The count is drawn right-aligned, centred and outlined, without a refused setting.
    tarvoui::Object* count = items->getObject(pane->getItemSlot("key")->getName() + "_cnt");
    EXPECT_EQ(count->getProperty("horz_formatting"), "right");
    EXPECT_EQ(count->getProperty("vert_formatting"), "center");
    EXPECT_EQ(count->getProperty("effect"), "border");
    EXPECT_FALSE(log.contains("does not support value"));

    // A count function adds "/count"; a failing one is logged and counts 1.
    LuaInterface::execute(luaState(), "function item_map_count() return 5 end "
                                    "function item_a_count() error('no count') end", "", "");
    log.clear();
    setItems("map,a");
    EXPECT_EQ(slots(pane), (std::vector<std::string>{"mapx1/5", "a"}));
    EXPECT_TRUE(log.contains("Error executing item_a_count(): "));
    EXPECT_TRUE(log.contains("no count"));
}

TEST_F(InventoryPaneTest, SlotIdsKeepGrowingOverRebuilds)
{
    setItems("a,b");
    InventoryPane* pane = makePane(500, 100);
    const int first = InventoryPane::slotCounter() - 2;
    pane->rebuildItems({"a", "b"});
    pane->rebuildItems({"a", "b"});
    EXPECT_EQ(pane->getItemSlot("a")->getName(), ystr::format("pane/item%d", first + 4));
    EXPECT_EQ(pane->getItemSlot("b")->getName(), ystr::format("pane/item%d", first + 5));
}

TEST_F(InventoryPaneTest, TheRowIsAWholeNumberOfPagesAndTheContainerAWholeNumberOfSlots)
{
    struct RowCase {
        const char* items;
        float width;
        int pages;
    };
    InventoryPane* pane = makePane(500, 100);
    for (const RowCase& c : {RowCase{"a,b,c,key,map", 500, 1}, RowCase{"a,b,c,key,map,a,b", 500, 1},
                             RowCase{"", 0, 0}}) {
        setItems(c.items);
        EXPECT_EQ(pane->scrollArea->getWidth(), c.width) << c.items;
        EXPECT_EQ(pane->getPageCount(), c.pages) << c.items;
    }
    pane->rebuildItems({"a", "b", "c", "key", "map", "d"});
    EXPECT_EQ(pane->scrollArea->getWidth(), 1000.0f);
    EXPECT_EQ(pane->getProperty("numPages"), "2");

    struct PaneCase {
        float width, container, x;
    };
    for (const PaneCase& c : {PaneCase{470, 400, 35}, PaneCase{490, 500, -5}}) {
        pane->setWidth(c.width);
        EXPECT_EQ(pane->itemContainer->getWidth(), c.container) << c.width;
        EXPECT_EQ(pane->itemContainer->getX(), c.x) << c.width;
    }
}

TEST_F(InventoryPaneTest, AZeroSizedPaneHasNoPagesAndStillBuildsItsSlots)
{
    setItems("a,b");
    InventoryPane* pane = makePane(0, 0);
    EXPECT_EQ(slots(pane), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(pane->getPageCount(), 0);
    EXPECT_EQ(pane->getCurrentPage(), 0);
    EXPECT_EQ(pane->getItemPage("a"), 0);
    EXPECT_EQ(pane->scrollArea->getWidth(), 0.0f);
    pane->update(0.1f);
    EXPECT_EQ(pane->scrollArea->getX(), 0.0f);
}

TEST_F(InventoryPaneTest, PropertiesReadAndWriteAsTheirTable)
{
    InventoryPane* pane = makePane(400, 80);
    EXPECT_EQ(pane->getProperty("countLabelRect"), "0.000000,0.600000,1.000000,0.400000");
    EXPECT_TRUE(pane->setProperty("countLabelRect", "0,0.5,1,0.5"));
    EXPECT_EQ(pane->countLabelRect.y, 40.0f);
    EXPECT_EQ(pane->countLabelRect.w, 80.0f);
    EXPECT_EQ(pane->getProperty("countLabelRect"), "0.000000,0.500000,1.000000,0.500000");
    for (const char* bad : {"0,0.5,1", "0,0.5,1,x", "0,1e2,1,1", "", "0,.,1,1"}) {
        try {
            pane->setProperty("countLabelRect", bad);
            ADD_FAILURE() << bad;
        } catch (const yktypes::exception& e) {
            EXPECT_EQ(e.getMessage(), ystr("[ObjectInventoryPane:886] InventoryPane: invalid countLabelRect property "
                                           "format, expecting '%f,%f,%f,%f', got: ") +
                                          bad);
        }
    }
    EXPECT_EQ(pane->getProperty("countLabelRect"), "0.000000,0.500000,1.000000,0.500000");

    pane->setProperty("dragAndDropPanningTreshold", "2");
    EXPECT_EQ(pane->getProperty("dragAndDropPanningTresholdLeft"), "1.000000");
    pane->setProperty("dragAndDropPanningTreshold", "-1");
    EXPECT_EQ(pane->getProperty("dragAndDropPanningTresholdBottom"), "0.000000");
    pane->setProperty("dragAndDropPanningTresholdLeft", "0.1");
    pane->setProperty("dragAndDropPanningTresholdTop", "0.2");
    pane->setProperty("dragAndDropPanningTresholdRight", "0.3");
    pane->setProperty("dragAndDropPanningTresholdBottom", "0.4");
    EXPECT_EQ(pane->getProperty("dragAndDropPanningTreshold"), "0.250000");

    // No page of the two, nor one beyond int's range (2^32 + 1 read as int would be page 1).
    pane->rebuildItems({"a", "b", "c", "key", "map", "d"});
    for (const char* page : {"-1", "0", "2", "7", "nonsense", "4294967297", "-4294967295"}) {
        EXPECT_TRUE(pane->setProperty("currentPage", page)) << page;
        for (int i = 0; i < 20; ++i)
            pane->update(0.1f);
        EXPECT_EQ(pane->getProperty("currentPage"), "0") << page;
    }
    EXPECT_EQ(pane->getProperty("itemPage:d"), "1");
    EXPECT_EQ(pane->getProperty("itemPage:sword"), "-1");
    EXPECT_EQ(pane->getProperty("itemObject:sword"), "");
    EXPECT_EQ(pane->getProperty("itemObject:a"), pane->getItemSlot("a")->getFullName());

    EXPECT_EQ(pane->getProperty("allowItemCombination"), "1");
    pane->setProperty("allowItemCombination", "FALSE");
    EXPECT_EQ(pane->getProperty("allowItemCombination"), "0");
    pane->setProperty("inventoryEnabled", "0");
    EXPECT_FALSE(pane->scrollArea->allowDrag);
    EXPECT_EQ(pane->getProperty("dragAndDropActive"), "0");
    EXPECT_FALSE(pane->setProperty("numPages", "3"));
    EXPECT_TRUE(pane->setProperty("dragAndDropDelay", "0.5"));
    EXPECT_EQ(pane->dragAndDropDelay, 0.5f);
    EXPECT_EQ(pane->getProperty("dragAndDropDelay"), "");
}

TEST_F(InventoryPaneTest, ANewItemScrollsToItsPageOnlyWhenOneOrTwoNamesAreNew)
{
    InventoryPane* pane = makePane(200, 100);
    struct Case {
        const char* before;
        const char* after;
        bool scrolls;
    };
    for (const Case& c : {Case{"a,b", "a,b,c", true}, Case{"a,b", "a,b,a", false}, Case{"", "a,b,c", false}}) {
        setItems(c.before);
        pane->scrollArea->setX(0.0f);
        pane->scrollArea->inertiaSpeed = vtypes::Vector2(0.0f, 0.0f);
        setItems(c.after);
        const bool moving = pane->scrollArea->inertiaSpeed.x != 0.0f || pane->scrollArea->getX() != 0.0f;
        EXPECT_EQ(moving, c.scrolls) << c.before << " -> " << c.after;
    }
}

TEST_F(InventoryPaneTest, TapsSelectDeselectUseAndCombine)
{
    LuaInterface::execute(luaState(), "trace = {} function inv_use_item_a() table.insert(trace, 'use a') end "
                                    "function inv_combine_b_and_a() table.insert(trace, 'b+a') end", "", "");
    setItems("a,b");
    InventoryPane* pane = makePane(500, 100);
    auto tap = [&](const char* item) {
        tarvoui::EventInfo info(pane->getItemSlot(item));
        info.keyCode = 1;
        pane->handleItemClick(&info);
        items->processEvents();
    };
    tap("a");
    EXPECT_EQ(Inventory::getSelectedItem(), "a");
    // The selected item tapped again is used and deselected.
    tap("a");
    EXPECT_EQ(Inventory::getSelectedItem(), "");
    // Combination: the tapped item first, the selected one second; the selection is cleared.
    tap("a");
    tap("b");
    EXPECT_EQ(Inventory::getSelectedItem(), "");
    EXPECT_EQ(trace(), (std::vector<std::string>{"use a", "b+a"}));
    // Without combination a tap selects the other item, and a second tap deselects.
    pane->setProperty("allowItemCombination", "0");
    tap("a");
    tap("b");
    EXPECT_EQ(Inventory::getSelectedItem(), "b");
    tap("b");
    EXPECT_EQ(Inventory::getSelectedItem(), "");
    EXPECT_EQ(trace(), (std::vector<std::string>{"use a", "b+a"}));
}

} // namespace

namespace {

// The pane's row under the UI root object, so that the pointer finds its slots.
class InventoryPaneFrameTest : public InventoryPaneTest {
protected:
    void SetUp() override
    {
        InventoryPaneTest::SetUp();
        ui()->getRootObject()->attachChild(holder);
        label = new tarvoui::Label("label", {0, 200, 300, 40});
        label->setAlpha(0);
        items->registerObjects(label);
        holder->attachChild(label);
    }
    void TearDown() override
    {
        if (holder->getParent())
            holder->getParent()->detachChild(holder);
        InventoryPaneTest::TearDown();
    }
    void pointAt(float x, float y)
    {
        tarvoui::setCursorPosition(vtypes::Vector2(x, y));
        items->clearChildUnderCursor();
        ui()->getDataset()->clearChildUnderCursor();
    }

    tarvoui::Label* label = nullptr;
};

TEST_F(InventoryPaneFrameTest, HoverSelectionDimmingAndTheRolloverLabel)
{
    setItems("a,b");
    InventoryPane* pane = makePane(500, 100);
    pane->setProperty("rollover_label", "label");
    pointAt(150, 50);
    pane->update(0.05f);
    EXPECT_EQ(pane->getHoveredItem(), "b");
    EXPECT_TRUE(pane->selector->isVisible());
    EXPECT_EQ(pane->selector->getX(), 100.0f);
    // Fading in at 2048 per second, truncated.
    EXPECT_EQ(label->getColor().a, 102);
    EXPECT_EQ(label->getText(), "Bottle");

    // With a selected item the others dim except the hovered one; the hostile template is shown as
    // written apart from its first two "%s".
    Inventory::selectItem("a");
    pointAt(350, 50);
    pane->update(0.05f);
    EXPECT_EQ(pane->getItemSlot("b")->getColor().a, 128);
    EXPECT_EQ(pane->getItemSlot("a")->getColor().a, 255);
    EXPECT_TRUE(pane->selectedSelector->isVisible());
    EXPECT_EQ(pane->selectedSelector->getX(), 0.0f);
    EXPECT_EQ(label->getText(), "Apple");
    pointAt(150, 50);
    pane->update(0.05f);
    EXPECT_EQ(pane->getItemSlot("b")->getColor().a, 255);
    EXPECT_EQ(label->getText(), "Bottle %n %d Apple %s");
    // The missing combine icon shows no icon and is reported once.
    pane->update(0.05f);
    EXPECT_EQ(log.count("[datasetresources.cpp:21] Image doesn't exist: 'InventoryPane/combine_item_icon' in dataset "
                        "'items'"),
              1);

    // Nothing hovered or selected: the label fades out at 512 per second and keeps its text.
    Inventory::selectItem("");
    pointAt(450, 300);
    const int before = label->getColor().a;
    pane->update(0.1f);
    EXPECT_EQ(label->getColor().a, std::max(0, int(before - 51.2f)));
    EXPECT_EQ(label->getText(), "Bottle %n %d Apple %s");
}

TEST_F(InventoryPaneFrameTest, HoldingStartsADragAndAnEarlyReleaseIsATap)
{
    setItems("a,b");
    InventoryPane* pane = makePane(500, 100);
    pointAt(50, 50);
    recordingUI().leftPointerPressed = true;
    pane->onOverlayMouseDown(nullptr);
    EXPECT_FLOAT_EQ(pane->dragTimer, 0.35f);
    pane->update(0.2f);
    EXPECT_EQ(pane->getProperty("dragAndDropActive"), "0");
    pane->update(0.2f);
    EXPECT_EQ(pane->getProperty("dragAndDropActive"), "1");
    items->processEvents();
    EXPECT_EQ(Inventory::getSelectedItem(), "a");
    recordingUI().leftPointerPressed = false;
    pane->update(0.01f);
    EXPECT_EQ(pane->dragTimer, -1.0f);

    // A release before the delay: the click passes the press and release to the slot.
    Inventory::selectItem("");
    pointAt(150, 50);
    recordingUI().leftPointerPressed = true;
    pane->onOverlayMouseDown(nullptr);
    pane->update(0.1f);
    recordingUI().leftPointerPressed = false;
    pane->onOverlayClick(nullptr);
    items->processEvents();
    EXPECT_EQ(pane->dragTimer, -1.0f);
    EXPECT_EQ(Inventory::getSelectedItem(), "b");
}

TEST_F(InventoryPaneTest, TheBulletPaneShowsOneBulletPerPageAndArrowsThatPage)
{
    setItems("a,b,c,d,key,map");
    InventoryPane* pane = makePane(500, 100);
    EXPECT_THROW(pane->setProperty("bullet_pane", "nowhere"), yktypes::exception);
    makeBulletPane(holder, 10);
    EXPECT_TRUE(pane->setProperty("bullet_pane", "bullets"));
    EXPECT_EQ(pane->getProperty("bullet_pane"), "items.bullets");
    auto bullet = [&](int i) { return items->getObject(ystr::format("bullets/bullet%d", i)); };
    EXPECT_TRUE(bullet(0)->isVisible());
    EXPECT_TRUE(bullet(1)->isVisible());
    EXPECT_FALSE(bullet(2)->isVisible());
    EXPECT_EQ(bullet(0)->getProperty("image"), "items.items/a");
    EXPECT_EQ(bullet(1)->getProperty("image"), "items.items/b");
    // Two bullets end at 30: centred under the 500-wide container.
    EXPECT_EQ(items->getObject("bullets")->getWidth(), 30.0f);
    EXPECT_EQ(items->getObject("bullets")->getX(), 235.0f);
    tarvoui::Object* left = items->getObject("bullets/left");
    tarvoui::Object* right = items->getObject("bullets/right");
    EXPECT_EQ(left->getColor().a, 90);
    EXPECT_EQ(right->getColor().a, 255);

    auto click = [&](tarvoui::Object* arrow, void (InventoryPane::*handler)(tarvoui::EventInfo*)) {
        tarvoui::EventInfo info(arrow);
        info.keyCode = 1;
        (pane->*handler)(&info);
    };
    click(left, &InventoryPane::onLeftClicked);
    EXPECT_EQ(pane->scrollArea->inertiaSpeed.x, 0.0f);
    EXPECT_EQ(pane->scrollArea->getX(), 0.0f);
    click(right, &InventoryPane::onRightClicked);
    EXPECT_TRUE(pane->scrollArea->inertiaSpeed.x != 0.0f || pane->scrollArea->getX() != 0.0f);
}

TEST_F(InventoryPaneTest, ABulletPaneWithMissingOrWrongPartsIsRefused)
{
    InventoryPane* pane = makePane(500, 100);
    makeBulletPane(holder, 10, true);
    try {
        pane->setProperty("bullet_pane", "bullets");
        ADD_FAILURE();
    } catch (const yktypes::exception& e) {
        EXPECT_NE(std::string(e.getMessage())
                      .find("Object 'bullets/bullet0' found in dataset 'items' but dynamic cast failed."),
                  std::string::npos)
            << e.getMessage();
    }
    EXPECT_EQ(pane->getProperty("bullet_pane"), "");
    items->destroyObjects(items->getObject("bullets/bullet9"));
    EXPECT_THROW(pane->setProperty("bullet_pane", "bullets"), yktypes::exception);
}

} // namespace

// The inventory pane's interaction through the UI root's pointer input, by window events and frames:
// taps, item drags and their cancel by a scrolled row, paging at the pane's sides, the use icon's
// scales, the touch idiom's rollover wait and inert bullets, bullets and new items paging by whole pages,
// the row coming to rest on a whole page whatever the frame times, and a dragged item panning a zoomed
// scene.

using namespace vorn::testing;

namespace {

// A pane of 200 x 100 (two slots of 100 a page) at the bottom left of the 800 x 600 window, above the
// engine viewport object, with a rollover label.
class PaneInputTest : public ItemsChapterTest {
protected:
    void SetUp() override
    {
        ItemsChapterTest::SetUp();
        holder = new tarvoui::Container("holder", {0, 500, 800, 100});
        items->registerObjects(holder);
        ui()->getRootObject()->attachChild(holder);
        label = new tarvoui::Label("label", {300, 0, 300, 40});
        label->setAlpha(0);
        items->registerObjects(label);
        holder->attachChild(label);
        LuaInterface::execute(luaState(), "trace = {} function inv_use_item_a() table.insert(trace, 'use a') end", "",
                              "");
        setItems("a,b,c,d,key,map");
        pane = static_cast<InventoryPane*>(InventoryPane::create("pane", {0, 0, 200, 100}));
        items->registerObjects(pane);
        holder->attachChild(pane);
        pane->setProperty("rollover_label", "label");
        moveTo(700, 100);
        frames(1);
    }
    void TearDown() override
    {
        if (holder->getParent())
            holder->getParent()->detachChild(holder);
        ItemsChapterTest::TearDown();
    }
    void setItems(const char* value) { globalVariables().getVariable("items").set(value, true); }
    void idiom(const char* target)
    {
        cfgMap()["target"] = target;
        frames(1);
    }
    void tap(float x, float y)
    {
        press(x, y);
        frames(1);
        release(x, y);
        frames(1);
    }
    // The window point at the middle of an object.
    static vtypes::Vector2 middle(const tarvoui::Object* object)
    {
        const vtypes::Rectangle r = object->getBoundingRect(nullptr);
        return vtypes::Vector2(r.x + r.w / 2, r.y + r.h / 2);
    }

    // A drag of item a carried to within half a slot of the pane's right edge and held there: the page
    // at 0.4, 0.8, 0.96 and 1.24 seconds.
    std::vector<int> pagesWhileHeldAtTheRightSide()
    {
        press(50, 550);
        frames(20, 0.02f);
        EXPECT_EQ(pane->getProperty("dragAndDropActive"), "1");
        moveTo(190, 550);
        std::vector<int> pages;
        for (int count : {20, 20, 8, 14}) {
            frames(count, 0.02f);
            pages.push_back(pane->getCurrentPage());
        }
        release(190, 550);
        frames(1);
        return pages;
    }
    // A bullet pane of ten bullets bound to the pane.
    void makeBullets()
    {
        makeBulletPane(holder, 10);
        ASSERT_TRUE(pane->setProperty("bullet_pane", "bullets"));
        frames(1);
    }

    tarvoui::Container* holder = nullptr;
    tarvoui::Label* label = nullptr;
    InventoryPane* pane = nullptr;
};

// The error a script statement raises, after its position, or "" when it runs.
std::string scriptError(const std::string& statement)
{
    yarray<ystr> values;
    LuaInterface::executeWithResults("return select(2, pcall(function() " + statement + " end)) or ''", "", values, "");
    const std::string error = values.empty() ? "" : std::string(values[0]);
    const std::string position = "[string \"\"]:1: ";
    return error.rfind(position, 0) == 0 ? error.substr(position.size()) : error;
}

TEST_F(PaneInputTest, ThePanesOwnPartsAreKeptAndGoOnlyWithThePane)
{
    makeBullets();
    for (const char* part : {"container", "scrollarea", "selector", "selected_selector", "scrollbar", "click_overlay"}) {
        const std::string name = std::string("items.pane/") + part;
        EXPECT_EQ(scriptError("object.destroy('" + name + "')"),
                  "object.destroy(): '" + name + "' is kept by the inventory pane 'items.pane' and cannot be destroyed.");
    }
    EXPECT_EQ(scriptError("object.destroyChildren('items.pane')"),
              "object.destroyChildren(): 'items.pane' holds 'items.pane/container', which the inventory pane "
              "'items.pane' keeps; its children cannot be destroyed.");
    // The selectors and the overlay lie among the slots.
    EXPECT_NE(scriptError("object.destroyChildren('items.pane/scrollarea')").find("its children cannot be destroyed"),
              std::string::npos);
    frames(2);

    // With the pane, the parts go.
    EXPECT_EQ(scriptError("object.destroy('items.pane')"), "");
    pane = nullptr;
    EXPECT_EQ(InventoryPane::watchedPane(), nullptr);
    setItems("a,b");
    tap(50, 550);
    frames(2);
}

// The pane binds its handlers on the game's arrows and bullets, which outlive a pane the game
// destroys: a click on them afterwards reaches nothing.
TEST_F(PaneInputTest, ArrowsAndBulletsClickedAfterThePaneIsDestroyedReachNothing)
{
    makeBullets();
    const vtypes::Vector2 left = middle(items->getObject("bullets/left"));
    const vtypes::Vector2 right = middle(items->getObject("bullets/right"));
    const vtypes::Vector2 bullet = middle(items->getObject("bullets/bullet1"));
    EXPECT_EQ(scriptError("object.destroy('items.pane')"), "");
    pane = nullptr;
    for (const vtypes::Vector2& at : {left, right, bullet}) {
        tap(at.x, at.y);
        frames(2);
    }
}

TEST_F(PaneInputTest, ADestroyedRolloverLabelOrBulletPaneIsLetGoAndBindingAgainWorks)
{
    makeBullets();
    // The label goes while the pointer is over an item: the pane shows no label and goes on.
    moveTo(50, 550);
    frames(2);
    EXPECT_EQ(label->getText(), "Apple");
    EXPECT_EQ(scriptError("object.destroy('items.label')"), "");
    moveTo(150, 550);
    frames(3);
    EXPECT_EQ(pane->getProperty("rollover_label"), "");

    // An arrow of the bullet pane goes: the bullets are laid out without it.
    EXPECT_EQ(scriptError("object.destroy('items.bullets/left')"), "");
    tap(150, 550);
    frames(2);
    // The bullet pane goes: no bullets, and the row still pages.
    EXPECT_EQ(scriptError("object.destroy('items.bullets')"), "");
    frames(2);
    EXPECT_EQ(pane->getProperty("bullet_pane"), "");
    press(50, 550);
    moveTo(10, 550);
    release(10, 550);
    frames(5);

    // Both bind again.
    label = new tarvoui::Label("label", {300, 0, 300, 40});
    items->registerObjects(label);
    holder->attachChild(label);
    pane->setProperty("rollover_label", "label");
    makeBullets();
    EXPECT_EQ(pane->getProperty("bullet_pane"), "items.bullets");
    moveTo(50, 550);
    frames(2);
    EXPECT_FALSE(label->getText().empty());
}

TEST_F(PaneInputTest, ARolloverLabelOfADatasetThatGoesAwayIsLetGo)
{
    // A label of another dataset (a scene's), bound by its qualified name: the dataset unloads while the
    // pane lives on.
    auto* scene = new tarvoui::Dataset("", "hud");
    scene->load();
    auto* hudLabel = new tarvoui::Label("label", {300, 0, 300, 40});
    scene->registerObjects(hudLabel);
    holder->attachChild(hudLabel);
    pane->setProperty("rollover_label", "hud.label");
    EXPECT_EQ(pane->getProperty("rollover_label"), "hud.label");
    moveTo(50, 550);
    frames(2);
    delete scene;
    moveTo(150, 550);
    frames(3);
    EXPECT_EQ(pane->getProperty("rollover_label"), "");
}

// The idiom is the game's to override; the first question of a frame runs the override. Laying out the
// bullets after a rebuild may be that first question: an override that destroys the pane leaves the pane
// let go and the game going on.
TEST_F(PaneInputTest, AnIdiomOverrideThatDestroysThePaneWhileItsBulletsAreLaidOutIsLetGo)
{
    makeBullets();
    frames(1);
    LuaInterface::execute(luaState(),
                          "function ui.getUIIdiomOverride() "
                          "if object.exists('items.pane') then object.destroy('items.pane') end return 'pc' end",
                          "", "");
    EXPECT_EQ(scriptError("object.setProperty('items.pane', 'font', 'dejavu')"), "");
    EXPECT_EQ(items->tryGetObject("pane"), nullptr);
    EXPECT_EQ(InventoryPane::watchedPane(), nullptr);
    pane = nullptr;
    setItems("a,b");
    moveTo(50, 550);
    frames(3);
    EXPECT_FALSE(ui()->isErrorShown());
}

TEST_F(PaneInputTest, TapsSelectAndDeselectThroughThePointer)
{
    tap(50, 550);
    EXPECT_EQ(Inventory::getSelectedItem(), "a");
    tap(50, 550);
    EXPECT_EQ(Inventory::getSelectedItem(), "");
    tap(150, 550);
    EXPECT_EQ(Inventory::getSelectedItem(), "b");
}

TEST_F(PaneInputTest, HoldingStartsADragAndDraggingTheRowCancelsIt)
{
    // Held for the delay: the slot is selected before any release.
    press(50, 550);
    frames(17, 0.02f);
    EXPECT_EQ(pane->getProperty("dragAndDropActive"), "0");
    EXPECT_EQ(Inventory::getSelectedItem(), "");
    frames(1, 0.02f);
    EXPECT_EQ(pane->getProperty("dragAndDropActive"), "1");
    // The press passed through to the slot is handled at the next frame's events.
    frames(1, 0.02f);
    EXPECT_EQ(Inventory::getSelectedItem(), "a");
    release(50, 550);
    frames(1);
    EXPECT_EQ(pane->dragTimer, -1.0f);
    Inventory::selectItem("");

    // The row (three pages) dragged sideways before the delay: no item drag, and the release clicks
    // nothing.
    press(150, 550);
    frames(1, 0.02f);
    EXPECT_GT(pane->dragTimer, 0.0f);
    for (float x : {140.0f, 120.0f, 100.0f, 80.0f}) {
        moveTo(x, 550);
        frames(1, 0.02f);
    }
    EXPECT_EQ(pane->dragTimer, -1.0f);
    release(80, 550);
    frames(30);
    EXPECT_EQ(Inventory::getSelectedItem(), "");
    EXPECT_EQ(pane->getProperty("dragAndDropActive"), "0");
}

TEST_F(PaneInputTest, ADraggedItemPagesTheRowAtThePanesSideEveryHalfSecond)
{
    // The row's page at 0.4, 0.8, 0.96 and 1.24 seconds after a dragged item reached the right side (a
    // page step glides for about a tenth of a second).
    EXPECT_EQ(pagesWhileHeldAtTheRightSide(), (std::vector<int>{0, 1, 1, 2}));
}

TEST_F(PaneInputTest, WithoutCombinationADraggedItemDoesNotPage)
{
    pane->setProperty("allowItemCombination", "0");
    EXPECT_EQ(pagesWhileHeldAtTheRightSide(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(PaneInputTest, TheUseIconGrowsUnderThePointerAndShrinksWhilePressed)
{
    tarvoui::Object* icon = items->getObject(pane->getItemSlot("a")->getName() + "_info");
    moveTo(50, 550);
    frames(1);
    ASSERT_TRUE(icon->isVisible());
    EXPECT_FLOAT_EQ(icon->getScale().x, 1.0f);
    const vtypes::Vector2 centre = middle(icon);
    moveTo(centre.x, centre.y);
    frames(1);
    EXPECT_FLOAT_EQ(icon->getScale().x, 1.1f);
    EXPECT_FALSE(pane->selector->isVisible());
    mouse(tarvo::MouseEvent::Down, centre.x, centre.y, 1);
    frames(1);
    EXPECT_FLOAT_EQ(icon->getScale().x, 0.9f);
    // Releasing on the icon uses the item.
    release(centre.x, centre.y);
    frames(2);
    const std::vector<std::string> calls = trace();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "use a"), 1);
    // Item b has no use function: no icon.
    moveTo(150, 550);
    frames(1);
    EXPECT_FALSE(items->getObject(pane->getItemSlot("b")->getName() + "_info")->isVisible());
}

TEST_F(PaneInputTest, HooksAreFoundOnAGlobalsTableThatRaisesOnUnknownNames)
{
    // A game's strict mode: reading an undefined global raises.
    LuaInterface::execute(luaState(),
                          "setmetatable(_G, {__index = function(_, name) error('undefined global ' .. name) end})", "",
                          "");
    for (float x : {50.0f, 150.0f}) {
        moveTo(x, 550);
        frames(1);
    }
    EXPECT_TRUE(Inventory::hasUseItemHandler("a"));
    EXPECT_FALSE(Inventory::hasUseItemHandler("b"));
    EXPECT_FALSE(Inventory::hasUseItemHandler("a'); os.exit() --"));
    LuaInterface::execute(luaState(), "setmetatable(_G, nil)", "", "");
    EXPECT_FALSE(ui()->isErrorShown());
    EXPECT_EQ(log.countContaining("undefined global inv_"), 0);
}

TEST_F(PaneInputTest, OnTouchIdiomsTheRolloverWaitsHalfASecondFadingOut)
{
    idiom("tablet");
    press(150, 550);
    label->setAlpha(200);
    std::vector<int> alphas;
    for (int i = 0; i < 7; ++i) {
        frames(1, 0.1f);
        alphas.push_back(label->getColor().a);
    }
    // Five frames of waiting at 512 a second (truncated), then 2048 a second.
    EXPECT_EQ(alphas, (std::vector<int>{148, 96, 44, 0, 0, 204, 255}));
    EXPECT_EQ(label->getText(), "Bottle");
    release(150, 550);
}

TEST_F(PaneInputTest, BulletsReactToClicksOnlyOnThePcIdiom)
{
    makeBullets();
    tarvoui::Object* third = items->getObject("bullets/bullet2");
    ASSERT_TRUE(third->isVisible());
    const vtypes::Vector2 at = middle(third);

    idiom("tablet");
    tap(at.x, at.y);
    frames(60);
    EXPECT_EQ(pane->getCurrentPage(), 0);
    idiom("pc");
    tap(at.x, at.y);
    frames(60);
    EXPECT_EQ(pane->getCurrentPage(), 2);
}

// Three pages of two slots: each bullet, and each new item on another page, glides the row by whole
// pages and it comes to rest exactly on that page.
TEST_F(PaneInputTest, BulletsAndNewItemsGlideToWholePagesOfThree)
{
    makeBullets();
    ASSERT_EQ(pane->getPageCount(), 3);
    for (int page : {1, 2, 0, 2, 1}) {
        tarvoui::Object* bullet = items->getObject(ystr::format("bullets/bullet%d", page));
        ASSERT_TRUE(bullet->isVisible()) << page;
        const vtypes::Vector2 at = middle(bullet);
        tap(at.x, at.y);
        frames(60);
        EXPECT_EQ(pane->getCurrentPage(), page);
        EXPECT_EQ(pane->scrollArea->getX(), -200.0f * float(page)) << page;
    }

    struct Case {
        const char* before;
        int from;
        const char* after;
        int page;
    };
    for (const Case& c : {Case{"a,b,key,map,d", 0, "a,b,c,key,map,d", 1}, Case{"a,b,key,map,d", 2, "a,b,c,key,map,d", 1},
                          Case{"a,b,c,key", 0, "a,b,c,key,map", 2}}) {
        setItems(c.before);
        pane->scrollArea->inertiaSpeed = vtypes::Vector2(0.0f, 0.0f);
        pane->scrollArea->setX(-200.0f * float(c.from));
        frames(1);
        ASSERT_EQ(pane->getCurrentPage(), c.from) << c.before;
        setItems(c.after);
        frames(60);
        EXPECT_EQ(pane->getCurrentPage(), c.page) << c.after << " from page " << c.from;
        EXPECT_EQ(pane->scrollArea->getX(), -200.0f * float(c.page)) << c.after << " from page " << c.from;
    }
}

// Frame times as a machine gives them, repeated: steady rates from 30 to 240 a second, millisecond frames,
// jitter around 60 a second, and a long frame amid steady ones.
struct FrameTimes {
    const char* name;
    std::vector<float> cycle;
};
const FrameTimes frameTimeCases[] = {
    {"60 Hz", {1.0f / 60}},
    {"144 Hz", {1.0f / 144}},
    {"240 Hz", {1.0f / 240}},
    {"1 ms", {0.001f}},
    {"30 Hz", {0.033f}},
    {"jittered", {0.0167f, 0.0042f, 0.0291f, 0.0113f, 0.0008f, 0.0201f, 0.0155f}},
    {"a long frame", {1.0f / 60, 1.0f / 60, 0.15f, 1.0f / 60}},
};

// Where the row comes to rest: on a whole page, showing that page's items and nothing of its neighbours'.
class PaneAtRestTest : public PaneInputTest {
protected:
    // Frames of the cycle's times while the row is held or gliding (at most 20 seconds of them).
    void settle(const std::vector<float>& cycle)
    {
        float elapsed = 0.0f;
        for (std::size_t i = 0; elapsed < 20.0f && (pane->scrollArea->isPushed() || pane->scrollArea->isDragging() ||
                                                    pane->scrollArea->isScrolling());
             ++i) {
            const float dt = cycle[i % cycle.size()];
            frames(1, dt);
            elapsed += dt;
        }
        ASSERT_FALSE(pane->scrollArea->isScrolling());
    }
    // The items whose slots show within the pane's container, those cut by its edge marked "(in part)".
    std::vector<std::string> shownItems()
    {
        const vtypes::Rectangle frame = pane->itemContainer->getBoundingRect(nullptr);
        std::vector<std::string> shown;
        for (tarvoui::Object* child : pane->scrollArea->childObjects) {
            auto* slot = dynamic_cast<tarvoui::ImageButton*>(child);
            if (!slot || !startsWith(slot->getName(), "pane/item"))
                continue;
            const vtypes::Rectangle r = slot->getBoundingRect(nullptr);
            const float left = std::max(r.x, frame.x), right = std::min(r.x + r.w, frame.x + frame.w);
            if (right <= left)
                continue;
            std::string entry(InventoryPane::getItemName(slot));
            if (right - left < r.w)
                entry += " (in part)";
            shown.push_back(entry);
        }
        return shown;
    }
    // The items of a page of the row "a,b,c,d,key,map", two a page.
    static std::vector<std::string> pageItems(int page)
    {
        static const char* const row[] = {"a", "b", "c", "d", "key", "map"};
        if (page < 0 || page > 2)
            return {};
        return {row[2 * page], row[2 * page + 1]};
    }
    // The row put at rest on a page, no press pending.
    void restOn(int page)
    {
        pane->scrollArea->inertiaSpeed = vtypes::Vector2(0.0f, 0.0f);
        pane->scrollArea->setX(-200.0f * float(page));
        frames(1);
        ASSERT_EQ(pane->getCurrentPage(), page);
    }
    void tapObject(const char* name)
    {
        const vtypes::Vector2 at = middle(items->getObject(name));
        tap(at.x, at.y);
    }
    void clickArrow(const char* arrow, void (InventoryPane::*handler)(tarvoui::EventInfo*))
    {
        tarvoui::EventInfo info(items->getObject(arrow));
        info.keyCode = 1;
        (pane->*handler)(&info);
    }
    static bool startsWith(const ystr& text, const char* prefix) { return std::string(text).rfind(prefix, 0) == 0; }
};

TEST_F(PaneAtRestTest, ArrowsAndBulletsPageToAWholePageAtAnyFrameRate)
{
    makeBullets();
    ASSERT_EQ(pane->getPageCount(), 3);
    enum Action { Left, Right, Bullet0, Bullet2 };
    struct Step {
        Action action;
        int page;
    };
    const Step steps[] = {{Right, 1}, {Right, 2}, {Bullet0, 0}, {Bullet2, 2}, {Left, 1}, {Left, 0}};
    for (const FrameTimes& times : frameTimeCases) {
        restOn(0);
        for (const Step& step : steps) {
            SCOPED_TRACE(::testing::Message() << times.name << ", to page " << step.page);
            if (step.action == Left)
                clickArrow("bullets/left", &InventoryPane::onLeftClicked);
            else if (step.action == Right)
                clickArrow("bullets/right", &InventoryPane::onRightClicked);
            else
                tapObject(step.action == Bullet0 ? "bullets/bullet0" : "bullets/bullet2");
            settle(times.cycle);
            EXPECT_EQ(pane->scrollArea->getX(), -200.0f * float(step.page));
            EXPECT_EQ(shownItems(), pageItems(step.page));
        }
    }
}

// The row dragged by the pointer and let go, slowly or flung, short of half a page or past it; or
// caught by a press while it glides, held, and let go: it glides on to a whole page.
TEST_F(PaneAtRestTest, ADragOrAPressEndsOnAWholePage)
{
    struct Drag {
        int from;
        float distance;  // to the right: back towards page 0
        float step;      // per frame
    };
    const Drag drags[] = {{0, -30, 3}, {0, -90, 3}, {0, -130, 5}, {0, -170, 40}, {1, 60, 4},
                          {1, 140, 20}, {2, 90, 3}, {2, -50, 5}};
    for (const FrameTimes& times : frameTimeCases) {
        for (const Drag& drag : drags) {
            SCOPED_TRACE(::testing::Message() << times.name << ", from page " << drag.from << " by "
                                              << drag.distance << " at " << drag.step);
            restOn(drag.from);
            float x = 150.0f;
            press(x, 550);
            bool dragged = false;
            for (std::size_t i = 0; std::fabs(x - 150.0f) < std::fabs(drag.distance); ++i) {
                x += drag.distance > 0 ? drag.step : -drag.step;
                moveTo(x, 550);
                frames(1, times.cycle[i % times.cycle.size()]);
                dragged = dragged || pane->scrollArea->isDragging();
            }
            EXPECT_TRUE(dragged);
            release(x, 550);
            settle(times.cycle);
            const int page = pane->getCurrentPage();
            EXPECT_EQ(pane->scrollArea->getX(), -200.0f * float(page));
            EXPECT_EQ(shownItems(), pageItems(page));
        }
        // Caught a few frames into a glide from page 0 to page 2, held still, let go.
        for (int held : {1, 3, 10}) {
            SCOPED_TRACE(::testing::Message() << times.name << ", caught after " << held << " frames");
            restOn(0);
            pane->setProperty("currentPage", "2");
            for (int i = 0; i < held; ++i)
                frames(1, times.cycle[std::size_t(i) % times.cycle.size()]);
            press(150, 550);
            frames(5, times.cycle[0]);
            EXPECT_TRUE(pane->scrollArea->isDragging());
            release(150, 550);
            settle(times.cycle);
            const int page = pane->getCurrentPage();
            EXPECT_EQ(pane->scrollArea->getX(), -200.0f * float(page));
            EXPECT_EQ(shownItems(), pageItems(page));
        }
    }
}

// The pane hidden or disabled while the row is dragged: the release cannot reach the row, which is let go
// all the same, glides on to a whole page, and does not follow the pointer once the pane is back.
TEST_F(PaneAtRestTest, ARowHeldWhileThePaneIsHiddenOrDisabledIsLetGoOnAWholePage)
{
    struct Case {
        const char* what;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"inventory disabled", [&](bool on) { pane->setProperty("inventoryEnabled", on ? "1" : "0"); }},
        {"pane hidden", [&](bool on) { pane->setVisible(on); }},
        {"holder hidden", [&](bool on) { holder->setVisible(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restOn(0);
        press(150, 550);
        for (float x = 145; x >= 80; x -= 5) {
            moveTo(x, 550);
            frames(1);
        }
        ASSERT_TRUE(pane->scrollArea->isDragging());
        c.set(false);
        frames(1);
        release(80, 550);
        settle({1.0f / 60});
        EXPECT_FALSE(pane->scrollArea->isPushed());
        const float x = pane->scrollArea->getX();
        EXPECT_EQ(x, -200.0f * float(pane->getCurrentPage()));
        c.set(true);
        moveTo(400, 550);
        frames(30);
        EXPECT_EQ(pane->scrollArea->getX(), x);
        EXPECT_EQ(shownItems(), pageItems(pane->getCurrentPage()));
    }
}

// Items that come and go while the row glides or rests on a later page: it ends on a whole page.
TEST_F(PaneAtRestTest, ItemsComingAndGoingLeaveTheRowOnAWholePage)
{
    for (const FrameTimes& times : frameTimeCases) {
        SCOPED_TRACE(times.name);
        // A new item while the row glides (the row keeps to its glide): it ends on the page it glided to.
        setItems("a,b,c,d,key");
        restOn(0);
        pane->setProperty("currentPage", "1");
        frames(2, times.cycle[0]);
        setItems("a,b,c,d,key,map");
        settle(times.cycle);
        EXPECT_EQ(pane->scrollArea->getX(), -200.0f);
        EXPECT_EQ(shownItems(), pageItems(1));
        // The last page emptied: the row stands on the new last page.
        setItems("a,b,c,d,key,map");
        restOn(2);
        setItems("a,b,c,d");
        settle(times.cycle);
        EXPECT_EQ(pane->scrollArea->getX(), -200.0f);
        EXPECT_EQ(shownItems(), pageItems(1));
        // An item added on another page while the row rests: it glides there.
        setItems("a,b,c,key,map");
        restOn(0);
        setItems("a,b,c,d,key,map");
        settle(times.cycle);
        EXPECT_EQ(pane->scrollArea->getX(), -200.0f);
        EXPECT_EQ(shownItems(), pageItems(1));
    }
}

TEST_F(PaneInputTest, OnTouchIdiomsADraggedItemPansAZoomedSceneAfterVisitingTheInnerArea)
{
    switchScene("zoom.zoomable", "", 0.0f, "");
    for (int i = 0; i < 300 && ui()->isLoading(); ++i)
        frames(1);
    ASSERT_FALSE(ui()->isLoading());
    tarvoui::Object* root = activeScene()->getRootObject();
    struct Case {
        const char* target;
        float panned;
    };
    // At 2.5% of the width, with a threshold of 10%: (0.1 - 0.025) x 800 / 0.1 = 600 a second.
    for (const Case& c : {Case{"pc", 0.0f}, Case{"tablet", 600.0f * 0.02f}}) {
        idiom(c.target);
        root->setScale(2, 2);
        root->setPosition(-400, -300);
        press(50, 550);
        frames(21, 0.02f);
        ASSERT_EQ(Inventory::getSelectedItem(), "a") << c.target;
        // Straight to the edge band: no panning before the pointer has been inside the inner area.
        moveTo(20, 300);
        frames(3, 0.02f);
        EXPECT_FLOAT_EQ(root->getX(), -400.0f) << c.target;
        moveTo(400, 300);
        frames(1, 0.02f);
        EXPECT_FALSE(pane->selector->isVisible()) << c.target;
        moveTo(20, 300);
        frames(1, 0.02f);
        EXPECT_NEAR(root->getX(), -400.0f + c.panned, 1e-3) << c.target;
        EXPECT_FLOAT_EQ(root->getY(), -300.0f) << c.target;
        // Released over the interface after panning: the item is dropped.
        moveTo(50, 550);
        release(50, 550);
        frames(1);
        EXPECT_EQ(Inventory::getSelectedItem(), c.panned > 0 ? "" : "a") << c.target;
        Inventory::selectItem("");
    }
}

// Game code that runs inside the pane's own calls: the count hook of item "key". Whatever the hook does
// (destroys the pane, its holder or its slots, then perhaps raises; adds, removes or clears items), from
// whichever call reaches the pane's rebuild, and inside an input pass or outside one, the call is carried
// out and the game goes on, or it is refused with a Lua error naming the call; the row shows each carried
// item in one slot.
struct HookCase {
    std::string name;
    const char* items;  // carried before the call
    const char* call;   // the game's call; "object.create" makes the pane itself
    const char* hook;   // the body of item_key_count
    bool inPass;
    std::string error;                // the call's Lua error, "" when it is carried out
    const char* itemsAfter;
    std::vector<std::string> slots;   // the row after the call; the pane is gone when paneGone
    bool paneGone;
};

std::vector<HookCase> hookCases()
{
    struct Call {
        const char* name;
        const char* items;
        const char* code;
        const char* itemsAfter;
    };
    const Call calls[] = {
        {"AddItem", "map", "inventory.addItem('key')", "map,key"},
        {"RemoveItem", "key,map", "inventory.removeItem('map')", "key"},
        {"SetFont", "key", "object.setProperty('items.pane', 'font', 'dejavu')", "key"},
        {"SetUseButton", "key", "object.setProperty('items.pane', 'allowItemUseButton', false)", "key"},
        {"Create", "key", "object.create('InventoryPane', 'pane', 'items.holder', {w = 500, h = 100})", "key"},
    };
    struct Hook {
        const char* name;
        const char* body;
        bool destroysPane;
    };
    // firstSlot is the id of the first slot the call's rebuild would make (set by the test): the hook
    // finds slots made before and slots being made by their names.
    const Hook hooks[] = {
        {"DestroysThePane", "object.destroy('items.pane')", true},
        {"DestroysTheHolder", "object.destroy('items.holder')", true},
        {"DestroysThePaneAndRaises", "object.destroy('items.pane') error('after the pane')", true},
        {"DestroysTheSlots",
         "for n = firstSlot - 8, firstSlot + 8 do local slot = 'items.pane/item' .. n "
         "if object.exists(slot) then object.destroy(slot) end end",
         false},
    };
    std::vector<HookCase> cases;
    for (bool inPass : {false, true}) {
        const std::string pass = inPass ? "InAPass" : "";
        for (const Call& call : calls) {
            for (const Hook& hook : hooks) {
                const bool create = std::string(call.name) == "Create";
                HookCase c{std::string(call.name) + "_" + hook.name + pass, call.items, call.code, hook.body, inPass,
                           "", call.itemsAfter, {}, hook.destroysPane};
                if (create && hook.destroysPane)
                    c.error = "object.create(): 'pane' was destroyed while it was being created.";
                if (!hook.destroysPane)
                    c.slots = std::string(call.itemsAfter) == "key" ? std::vector<std::string>{"key"}
                                                                    : std::vector<std::string>{"map", "key"};
                cases.push_back(c);
            }
        }
        // The hook changes the items while the lantern's slot is being made: the change stands.
        cases.push_back({"AddItem_AddsAnotherItem" + pass, "", "inventory.addItem('key')",
                         "if not inventory.hasItem('map') then inventory.addItem('map') end", inPass, "", "key,map",
                         {"key", "map"}, false});
        cases.push_back({"AddItem_RemovesAnotherItem" + pass, "map", "inventory.addItem('key')",
                         "inventory.removeItem('map')", inPass, "", "key", {"key"}, false});
        cases.push_back({"AddItem_ClearsTheItems" + pass, "map", "inventory.addItem('key')", "inventory.clear()", inPass,
                         "", "", {}, false});
    }
    return cases;
}

class PaneHookTest : public InventoryPaneTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(PaneHookTest, TheCallIsCarriedOutOrRefusedAndTheRowShowsEachCarriedItemOnce)
{
    const HookCase& c = GetParam();
    setItems(c.items);
    const bool create = std::string(c.call).rfind("object.create", 0) == 0;
    if (!create)
        makePane(500, 100);
    LuaInterface::execute(luaState(),
                          "firstSlot = " + std::to_string(InventoryPane::slotCounter()) +
                              " function item_key_count() " + c.hook + " end",
                          "", "");
    std::string error;
    {
        std::unique_ptr<tarvoui::BaseObject::Pass> pass(c.inPass ? new tarvoui::BaseObject::Pass() : nullptr);
        error = scriptError(c.call);
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(itemsValue(), c.itemsAfter);
    auto* pane = dynamic_cast<InventoryPane*>(items->tryGetObject("pane"));
    if (c.paneGone) {
        EXPECT_EQ(pane, nullptr);
        EXPECT_EQ(InventoryPane::watchedPane(), nullptr);
        // The items go on changing without a pane.
        EXPECT_EQ(scriptError("inventory.addItem('a')"), "");
        return;
    }
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(slots(pane), c.slots);
    EXPECT_EQ(pane->scrollArea->getWidth(), c.slots.empty() ? 0.0f : 500.0f);
    // Every slot of the pane's scroll area is a slot the row shows.
    int slotObjects = 0;
    for (tarvoui::Object* child : pane->scrollArea->childObjects)
        slotObjects += startsWith(child->getName(), "pane/item") ? 1 : 0;
    EXPECT_EQ(slotObjects, int(c.slots.size()));
}

// A hook that adds an item every time it is asked: each addition rebuilds the row and asks again, until
// the items refuse a change nested that deep; the refusal is the hook's error, logged, and the row shows
// what the items hold.
TEST_F(InventoryPaneTest, ACountHookThatAddsAnItemEveryTimeEndsInALoggedError)
{
    InventoryPane* pane = makePane(500, 100);
    LuaInterface::execute(luaState(), "function item_key_count() inventory.addItem('map') end", "", "");
    EXPECT_EQ(scriptError("inventory.addItem('key')"), "");
    std::string expected = "key";
    for (int i = 1; i < Variable::maxNestedChanges; ++i)
        expected += ",map";
    EXPECT_EQ(itemsValue(), expected);
    EXPECT_EQ(slots(pane), (std::vector<std::string>{"key", ystr::format("mapx%d", Variable::maxNestedChanges - 1)}));
    EXPECT_TRUE(log.contains("Error executing item_key_count(): "));
    EXPECT_TRUE(log.contains("Unable to set variable 'items', it is already being changed"));
}

void PrintTo(const HookCase& c, std::ostream* out)
{
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(CountHooks, PaneHookTest, ::testing::ValuesIn(hookCases()),
                         [](const ::testing::TestParamInfo<HookCase>& info) { return info.param.name; });

} // namespace

namespace {

// An item without an image ("ghost") is refused with the dataset's error, set directly, from a script, by a
// count hook's change made inside another, or read from a saved file: the items keep their value and the row
// shows them.
TEST_F(InventoryPaneTest, AnItemWithoutAnImageIsRefusedAndTheRowKeepsShowingTheItems)
{
    setItems("key,map");
    InventoryPane* pane = makePane(500, 100);
    const std::vector<std::string> shown = {"key", "map"};
    try {
        setItems("key,ghost");
        ADD_FAILURE() << "no error";
    } catch (const yktypes::exception& e) {
        EXPECT_NE(std::string(e.getMessage()).find("Image doesn't exist: 'items/ghost'"), std::string::npos);
    }
    EXPECT_EQ(itemsValue(), "key,map");
    EXPECT_EQ(slots(pane), shown);

    EXPECT_NE(scriptError("vars.set('items', 'ghost')").find("Image doesn't exist"), std::string::npos);
    EXPECT_EQ(itemsValue(), "key,map");
    EXPECT_EQ(slots(pane), shown);
    yarray<ystr> has;
    LuaInterface::executeWithResults("return tostring(inventory.hasItem('key')) .. tostring(inventory.hasItem('ghost'))",
                                     "", has, "");
    EXPECT_EQ(has.size() == 1 ? std::string(has[0]) : "", "truefalse");

    // A count hook's change fails inside the change it was asked from, which goes on.
    LuaInterface::execute(luaState(), "function item_c_count() vars.set('items', 'c,ghost') end", "", "");
    setItems("c");
    EXPECT_EQ(itemsValue(), "c");
    EXPECT_EQ(slots(pane), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(log.contains("Error executing item_c_count(): "));
    LuaInterface::execute(luaState(), "item_c_count = nil", "", "");

    // A saved file naming it: the items keep their value, with a warning, and the rest of the file is applied.
    setItems("key,map");
    EXPECT_TRUE(globalVariables().applyDiff("items: key,ghost\nprev_scene: loaded\n", "saved.diff", false, true,
                                            false, false));
    EXPECT_EQ(itemsValue(), "key,map");
    EXPECT_EQ(slots(pane), shown);
    EXPECT_EQ(globalVariables().getVariable("prev_scene").getValue(), "loaded");
    EXPECT_TRUE(log.contains("Variables diff 'saved.diff': 'items' keeps 'key,map', the saved value 'key,ghost' "
                             "failed: "));

    // A profile's saved items, loaded with the profile or by profile.loadDiff: those a game update left
    // without an image are dropped with a warning naming them, and the others load.
    const ystr anna = createProfile("Anna");
    writeFile(std::string(anna) + "/vars.diff", diffText(profileBody(anna, "Anna", "items: map,ghost,key\n")));
    ASSERT_TRUE(changeProfile(anna));
    EXPECT_EQ(itemsValue(), "map,key");
    EXPECT_EQ(slots(pane), (std::vector<std::string>{"map", "key"}));
    EXPECT_TRUE(log.contains("Inventory: the saved items of '" + user + std::string(anna) +
                             "/vars.diff' name items no longer defined, dropped: ghost"));
    writeFile("other.diff", diffText("items: ghost,key,ghost,map,b\n"));
    loadProfileDiff(user + "other.diff");
    EXPECT_EQ(itemsValue(), "key,map,b");
    EXPECT_EQ(slots(pane), (std::vector<std::string>{"key", "map", "b"}));
    EXPECT_TRUE(log.contains("Inventory: the saved items of '" + user +
                             "other.diff' name items no longer defined, dropped: ghost,ghost"));
}

} // namespace
