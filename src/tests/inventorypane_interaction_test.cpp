// The inventory pane's interaction through the UI root's pointer input, by window events and frames:
// taps, item drags and their cancel by a scrolled row, paging at the pane's sides, the use icon's
// scales, the touch idiom's rollover wait and inert bullets, bullets and new items paging by whole pages,
// and a dragged item panning a zoomed scene.

#include <algorithm>
#include <string>
#include <vector>

#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/imagebutton.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/tarvoui.h>
#include <vorn/Config.h>
#include <vorn/Inventory.h>
#include <vorn/InventoryPane.h>
#include <vorn/Scene.h>
#include <vorn/Session.h>
#include <vorn/ViewportObject.h>
#include <vorn/testing/profiletesting.h>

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
        ui->getRootObject()->attachChild(holder);
        label = new tarvoui::Label("label", {300, 0, 300, 40});
        label->setAlpha(0);
        items->registerObjects(label);
        holder->attachChild(label);
        LuaInterface::execute(luaState, "trace = {} function inv_use_item_a() table.insert(trace, 'use a') end", "",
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
    void setItems(const char* value) { globalVariables.getVariable("items").set(value, true); }
    void idiom(const char* target)
    {
        cfgMap["target"] = target;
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
    LuaInterface::execute(luaState,
                          "setmetatable(_G, {__index = function(_, name) error('undefined global ' .. name) end})", "",
                          "");
    for (float x : {50.0f, 150.0f}) {
        moveTo(x, 550);
        frames(1);
    }
    EXPECT_TRUE(Inventory::hasUseItemHandler("a"));
    EXPECT_FALSE(Inventory::hasUseItemHandler("b"));
    EXPECT_FALSE(Inventory::hasUseItemHandler("a'); os.exit() --"));
    LuaInterface::execute(luaState, "setmetatable(_G, nil)", "", "");
    EXPECT_FALSE(ui->isErrorShown());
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

TEST_F(PaneInputTest, OnTouchIdiomsADraggedItemPansAZoomedSceneAfterVisitingTheInnerArea)
{
    switchScene("zoom.zoomable", "", 0.0f, "");
    for (int i = 0; i < 300 && ui->isLoading(); ++i)
        frames(1);
    ASSERT_FALSE(ui->isLoading());
    tarvoui::Object* root = activeScene->getRootObject();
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

} // namespace
