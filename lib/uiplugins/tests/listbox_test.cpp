// The list box: the scroll view made at the first insert, item layout and names, stripes and highlight,
// Select and DoubleClick from clicks, icons, culling, and creation by class name.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "merok/font.h"
#include "merok/renderer.h"
#include "tarvoui/dataset.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/imagebutton.h"
#include "tarvoui/label.h"
#include "tarvoui/scrollarea.h"
#include "tarvoui/scrollbar.h"
#include "tarvoui/testing/uitesting.h"
#include "uiplugins/listbox.h"
#include "uiplugins/testing/colordataset.h"
#include "uiplugins/uiplugins.h"
#include "yktypes/testing/tempdir.h"

namespace {

using tarvo::Color;
using tarvoui::Object;
using uiplugins::ListBox;
using uiplugins::testing::ColorDataset;
using uiplugins::testing::ColorImage;
using vtypes::Rectangle;
using vtypes::Vector2;

// A font with a line height and no glyphs: enough to size the items.
class FixedFont : public merok::Font {
public:
    // Only the line height matters to the list: items are twice as high, so 20 gives the 40 used
    // throughout these tests.
    FixedFont(const ystr& name, float height) : Font(name) { lineHeight = height; }
};

// Holds a root of 800 by 600 with one list at (100, 100), 200 by 200, so five items of 40 fill the
// view exactly. Events from the list are collected as text in the order they are handled, which
// lets a test compare a whole click sequence at once. A test that destroys the list itself sets
// the pointer to null.
class ListBoxTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        merok::init();
        // The list names no font of its own, and its items are sized from this one. It is
        // registered through merok::renderer, hence after merok::init.
        merok::renderer->registerFont(new FixedFont("Fixed", 20.0f), true);
        uiplugins::init();
        renderSystem.setOrthoProjection(Rectangle(0, 0, 800, 600));
        renderSystem.setViewport(Rectangle(0, 0, 800, 600));
        dataset = new ColorDataset("", "ui");
        root = new Object("root", Rectangle(0, 0, 800, 600));
        list = new ListBox("files", Rectangle(100, 100, 200, 200));
        root->attachChild(list);
        // The list is attached before this call, so registering the root brings the list into the
        // dataset too.
        dataset->registerObjects(root);
        for (const char* event : {"Select", "DoubleClick"})
            list->registerEvent(event, new tarvoui::testing::FunctionEvent([this, event](tarvoui::EventInfo*) {
                // The index is read when the handler runs, not when the event is raised, so the
                // text shows the selection as a handler sees it.
                events.push_back(std::string(event) + " " + std::to_string(list->getSelectedIndex()));
            }));
        // The point lies outside the list, so no item starts out hovered and the first frames show
        // the idle images.
        tarvoui::setCursorPosition(Vector2(0, 0));
    }
    void TearDown() override {
        // The list goes with its parent here, while the UI and the font renderer are still up.
        dataset->destroyObjects(root);
        UiTest::TearDown();
        merok::destroy();
    }

    // Appends, but numbers the texts from 0 on each call: fill(6) on a list of four gives ten
    // items, the fifth of them named "item 0".
    void fill(int count) {
        for (int i = 0; i < count; ++i)
            list->insertItem("item " + std::to_string(i), list->getItemCount());
    }
    // A press and a release at a window point, then the event step.
    void clickAt(float x, float y) {
        tarvoui::setCursorPosition(Vector2(x, y));
        // The update follows the cursor move so that the tree knows what is under the cursor
        // before the press.
        root->update(0);
        root->onMouseDown(1);
        root->onMouseUp(1);
        // The release only queues the item's Click. This one step has to deliver it and also the
        // Select or DoubleClick that the list raises while handling it.
        dataset->processEvents();
    }
    // The middle of an item, in window space, while the list is not scrolled.
    void clickItem(int index) { clickAt(150, 100 + 40.0f * index + 20); }
    // The fill colours drawn by one frame of the tree, in order.
    std::vector<Color> drawnFills() {
        // Earlier calls are dropped so that only this frame is counted. Rectangles are recorded as
        // renderPlainTinted too, and a colour image whose tinted alpha is 0 records nothing, so a
        // transparent item is missing from the result.
        renderSystem.calls.clear();
        root->draw();
        std::vector<Color> colors;
        for (const recording::Call& call : renderSystem.calls)
            if (call.name == "renderPlainTinted")
                colors.push_back(call.color);
        return colors;
    }
    // Joins the names in the order idle, hover, pushed. A colour image is named by its colour
    // text, so the names show which colours the item was given.
    std::string imageNames(int index) const {
        const tarvoui::ImageButton* button = list->items[index].button;
        return std::string(button->getImage()->getName()) + " " + std::string(button->getHoverImage()->getName()) +
               " " + std::string(button->getPushedImage()->getName());
    }
    // An empty result means that nothing was thrown. Only yktypes::exception is caught; another
    // type would escape and fail the test.
    std::string thrownBy(const std::function<void()>& call) {
        try {
            call();
        } catch (const yktypes::exception& e) {
            return e.message();
        }
        return "";
    }

    ColorDataset* dataset = nullptr;
    Object* root = nullptr;
    ListBox* list = nullptr;
    std::vector<std::string> events;
};

TEST_F(ListBoxTest, FirstInsertBuildsTheScrollViewAndNamesTheObjects) {
    EXPECT_EQ(list->getClassName(), "ListBox");
    EXPECT_EQ(list->debugColor, Color(255, 127, 0, 32));
    EXPECT_TRUE(list->childObjects.empty());
    EXPECT_EQ(list->listArea, nullptr);

    list->insertItem("readme", 0);
    EXPECT_EQ(list->itemHeight, 40.0f);  // twice the line height
    tarvoui::ScrollArea* area = list->listArea;
    tarvoui::ScrollBarV* bar = list->listScrollBar;
    ASSERT_NE(area, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(list->scrollArea, area);
    EXPECT_EQ(list->scrollBarV, bar);
    EXPECT_EQ(area->getParent(), list);
    // The width is the list's, but the height is 1 * 40 and not the list's 200: an insert sizes
    // the area by its items alone.
    EXPECT_EQ(area->rect, Rectangle(0, 0, 200, 40));  // as high as its one item
    EXPECT_TRUE(area->allowDrag);
    EXPECT_TRUE(area->anchorLeft && area->anchorRight && area->anchorTop && !area->anchorBottom);
    // The bar is 5 wide and sits at the right edge: 200 - 5 = 195. It is anchored at top and
    // bottom, so it keeps the list's height when the list is resized.
    EXPECT_EQ(bar->rect, Rectangle(195, 0, 5, 200));
    EXPECT_TRUE(!bar->anchorLeft && bar->anchorRight && bar->anchorTop && bar->anchorBottom);
    EXPECT_EQ(bar->gridSize, 40.0f);
    EXPECT_TRUE(bar->useFading);

    const ListBox::Item& item = list->items[0];
    EXPECT_EQ(item.image, nullptr);
    EXPECT_EQ(item.button->getParent(), area);
    EXPECT_EQ(item.button->rect, Rectangle(0, 0, 200, 40));
    EXPECT_TRUE(item.button->anchorRight && !item.button->anchorBottom);
    EXPECT_EQ(item.label->getParent(), item.button);
    // The text starts 4 in from the item's edge while the label keeps the full width of 200.
    EXPECT_EQ(item.label->rect, Rectangle(4, 0, 200, 40));
    EXPECT_EQ(item.label->getText(), "readme");
    EXPECT_EQ(item.label->horzFormatting, 3);
    // The label covers the button, so it must not take hits, or clicks on the text would miss the
    // item.
    EXPECT_EQ(item.label->hitTest, Object::HIT_TEST_DISABLED);
    EXPECT_EQ(item.label->getFont(), "");

    const std::string areaName = area->getName(), barName = bar->getName(), itemName = item.button->getName();
    // Only the start of each name is compared, because the number after it depends on how many
    // were made earlier in the same process.
    EXPECT_EQ(areaName.rfind("files_scrollarea", 0), 0u) << areaName;
    EXPECT_EQ(barName.rfind("files_scrollbar", 0), 0u) << barName;
    EXPECT_EQ(itemName.rfind("files_item", 0), 0u) << itemName;
    EXPECT_EQ(std::string(item.label->getName()), itemName + "_label");
    for (const std::string& name : {areaName, barName, itemName, itemName + "_label"})
        EXPECT_NE(dataset->tryGetObject(name), nullptr) << name;

    // Later inserts add items only; the item counter is shared by every list.
    list->insertItem("notes", 1);
    EXPECT_EQ(list->listArea, area);
    // The children are the area and the bar; items hang below the area and do not add to this
    // count.
    EXPECT_EQ(list->childObjects.size(), 2u);
    auto* other = new ListBox("other", Rectangle(0, 0, 100, 100));
    root->attachChild(other);
    dataset->registerObjects(other);
    other->insertItem("x", 0);
    // "files_item" has 10 characters, so the rest is the counter. If the first item is
    // files_item7, the next is files_item8 and the other list's first is other_item9.
    const int first = std::stoi(itemName.substr(10));
    EXPECT_EQ(std::string(list->items[1].button->getName()), "files_item" + std::to_string(first + 1));
    EXPECT_EQ(std::string(other->items[0].button->getName()), "other_item" + std::to_string(first + 2));
}

TEST_F(ListBoxTest, TheListKeepsItsScrollViewItemsAndLabelsUntilItGoesItself) {
    fill(2);
    // An icon is set so that the item has an image box as well, and all five kinds of part can be
    // checked.
    list->setItemImage(1, dataset->getNullImage());
    // This refers into list->items and is not used after clearItems below, which empties it.
    const ListBox::Item& item = list->items[1];
    for (const tarvoui::BaseObject* part : {static_cast<tarvoui::BaseObject*>(list->listArea),
                                            static_cast<tarvoui::BaseObject*>(list->listScrollBar),
                                            static_cast<tarvoui::BaseObject*>(item.button),
                                            static_cast<tarvoui::BaseObject*>(item.label),
                                            static_cast<tarvoui::BaseObject*>(item.image)}) {
        const tarvoui::KeptPart found = tarvoui::findKeptPart(part, false);
        EXPECT_EQ(found.part, part) << part->getName();
        if (found.by)
            EXPECT_EQ(found.by->describe(), "the list box 'ui.files'");
    }
    EXPECT_EQ(tarvoui::findKeptPart(root, true).part, nullptr);  // the list goes with the root's children
    EXPECT_EQ(tarvoui::findKeptPart(list, false).part, nullptr);
    // Cleared by the list itself, the items' parts are let go.
    list->clearItems();
    EXPECT_TRUE(list->items.empty());
    fill(1);
    EXPECT_EQ(list->getItemTexts(), yarray<ystr>{"item 0"});
}

TEST_F(ListBoxTest, ItemsStackInIndexOrderAndTheAreaFollowsTheirCount) {
    // The list grows as b, then b d, then a b d, then a b c d, so both inserting in front and in
    // the middle have to move later items down.
    list->insertItem("b", 0);
    list->insertItem("d", 1);
    list->insertItem("a", 0);
    list->insertItem("c", 2);
    EXPECT_EQ(list->getItemTexts(), (yarray<ystr>{"a", "b", "c", "d"}));
    EXPECT_EQ(list->getItemText(2), "c");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->items[i].button->getY(), 40.0f * i);
    // An insert sizes the area to its items; laying out again gives it at least the list's height.
    EXPECT_EQ(list->listArea->getHeight(), 160.0f);
    // A scrolled area shows that laying out again also resets the position: y returns to 0, and
    // the height becomes the larger of 4 * 40 = 160 and the list's 200.
    list->listArea->setY(-30);
    list->updateItemColours();
    EXPECT_EQ(list->listArea->rect, Rectangle(0, 0, 200, 200));
    // Four items and six more make 10 * 40 = 400, which is above the list's height, so the second
    // layout changes nothing.
    fill(6);
    EXPECT_EQ(list->listArea->getHeight(), 400.0f);
    list->updateItemColours();
    EXPECT_EQ(list->listArea->getHeight(), 400.0f);

    // A refused index makes nothing.
    const std::size_t objects = dataset->getObjects().size();
    // With ten items, index 10 would append and is the last one allowed. The object count is
    // compared because a late check could leave a button or label behind.
    EXPECT_THROW(list->insertItem("late", 11), yktypes::_container_index_error);
    EXPECT_THROW(list->insertItem("early", -1), yktypes::_container_index_error);
    EXPECT_EQ(dataset->getObjects().size(), objects);
    EXPECT_EQ(list->getItemCount(), 10);
}

TEST_F(ListBoxTest, ClearedItemsLeaveTheAreaAndCanBeReplacedAndTheListDestroyedWithAllItsObjects) {
    fill(8);
    list->setSelectedIndex(3);
    // Eight items are 320 high in a view of 200, so -120 is the list scrolled to its end. Clearing
    // must bring the area back, or new items would start out of sight.
    list->listArea->setY(-120);
    list->clearItems();
    EXPECT_EQ(list->getItemCount(), 0);
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_EQ(list->listArea->rect, Rectangle(0, 0, 200, 200));
    EXPECT_EQ(dataset->getObjects().size(), 4u);  // root, list, area, bar

    list->insertItem("again", 0);
    EXPECT_EQ(list->items[0].button->getY(), 0.0f);
    EXPECT_EQ(imageNames(0), "0xFFFFFF1F 0xFFFFFFAF 0xFFFFFFCF");
    clickItem(0);
    EXPECT_EQ(events, std::vector<std::string>{"Select 0"});

    // Destroying the list takes the area, the bar, the item and its label with it, which leaves
    // the root alone in the dataset.
    dataset->destroyObjects(list);
    list = nullptr;
    EXPECT_EQ(dataset->getObjects().size(), 1u);
}

TEST_F(ListBoxTest, ItemsAreStripedAndTheSelectedOneHighlighted) {
    fill(4);
    list->setSelectedIndex(1);
    // Even items have a faint idle colour and odd ones a fully transparent one; the selected item
    // replaces all three of its images.
    EXPECT_EQ(imageNames(0), "0xFFFFFF1F 0xFFFFFFAF 0xFFFFFFCF");
    EXPECT_EQ(imageNames(1), "0xEDA7057F 0xEDA705AF 0xEDA705CF");
    EXPECT_EQ(imageNames(2), "0xFFFFFF1F 0xFFFFFFAF 0xFFFFFFCF");
    EXPECT_EQ(imageNames(3), "0x00000000 0xFFFFFFAF 0xFFFFFF5F");
    // The odd stripe is transparent: nothing is drawn for it.
    const Color even(255, 255, 255, 0x1F), selected(0xED, 0xA7, 0x05, 0x7F);
    // Four items give three fills, because item 3 has the transparent stripe.
    EXPECT_EQ(drawnFills(), (std::vector<Color>{even, selected, even}));

    // Hovering the selected item shows its hover highlight.
    tarvoui::setCursorPosition(Vector2(150, 160));
    // y = 160 is in item 1, which spans 140 to 180 in the window.
    root->update(0);
    EXPECT_EQ(drawnFills(), (std::vector<Color>{even, Color(0xED, 0xA7, 0x05, 0xAF), even}));
    tarvoui::setCursorPosition(Vector2(0, 0));
    root->update(0);

    // An insert in front keeps the index: the highlight stays where it was.
    list->insertItem("first", 0);
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_EQ(imageNames(1), "0xEDA7057F 0xEDA705AF 0xEDA705CF");
    EXPECT_EQ(imageNames(2), "0xFFFFFF1F 0xFFFFFFAF 0xFFFFFFCF");

    list->setSelectedIndex(-1);
    EXPECT_EQ(imageNames(1), "0x00000000 0xFFFFFFAF 0xFFFFFF5F");
    // There are five items now; 0, 2 and 4 are even and drawn, while 1 and 3 are transparent.
    EXPECT_EQ(drawnFills(), (std::vector<Color>{even, even, even}));
    EXPECT_TRUE(events.empty());  // setting the selection raises nothing
}

TEST_F(ListBoxTest, ClicksSelectAndASecondClickOnTheSelectedItemIsADoubleClick) {
    fill(5);
    clickItem(2);
    // The item is already selected, and that is what turns this click into a DoubleClick.
    clickItem(2);
    EXPECT_EQ(events, (std::vector<std::string>{"Select 2", "DoubleClick 2"}));
    EXPECT_EQ(imageNames(2), "0xEDA7057F 0xEDA705AF 0xEDA705CF");

    events.clear();
    clickItem(3);
    // Item 3 was selected in between, so this is a plain Select again and only the click after it
    // is a DoubleClick.
    clickItem(2);
    clickItem(2);
    EXPECT_EQ(events, (std::vector<std::string>{"Select 3", "Select 2", "DoubleClick 2"}));
    EXPECT_EQ(imageNames(3), "0x00000000 0xFFFFFFAF 0xFFFFFF5F");
}

// A list can go while clicks on its items and its own events still wait for the event step: none of
// them runs afterwards.
TEST_F(ListBoxTest, DestroyingTheListDropsTheClicksAndSelectionsStillQueued) {
    fill(5);
    list->setSelectedIndex(2);
    list->setItemImage(1, dataset->getImage("0x102030FF"));
    tarvoui::setCursorPosition(Vector2(150, 100 + 40 * 3 + 20));
    root->update(0);
    root->onMouseDown(1);
    root->onMouseUp(1);  // the Click of item 3 is queued
    // The handler is called directly with the button as the sender, without going through the
    // queue. The selection therefore changes at once, while the Select it raises waits. The queue
    // now holds this Select and the Click of item 3.
    tarvoui::EventInfo clickOnItem1(static_cast<Object*>(list->items[1].button));
    list->onItemClicked(&clickOnItem1);  // a Select is queued
    EXPECT_EQ(list->getSelectedIndex(), 1);
    dataset->destroyObjects(list);
    list = nullptr;
    // Both waiting entries concern objects that are gone, so running either would reach freed
    // memory.
    dataset->processEvents();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(dataset->getObjects().size(), 1u);
}

// A Select handler that refills the list destroys the item under the cursor; the next press comes
// before any update and must find the new item there.
TEST_F(ListBoxTest, APressRightAfterASelectRefilledTheListReachesTheNewItem) {
    fill(3);
    // This takes the place of the fixture's Select handler; if both ran, each click would add two
    // entries.
    list->registerEvent("Select", new tarvoui::testing::FunctionEvent([this](tarvoui::EventInfo*) {
        // The index is recorded before clearItems, which sets it to -1. That reset is also why the
        // second click is a Select and not a DoubleClick.
        events.push_back("Select " + std::to_string(list->getSelectedIndex()));
        list->clearItems();
        fill(3);
    }));
    tarvoui::setCursorPosition(Vector2(150, 100 + 40 + 20));
    // The only update is outside the loop, so the second press has no fresh hover state to rely
    // on.
    root->update(0);
    for (int click = 0; click < 2; ++click) {
        root->onMouseDown(1);
        root->onMouseUp(1);
        dataset->processEvents();
    }
    EXPECT_EQ(events, (std::vector<std::string>{"Select 1", "Select 1"}));
}

TEST_F(ListBoxTest, IconsMoveTheTextAndGoAgain) {
    fill(2);
    tarvoui::Label* label = list->items[1].label;
    tarvoui::Image* red = dataset->getImage("0xFF0000FF");
    tarvoui::Image* blue = dataset->getImage("0x0000FFFF");

    list->setItemImage(1, red);
    tarvoui::ImageBox* icon = list->items[1].image;
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getParent(), list->items[1].button);
    // The icon is a square as high as the item. The text then starts at 40 + 4 = 44 and is
    // narrowed to 200 - 44 = 156, so it still ends at the item's edge.
    EXPECT_EQ(icon->rect, Rectangle(0, 0, 40, 40));
    EXPECT_EQ(icon->getImage(), red);
    EXPECT_EQ(icon->hitTest, Object::HIT_TEST_DISABLED);
    EXPECT_EQ(std::string(icon->getName()), std::string(label->getName()) + "_image");
    EXPECT_EQ(dataset->tryGetObject(icon->getName()), icon);
    EXPECT_EQ(label->rect, Rectangle(44, 0, 156, 40));

    list->setItemImage(1, blue);
    // A second image goes into the existing box; no new object is made.
    EXPECT_EQ(list->items[1].image, icon);
    EXPECT_EQ(icon->getImage(), blue);

    // The name is copied first because the box is destroyed by the next call, and the pointer must
    // not be used after it.
    const ystr iconName = icon->getName();
    list->setItemImage(1, nullptr);
    EXPECT_EQ(list->items[1].image, nullptr);
    EXPECT_EQ(dataset->tryGetObject(iconName), nullptr);
    EXPECT_EQ(label->rect, Rectangle(4, 0, 200, 40));
    list->setItemImage(1, nullptr);  // nothing to remove
    EXPECT_EQ(label->rect, Rectangle(4, 0, 200, 40));
}

TEST_F(ListBoxTest, AnIconFromADatasetThatUnloadsIsDropped) {
    fill(2);
    auto* chapter = new tarvoui::Dataset("", "chapter");
    chapter->load();
    auto* icon = new tarvoui::Image(nullptr, "icon", Rectangle(0, 0, 8, 8));
    // The image belongs to the other dataset, so it can disappear while the list is still showing
    // it.
    chapter->registerImage(icon);
    list->setItemImage(1, icon);
    ASSERT_NE(list->items[1].image, nullptr);
    EXPECT_EQ(list->items[1].image->getImageName(), "chapter.icon");

    chapter->unload();
    // The box stays and only its image is cleared; a pointer kept here would dangle.
    EXPECT_EQ(list->items[1].image->getImage(), nullptr);
    EXPECT_EQ(list->items[1].image->getImageName(), "null");
    root->draw();  // draws the dataset's null image in its place
    delete chapter;
}

TEST_F(ListBoxTest, BadIndexesThrowTheListBoxError) {
    fill(3);
    // With three items the valid indexes are 0 to 2, so 3 is the first one past the end.
    const std::string message = "[ObjectListBox:99] Listbox index 3 out of range in listbox: files";
    EXPECT_EQ(thrownBy([&] { list->checkIndex(3); }), message);
    EXPECT_EQ(thrownBy([&] { list->setSelectedIndex(3); }), message);
    EXPECT_EQ(thrownBy([&] { list->getItemText(3); }), message);
    // The index is checked even when there is no icon to set.
    EXPECT_EQ(thrownBy([&] { list->setItemImage(3, nullptr); }), message);
    // -1 is accepted as "no selection", so -2 is the first negative index refused.
    EXPECT_EQ(thrownBy([&] { list->setSelectedIndex(-2); }),
              "[ObjectListBox:99] Listbox index -2 out of range in listbox: files");
    EXPECT_EQ(thrownBy([&] { list->checkIndex(0); }), "");
    // The refused calls left the selection as it was.
    EXPECT_EQ(list->getSelectedIndex(), -1);
}

TEST_F(ListBoxTest, OnlyItemsOverlappingTheViewAreDrawnAndClickable) {
    fill(10);
    for (int i = 0; i < 10; ++i)
        list->setItemImage(i, dataset->getImage("0x102030FF"));
    const auto drawnIcons = [&] {
        const std::vector<Color> fills = drawnFills();
        // The icon colour differs from every stripe and highlight, so each match is one drawn
        // item.
        return std::count(fills.begin(), fills.end(), Color(0x10, 0x20, 0x30, 0xFF));
    };
    const auto visibleItems = [&] {
        std::vector<int> visible;
        for (int i = 0; i < 10; ++i)
            if (list->items[i].button->isVisible())
                visible.push_back(i);
        return visible;
    };
    // Items touching the edge of the band count as overlapping it.
    EXPECT_EQ(drawnIcons(), 6);
    // Item i spans 40i to 40i + 40. The view ends at 200, where item 5 begins, so it counts
    // although none of it shows.
    EXPECT_EQ(visibleItems(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    list->listArea->setY(-100);
    EXPECT_EQ(drawnIcons(), 6);
    // Shifted by -100, item 2 spans -20 to 20 and item 7 spans 180 to 220. Items 1 and 8 end at
    // -20 and start at 220, clear of the view.
    EXPECT_EQ(visibleItems(), (std::vector<int>{2, 3, 4, 5, 6, 7}));

    // Culled items take no clicks: item 8 (at 320 ... 360 in the area) lies below the list.
    list->listArea->setY(0);
    // A frame is drawn for its effect on which items are visible, and its colours are ignored.
    // Without it the items would still be marked for the scrolled position.
    drawnFills();
    clickAt(150, 100 + 340);
    EXPECT_TRUE(events.empty());
    clickItem(4);
    EXPECT_EQ(events, std::vector<std::string>{"Select 4"});
}

TEST_F(ListBoxTest, ListsNeedADatasetThatMakesColoursAndAFont) {
    // This list is never registered, so it has no dataset to put its items in.
    ListBox loose("loose", Rectangle(0, 0, 100, 100));
    EXPECT_THROW(loose.insertItem("a", 0), tarvoui::_GenericException);

    auto* unnamed = new ListBox("unnamed", Rectangle(0, 0, 100, 100));
    unnamed->font = "Missing";
    root->attachChild(unnamed);
    dataset->registerObjects(unnamed);
    EXPECT_NE(thrownBy([&] { unnamed->insertItem("a", 0); }).find("Missing"), std::string::npos);
    // The failed insert must leave no half-built scroll view, or a later insert would take it as
    // ready.
    EXPECT_EQ(unnamed->listArea, nullptr);

    // A dataset without colour images cannot stripe the items.
    auto* plain = new tarvoui::Dataset("", "plain");
    auto* plainList = new ListBox("plainlist", Rectangle(0, 0, 100, 100));
    plain->registerObjects(plainList);
    EXPECT_THROW(plainList->insertItem("a", 0), tarvoui::_ResourceNotExistsException);
    // This list is not under the root, so the fixture's TearDown does not reach it.
    plain->destroyObjects(plainList);
}

TEST_F(ListBoxTest, AFontWithAScaleSizesTheItems) {
    list->font = "Fixed:1.5";
    list->insertItem("big", 0);
    // The scale applies to the line height before doubling: 20 * 1.5 = 30, and twice that is 60.
    EXPECT_EQ(list->itemHeight, 60.0f);
    EXPECT_EQ(list->items[0].label->getFont(), "Fixed:1.5");
    EXPECT_EQ(list->listScrollBar->gridSize, 60.0f);
}

TEST_F(ListBoxTest, DatasetFilesCreateListBoxesByClassName) {
    yktypes::testing::TempDir dir;
    dir.write("panel/panel.dts", "<Dataset>\n"
                                 "  <Object type=\"ListBox\" name=\"files\" rect=\"10,20,300,120\"/>\n"
                                 "</Dataset>\n");
    // The dataset is opened by a relative path, so the working directory has to be the temporary
    // one.
    yktypes::testing::WorkingDir cwd(dir.path);
    auto* panel = new ColorDataset("panel/panel.dts", "");
    panel->load();
    ListBox* files = panel->getObject<ListBox>("files");
    EXPECT_EQ(files->rect, Rectangle(10, 20, 300, 120));
    files->insertItem("one", 0);
    files->insertItem("two", 1);
    files->setSelectedIndex(1);
    EXPECT_EQ(files->getItemTexts(), (yarray<ystr>{"one", "two"}));
    EXPECT_EQ(panel->getImages().size(), 8u);  // five stripes and three highlights, made on first use
    files->setItemImage(0, panel->getImage("0x102030FF"));
    // The handler fails the test if it ever runs, which checks that the Select queued below is
    // dropped on unload.
    files->registerEvent("Select", new tarvoui::testing::FunctionEvent([](tarvoui::EventInfo*) { FAIL(); }));
    tarvoui::EventInfo clickOnFirst(static_cast<Object*>(files->items[0].button));
    files->onItemClicked(&clickOnFirst);
    // Unloads with the Select still queued: the items, their icon, the area, the bar and the colour
    // images go with it, and nothing runs.
    delete panel;
}

// This does without the fixture, whose SetUp has already registered the list box, and brings up
// the window and the framework itself.
TEST(UiPluginsInitTest, RegistersTheListBoxBesideTheFrameworkTypesOnlyWhenMissing) {
    tarvoui::testing::HeadlessWindow window;
    tarvo::window = &window;
    tarvoui::init();
    std::set<std::string> builtin;
    for (const auto& entry : tarvoui::objectFactories)
        builtin.insert(entry.first);
    uiplugins::init();
    uiplugins::init();  // a second start-up call changes nothing
    std::set<std::string> all;
    for (const auto& entry : tarvoui::objectFactories)
        all.insert(entry.first);
    std::set<std::string> added;
    // set_difference needs sorted input, which std::set provides.
    std::set_difference(all.begin(), all.end(), builtin.begin(), builtin.end(), std::inserter(added, added.end()));
    EXPECT_EQ(added, std::set<std::string>{"ListBox"});
    EXPECT_EQ(all.size(), builtin.size() + 1);
    Object* made = tarvoui::createObject("ListBox", "made", Rectangle(0, 0, 10, 10));
    EXPECT_NE(dynamic_cast<ListBox*>(made), nullptr);
    // The object was never registered with a dataset, so it is deleted by hand.
    delete made;

    // A type registered under the name first is kept.
    tarvoui::unregisterObjectFactory("ListBox");
    // Another type takes the name first. A failed cast to ListBox below shows that init left it in
    // place.
    tarvoui::registerObjectFactory("ListBox", &tarvoui::Container::create);
    uiplugins::init();
    made = tarvoui::createObject("ListBox", "made", Rectangle(0, 0, 10, 10));
    EXPECT_EQ(dynamic_cast<ListBox*>(made), nullptr);
    delete made;
    tarvoui::destroy();
    // The window is a local object, so the global pointer is cleared before it goes out of scope,
    // and after the framework is shut down.
    tarvo::window = nullptr;
}

TEST_F(ListBoxTest, ColourImagesFillWithTheirColourTimesTheDrawColour) {
    tarvoui::Image* image = dataset->getImage("0x80FF0080");
    EXPECT_EQ(dataset->getImage("0x80FF0080"), image);  // made once
    EXPECT_NE(dynamic_cast<ColorImage*>(image), nullptr);
    image->setBlendMode(tarvo::BlendMode::Add);
    renderSystem.calls.clear();
    image->draw(Rectangle(1, 2, 3, 4), Color(255, 255, 255, 128));
    yarray<tarvo::TexturedVertex> triangle;
    // The texture coordinates are dropped on drawing; only the positions reach the render system.
    triangle << tarvo::TexturedVertex{0, 0, 0, 0, 0} << tarvo::TexturedVertex{5, 0, 0, 1, 0}
             << tarvo::TexturedVertex{0, 5, 0, 0, 1};
    image->draw(triangle, Color(0, 255, 255, 255));
    std::vector<std::string> names;
    for (const recording::Call& call : renderSystem.calls)
        names.push_back(call.name + " " + std::to_string(call.op));
    const std::string add = std::to_string(static_cast<int>(tarvo::BlendMode::Add));
    const std::string normal = std::to_string(static_cast<int>(tarvo::BlendMode::Default));
    const std::string list = std::to_string(static_cast<int>(tarvo::RenderOperation::TriangleList));
    const std::string strip = std::to_string(static_cast<int>(tarvo::RenderOperation::TriangleStrip));
    EXPECT_EQ(names, (std::vector<std::string>{"setTextureBlendMode " + add, "renderPlainTinted " + strip,
                                               "setTextureBlendMode " + normal, "setTextureBlendMode " + add,
                                               "renderPlainTinted " + list, "setTextureBlendMode " + normal}));
    // The colours multiply per channel on a scale of 255: the image is (128, 255, 0, 128), and
    // alpha 128 * 128 / 255 gives 64. The second draw has full alpha but no red, so it gives (0,
    // 255, 0, 128).
    EXPECT_EQ(renderSystem.calls[1].color, Color(128, 255, 0, 64));
    EXPECT_EQ(renderSystem.calls[1].plain.size(), 4u);
    EXPECT_EQ(renderSystem.calls[4].color, Color(0, 255, 0, 128));
    EXPECT_EQ(renderSystem.calls[4].plain.size(), 3u);

    // Without the "0x" start no image is made and the usual lookup fails. With it, the colour text
    // is parsed first and that throws, so nothing is registered.
    EXPECT_THROW(dataset->getImage("missing"), tarvoui::_ResourceNotExistsException);
    EXPECT_THROW(dataset->getImage("0xnothex"), yktypes::exception);
}

}  // namespace
