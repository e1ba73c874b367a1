/*
 * Builds a scrollable column of clickable text rows out of ready-made widgets. The first insert
 * makes the scroll area and the bar and fixes the row height from the font; later inserts reuse
 * them. Inserts and selection changes end in one layout pass, which places the rows by their index
 * and picks their images. Clicks come back from the buttons to a single handler, which finds the
 * row, raises the event and stores the selection. Drawing only switches rows on and off by the
 * scroll position. The dataset owns the widgets, so changing rows needs one.
 */
#include "uiplugins/listbox.h"

#include <merok/font.h>
#include <merok/layout.h>
#include <merok/renderer.h>
#include <tarvo/valuetext.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/imagebutton.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/scrollbar.h>
#include <yktypes/exceptions.h>

namespace uiplugins {

using tarvoui::Dataset;
using tarvoui::Image;

// These are names, not images: updateItemColours looks them up in the list's dataset, which does
// not exist yet when the constants are made. Hover and the three selected looks are the same for
// even and odd rows.
const char* const ListBox::NormalEven = "0xFFFFFF1F";
const char* const ListBox::NormalOdd = "0x00000000";
const char* const ListBox::Hover = "0xFFFFFFAF";
const char* const ListBox::PushedEven = "0xFFFFFFCF";
const char* const ListBox::PushedOdd = "0xFFFFFF5F";
const char* const ListBox::SelectedNormal = "0xEDA7057F";
const char* const ListBox::SelectedHover = "0xEDA705AF";
const char* const ListBox::SelectedPushed = "0xEDA705CF";

ListBox::ListBox(const ystr& name, vtypes::Rectangle rect) : Container(name, rect) {}

// The objects of the items, the area and the bar belong to the dataset, which may already have
// deleted them: only the records go here.
ListBox::~ListBox() = default;

ystr ListBox::getClassName() const { return "ListBox"; }

// The action completes the error text, as in "cannot insert items outside a dataset".
Dataset* ListBox::requireDataset(const char* action) const {
    if (!dataset)
        throw tarvoui::_GenericException("Listbox '" + name + "' cannot " + action + " outside a dataset", __FILE__,
                                         __LINE__);
    return dataset;
}

void ListBox::createScrollView(Dataset* owner) {
    // The font is looked up before any widget is made, so a failure here leaves the list as it
    // was. A missing renderer ends in the same error as a missing font.
    merok::Font* itemFont = merok::renderer ? merok::renderer->getFont(font) : nullptr;
    if (!itemFont)
        throw tarvoui::_GenericException("Listbox '" + name + "' has no font '" + font + "' to size its items",
                                         __FILE__, __LINE__);
    // A row is two scaled text lines high: a line height of 16 with both scales at 1 gives 32. It
    // is computed only here, so a font set later does not change the row height.
    itemHeight = 2.0f * itemFont->getLineHeight() * itemFont->getScale() * itemFont->getBaseScale();

    auto* area = new tarvoui::ScrollArea(name + "_" + tarvo::generateName("scrollarea"),
                                         vtypes::Rectangle(0, 0, rect.w, rect.h));
    owner->registerObjects(area);
    attachChild(area);
    area->anchorLeft = area->anchorRight = area->anchorTop = true;
    // The bottom is left free because the area's height follows its rows, not the height of the
    // list.
    area->anchorBottom = false;
    area->allowDrag = true;
    listArea = area;

    // The bar is 5 wide at the right edge, at x = 195 in a list 200 wide. Its grid is one row, so
    // itemHeight must be set before this.
    auto* bar = new tarvoui::ScrollBarV(name + "_" + tarvo::generateName("scrollbar"),
                                        vtypes::Rectangle(rect.w - 5.0f, 0, 5.0f, rect.h));
    owner->registerObjects(bar);
    attachChild(bar);
    bar->anchorLeft = false;
    bar->anchorRight = bar->anchorTop = bar->anchorBottom = true;
    bar->gridSize = itemHeight;
    bar->useFading = true;
    listScrollBar = bar;
}

ListBox::Item::Item(ListBox* list)
    : image(kHolderWords, list), button(kHolderWords, list), label(kHolderWords, list) {}

void ListBox::insertItem(const ystr& text, int index) {
    Dataset* owner = requireDataset("insert items");
    // Checked before anything is made, so a refused index leaves no half-built item behind.
    if (index < 0 || index > getItemCount())
        throw yktypes::_container_index_error(index, __FILE__, __LINE__);
    if (!listArea)
        createScrollView(owner);

    Item item(this);
    item.button = new tarvoui::ImageButton(name + "_" + tarvo::generateName("item"),
                                           vtypes::Rectangle(0, 0, rect.w, itemHeight));
    owner->registerObjects(item.button);
    item.button->anchorLeft = item.button->anchorRight = item.button->anchorTop = true;
    item.button->anchorBottom = false;
    // All rows share this handler, which tells them apart by the object in the event.
    item.button->registerEvent(tarvoui::Event::Click,
                               new tarvoui::MemberCallbackEvent<ListBox>(this, &ListBox::onItemClicked));

    item.label = new tarvoui::Label(item.button->getName() + "_label",
                                    vtypes::Rectangle(itemHeight * 0.1f, 0, rect.w, itemHeight));
    item.label->setText(text);
    if (!font.empty())
        item.label->setFont(font);
    item.label->setHorzFormatting(static_cast<int>(merok::Alignment::Left));
    // The label covers the button, so it must not take part in hit testing, or it would catch the
    // clicks meant for the button.
    item.label->hitTest = tarvoui::Object::HIT_TEST_DISABLED;
    item.label->anchorLeft = item.label->anchorRight = item.label->anchorTop = true;
    item.label->anchorBottom = false;
    owner->registerObjects(item.label);
    item.button->attachChild(item.label);
    listArea->attachChild(item.button);

    // The record has to be in place before the layout pass, which finds rows, positions and
    // stripes through items.
    items.insertAt(index, item);
    updateItemColours();
    listArea->setHeight(static_cast<float>(items.size()) * itemHeight);
}

void ListBox::clearItems() {
    // The widgets are destroyed while the records still exist; the records are dropped right
    // after, as their pointers are of no use then.
    if (listArea)
        listArea->destroyChildren();
    items.clear();
    selectedIndex = -1;
    // With no rows left, the pass puts the area back to the list's height and to the top. A list
    // that never had a row skips it, since the pass would throw outside a dataset.
    if (listArea)
        updateItemColours();
}

void ListBox::checkIndex(int index) const {
    if (index < 0 || index >= getItemCount())
        // Scripts and logs have always seen this location for the error.
        throw yktypes::exception(ystr("Listbox index ") + ystr(index) + " out of range in listbox: " + name,
                                 "ObjectListBox", 99);
}

void ListBox::setSelectedIndex(int index) {
    // The check comes before the assignment, so a bad index keeps the old selection.
    if (index != -1)
        checkIndex(index);
    selectedIndex = index;
    updateItemColours();
}

void ListBox::updateItemColours() {
    Dataset* owner = requireDataset("colour its items");
    Image* normal[2] = {owner->getImage(NormalEven), owner->getImage(NormalOdd)};
    Image* hover = owner->getImage(Hover);
    Image* pushed[2] = {owner->getImage(PushedEven), owner->getImage(PushedOdd)};

    float y = 0.0f;
    int parity = 0;  // 0 for even items
    for (int i = 0; i < getItemCount(); ++i) {
        tarvoui::ImageButton* button = items[i].button;
        button->setY(y);
        if (i == selectedIndex) {
            button->setImageByName(SelectedNormal);
            button->setHoverImage(owner->getImage(SelectedHover));
            button->setPushedImage(owner->getImage(SelectedPushed));
        } else if (button->getImage() != normal[parity]) {
            button->setImage(normal[parity]);
            button->setHoverImage(hover);
            button->setPushedImage(pushed[parity]);
        }
        y += itemHeight;
        parity ^= 1;
    }

    if (!listArea)
        return;
    // With rows of 32 in a list 100 high, three rows need 96, so the area becomes 100 high and
    // returns to the top. Four need 128, and the area grows to that and keeps its scroll position.
    if (y > rect.h) {
        listArea->setHeight(y);
    } else {
        listArea->setHeight(rect.h);
        listArea->setY(0);
    }
}

void ListBox::setItemImage(int index, Image* image) {
    checkIndex(index);
    Item& item = items[index];
    tarvoui::Label* label = item.label;
    if (item.image) {
        if (image) {
            item.image->setImage(image);
        } else {
            // The icon is destroyed through its pointer, so the record is cleared only afterwards.
            // The label then takes back the icon's space.
            requireDataset("remove icons")->destroyObjects(item.image);
            item.image = nullptr;
            label->setWidth(label->getParent()->getWidth());
            label->setX(itemHeight * 0.1f);
        }
    } else if (image) {
        Dataset* owner = requireDataset("add icons");
        // The icon is a square of one row height, and a tenth of that is the gap. In a button 200
        // wide with rows of 32, the label starts at 35.2 and is 164.8 wide.
        label->setWidth(label->getParent()->getWidth() - itemHeight * 1.1f);
        label->setX(itemHeight * 1.1f);
        auto* icon = new tarvoui::ImageBox(label->getName() + "_image", vtypes::Rectangle(0, 0, itemHeight, itemHeight));
        owner->registerObjects(icon);
        icon->setImage(image);
        item.button->attachChild(icon);
        icon->hitTest = tarvoui::Object::HIT_TEST_DISABLED;
        item.image = icon;
    }
}

ystr ListBox::getItemText(int index) const {
    checkIndex(index);
    return items[index].label->getText();
}

yarray<ystr> ListBox::getItemTexts() const {
    yarray<ystr> texts;
    for (const Item& item : items)
        texts.push_back(item.label->getText());
    return texts;
}

void ListBox::onItemClicked(tarvoui::EventInfo* info) {
    // The count stands for "not found", as no row has that index; checkIndex below then throws for
    // it. It cannot equal selectedIndex by way of -1, the value for no selection.
    int index = getItemCount();
    for (int i = 0; i < getItemCount(); ++i) {
        if (info && static_cast<tarvoui::Object*>(items[i].button) == info->object) {
            index = i;
            break;
        }
    }
    if (index == selectedIndex) {
        triggerEvent("DoubleClick", nullptr);
        return;
    }
    triggerEvent("Select", nullptr);
    if (index != -1)
        checkIndex(index);
    selectedIndex = index;
    updateItemColours();
}

void ListBox::drawContent() {
    if (!listArea)
        return;
    const float a = listArea->getY();
    const float h = rect.h;
    for (const Item& item : items) {
        const float y = item.button->getY();
        // The area's y goes negative as the list scrolls down. At a = -64 with a height of 100 and
        // rows of 32, rows with y from 32 to 160 are shown; a row that only touches the edge
        // counts as visible.
        item.button->setVisible(-a <= y + itemHeight && h - a >= y);
    }
}

}  // namespace uiplugins
