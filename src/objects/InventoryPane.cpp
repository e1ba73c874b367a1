/*
 * Shows the player's items as a horizontally scrolling row of square slots and turns presses on it
 * into selecting, using, combining or dragging items. A change of the "items" variable reaches the
 * watched pane, which rebuilds the row. A wide overlay above the slots takes the pointer first;
 * once a press proves to be a tap or a long hold, it is passed on to the slot below, whose handler
 * changes the selection or queues an event for the chapter. The drag timer is the state shared by
 * these steps: positive while counting down, exactly 0 during an item drag, negative when idle.
 * Each frame, update advances that timer, then refreshes highlights, icons, the rollover label and
 * the page bullets.
 */
#include <vorn/objects/InventoryPane.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <tarvoui/dataset.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/image.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/ErrorLine.h>
#include <vorn/core/Inventory.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>
#include <vorn/objects/ViewportObject.h>

namespace vorn {

namespace {

using tarvoui::EventInfo;
using tarvoui::Object;

ystr floatText(float value)
{
    return ystr::format("%f", value);
}

// A number of the count label rectangle: an optional "-", digits and at most one ".".
bool isPlainNumber(const ystr& text)
{
    // At least one digit is required, so "", "-" and "." fail while "1.", ".5" and "-0.25" pass. A
    // plus sign, a space or an exponent fails too.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

yarray<ystr> splitAll(const ystr& text, char separator)
{
    yarray<ystr> parts;
    std::size_t start = 0;
    // The loop runs one step past the last character so that the final part is stored as well.
    // Empty parts are kept: "a,,b" gives three parts, and an empty text gives one empty part.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Without a script host the pane behaves as on a PC.
int idiom()
{
    return scriptHost() ? scriptHost()->getUIIdiom() : UIIdiomPc;
}

// An empty result means that nothing is selected, which is also the answer without a script host.
ystr selectedItem()
{
    return scriptHost() ? scriptHost()->getSelectedItem() : ystr();
}

void setSelectedItem(const ystr& item)
{
    if (scriptHost())
        scriptHost()->setSelectedItem(item);
}

bool pointerDown()
{
    return scriptHost() && scriptHost()->isLeftPointerPressed();
}

Object* uiRootObject()
{
    return scriptHost() ? scriptHost()->getRootObject() : nullptr;
}

void playClick()
{
    if (!qoz::manager || !scriptHost() || !scriptHost()->getDataset())
        return;
    // A game without the sound still takes the click.
    try {
        qoz::manager->play(scriptHost()->getDataset()->getName() + ".click", 0.0f, 1.0f);
    } catch (const yktypes::exception& e) {
        scriptHost()->log(e.getMessage());
    }
}

// The template's two "%s" are filled in order; anything else stays as written.
ystr fillTwo(const ystr& format, const ystr& first, const ystr& second)
{
    // Inserted text is not scanned again, so a "%s" inside an item's own text stays as it is. A
    // third "%s" in the template is copied unchanged.
    ystr out;
    int filled = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (filled < 2 && format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            out += filled++ == 0 ? first : second;
            ++i;
        } else {
            out += format.substr(i, 1);
        }
    }
    return out;
}

// A pushed row is held by the pointer and does not count as gliding, whatever speed it still
// carries.
bool gliding(const tarvoui::ScrollArea* area)
{
    return !area->isPushed() && (area->inertiaSpeed.x != 0.0f || area->inertiaSpeed.y != 0.0f);
}

// floor(v + 0.5): halves go up.
int roundToInt(float value)
{
    // So 1.5 gives 2, and -1.5 gives -1.
    return int(std::floor(value + 0.5f));
}

// The own name of the button's image (not qualified by its dataset); empty without one.
ystr imageName(const tarvoui::ImageBox* box)
{
    const tarvoui::Image* image = box ? box->getImage() : nullptr;
    return image ? image->getName() : ystr();
}

} // namespace

tarvoui::Object* InventoryPane::create(const ystr& name, vtypes::Rectangle rect)
{
    return new InventoryPane(name, rect);
}

// The first pane built while none is watched becomes the one that follows the item list. A pane
// built while another is watched does not take over later by itself, since only this constructor
// fills the empty place.
InventoryPane::InventoryPane(const ystr& name, vtypes::Rectangle rect)
    : ItemReceiver(name, rect)
{
    if (!watchedPane()) {
        Variable& items = globalVariables().getVariable("items");
        watchedPane() = this;
        // One listener serves every pane that is watched in turn.
        if (!items.listeners.contains(&InventoryPane::onItemsChanged))
            items.addListener(&InventoryPane::onItemsChanged);
    }
    registerEvent("UseItem", new tarvoui::CallbackEvent(&InventoryPane::onUseItem));
    registerEvent("CombineItems", new tarvoui::CallbackEvent(&InventoryPane::onCombineItems));
}

// Gives up the watched place so that the shared listener finds no dangling pane; the next pane
// constructed can then take it.
InventoryPane::~InventoryPane()
{
    if (watchedPane() == this)
        watchedPane() = nullptr;
    // Events queued by this pane carry a pointer to it, so those still waiting in its dataset are
    // removed before it goes.
    if (tarvoui::Dataset* dataset = getDataset()) {
        dataset->removeQueuedCallbacks(getEvent("UseItem"));
        dataset->removeQueuedCallbacks(getEvent("CombineItems"));
    }
}

ystr InventoryPane::getClassName() const
{
    return "InventoryPane";
}

// The children are made on the first attachment only; attaching the pane again keeps the existing
// ones.
void InventoryPane::notifyEvent(const ystr& type, tarvoui::EventInfo* args)
{
    if (type == tarvoui::Event::AttachedToObject && !itemContainer)
        createChildren();
    else if (type == tarvoui::Event::Resized)
        layoutContainer();
    (void)args;
}

// Builds the fixed part of the tree: the pane holds the container, the container holds the scroll
// area and the scroll bar, and the scroll area holds both highlights, the overlay and later the
// slots.
void InventoryPane::createChildren()
{
    tarvoui::Dataset* dataset = getDataset();
    const float w = getWidth();
    const float h = getHeight();
    auto add = [&](Object* parent, Object* child) {
        if (dataset)
            dataset->registerObjects(child);
        parent->attachChild(child);
    };
    itemContainer = new tarvoui::Container(name + "/container", {0, 0, w, h});
    add(this, itemContainer);
    scrollArea = new tarvoui::ScrollArea(name + "/scrollarea", {0, 0, w, h});
    add(itemContainer, scrollArea);
    scrollArea->allowDrag = true;
    // Both highlights are kept out of hit testing, so they can't take a press meant for a slot.
    // The hover highlight is ordered just above the one for the selected item.
    selector = new VornImageBox(name + "/selector", {0, 0, h, h});
    add(scrollArea, selector);
    selector->setZOrder(-1);
    selector->hitTest = Object::HIT_TEST_DISABLED_RECURSIVE;
    selector->setProperty("image", "0xFFFF00");
    selectedSelector = new VornImageBox(name + "/selected_selector", {0, 0, h, h});
    add(scrollArea, selectedSelector);
    selectedSelector->setZOrder(-2);
    selectedSelector->hitTest = Object::HIT_TEST_DISABLED_RECURSIVE;
    selectedSelector->setProperty("image", "0xFF7F00");
    scrollBar = new tarvoui::ScrollBarH(name + "/scrollbar", {0, h - 5, w, 5});
    add(itemContainer, scrollBar);
    scrollBar->setVisible(false);
    // The overlay is far wider than the pane so that it still covers the row as slots are added.
    // Code that needs to know which slot lies under the pointer has to switch off its hit testing
    // for that moment and switch it on again afterwards.
    clickOverlay = new VornImageBox(name + "/click_overlay", {0, 0, 100000, h});
    add(scrollArea, clickOverlay);
    clickOverlay->setProperty("image", "null");
    clickOverlay->setZOrder(200);
    clickOverlay->registerEvent("MouseDown",
                                new tarvoui::MemberCallbackEvent<InventoryPane>(this, &InventoryPane::onOverlayMouseDown));
    clickOverlay->registerEvent("Click",
                                new tarvoui::MemberCallbackEvent<InventoryPane>(this, &InventoryPane::onOverlayClick));
    // Slots are squares as high as the pane. This has to be set before layoutContainer, which
    // divides by it. The count label takes the lowest 40 percent of a slot: with a height of 100
    // it is (0, 60, 100, 40).
    slotSize = h;
    countLabelRect = vtypes::Rectangle(0, 0.6f * h, h, 0.4f * h);
    // Laying out runs the game's count hooks, which may destroy the pane.
    const tarvoui::Watched<InventoryPane> self(this);
    layoutContainer();
    if (self)
        rebuildItems(Inventory::getItems());
}

// Fits the container to a whole number of slots, centers it, rebuilds the row and snaps the scroll
// position to a page. One page is one container width.
void InventoryPane::layoutContainer()
{
    if (!itemContainer)
        return;
    // A pane of height 0 has no slots to fit: the container takes no width.
    float newWidth = 0.0f;
    if (slotSize > 0.0f) {
        const float q = getWidth() / slotSize;
        float n = std::floor(q);
        // A slot that fits by more than four fifths is counted as whole. With slots of 100, a pane
        // 450 wide gets 4 slots and a container at x 25, while one 490 wide gets 5 slots and a
        // container at x -5, hanging over by 5 on each side.
        if (q - n > 0.8f)
            n += 1.0f;
        newWidth = n * slotSize;
    }
    // The children are told the difference from the old width, so this has to come before the new
    // width is stored.
    itemContainer->propagateWidthChange(newWidth - itemContainer->getWidth());
    itemContainer->rect.w = newWidth;
    itemContainer->notifyEvent(tarvoui::Event::Resized, nullptr);
    itemContainer->setX((getWidth() - newWidth) * 0.5f);
    // A false result means that the pane or one of its parts is gone, so no member may be touched
    // after it.
    if (!rebuildItems(Inventory::getItems()))
        return;
    // Read again: a count hook may have resized the pane, which laid it out anew.
    const float pageWidth = itemContainer->getWidth();
    scrollBar->gridSize = pageWidth;
    // Snaps to the nearest page. With pages of 500, an x of -730 goes to -500 and one of -760 goes
    // to -1000.
    scrollArea->setX(pageWidth > 0.0f ? std::floor(scrollArea->getX() / pageWidth + 0.5f) * pageWidth : 0.0f);
}

// Matches by name prefix, so a slot's "_cnt" label and "_info" icon match as well. Among the
// direct children of the scroll area only the slots do, because labels and icons are attached to
// the slots.
bool InventoryPane::isSlot(const tarvoui::BaseObject* object) const
{
    return yktypes::startsWith(object->getName(), name + "/item");
}

// Asks the game's Lua function "item_<item>_count" for the number shown after the slash in the
// count label. The answer is 1, which shows no such number, when the function does not exist,
// raises an error or returns anything but exactly one value.
int InventoryPane::askItemCount(const ystr& item)
{
    const ystr hook = "item_" + item + "_count";
    if (!LuaInterface::isGlobalFunction(hook))
        return 1;
    yarray<ystr> results;
    try {
        // Found by name in the globals, never spliced into code.
        LuaInterface::executeWithResults("return _G[" + LuaInterface::stringLiteral(hook) + "]()", "", results, "");
    } catch (const yktypes::exception& e) {
        if (scriptHost())
            scriptHost()->log("Error executing " + hook + "(): " + e.getMessage());
        return 1;
    }
    return results.size() == 1 ? results[0].toInt() : 1;
}

// Tells whether the pane and the child objects that layout code dereferences still exist. The pane
// itself is tested first, so a destroyed one is not read. Ask this again after each call that can
// run game code.
bool InventoryPane::standing(const tarvoui::Watched<InventoryPane>& pane)
{
    return pane && pane->itemContainer && pane->scrollArea && pane->selector && pane->selectedSelector &&
           pane->clickOverlay && pane->scrollBar;
}

// Replaces the slots with one for each distinct item, in order of first appearance:
// "key,coin,coin" gives a slot for key and one for coin with a count of 2. Returns false only when
// the pane or one of its parts was destroyed on the way. True can also mean that nothing was done
// here, either because the children don't exist yet or because a newer rebuild did the work.
bool InventoryPane::rebuildItems(const yarray<ystr>& items)
{
    if (!scrollArea)
        return true;
    yarray<ystr> distinct;
    ymap<ystr, int> counts;
    for (const ystr& item : items) {
        if (counts[item]++ == 0)
            distinct.push_back(item);
    }

    // The game's count hooks run first, while the row is still whole: a hook may destroy the pane or its
    // slots, or change the items, which rebuilds the row from inside the hook. Either way this rebuild
    // stops: the pane is gone, or the newer rebuild has laid out what the items now are.
    const tarvoui::Watched<InventoryPane> self(this);
    // Each rebuild takes its own number. If a hook starts another one, the number no longer
    // matches when the hook returns, and this older rebuild gives way.
    const unsigned rebuild = ++rebuildCount;
    yarray<int> extras;
    extras.reserve(distinct.size());
    for (const ystr& item : distinct) {
        extras.push_back(askItemCount(item));
        if (!standing(self))
            return false;
        if (rebuildCount != rebuild)
            return true;
    }

    // No game code runs from here on. An item without an image fails the rebuild before the row
    // changes, with the dataset's error naming the image: the row keeps showing what it showed, and a
    // rebuild this one runs inside goes on as if this one had never begun.
    tarvoui::Dataset* dataset = getDataset();
    if (dataset) {
        try {
            for (const ystr& item : distinct)
                dataset->getImage("items/" + item);
        } catch (...) {
            // If the outer rebuild has number 5 and one started by a hook takes 6 and fails here,
            // the count returns to 5, so the outer one still recognizes its number and carries on.
            rebuildCount = rebuild - 1;
            throw;
        }
    }
    // Iterates over a copy, because destroying or detaching a slot changes the scroll area's own
    // list.
    for (Object* child : yarray<Object*>(scrollArea->childObjects)) {
        if (!isSlot(child))
            continue;
        if (dataset)
            dataset->destroyObjects(child);
        else
            scrollArea->detachChild(child);
    }
    const float S = slotSize;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        const ystr& item = distinct[i];
        // The counter keeps running across rebuilds, so new slots don't reuse the names of those
        // just removed. The number in a name therefore says nothing about the slot's place in the
        // row.
        const ystr slotName = name + "/item" + ystr::format("%d", slotCounter()++);
        auto* slot = new tarvoui::ImageButton(slotName, {float(i) * S, 0, S, S});
        if (dataset)
            dataset->registerObjects(slot);
        const int extra = extras[i];
        const int count = counts[item];
        // A count of 3 with no larger number from the hook shows "3", a count of 2 with 5 from the
        // hook shows "2/5", and a single item with neither gets no label.
        if (count > 1 || extra > 1) {
            auto* label = new tarvoui::Label(slotName + "_cnt", countLabelRect);
            if (dataset)
                dataset->registerObjects(label);
            label->setProperty("color", "FFFFFF");
            label->setHorzFormatting(4);
            label->setVertFormatting(1);
            label->setEffect(tarvoui::Label::Border);
            label->setFont(font);
            label->hitTest = Object::HIT_TEST_DISABLED_RECURSIVE;
            label->setText(extra > 1 ? ystr::format("%d/%d", count, extra) : ystr::format("%d", count));
            slot->attachChild(label);
        }
        // The icon box covers the upper right quarter of the slot and stays hidden until update
        // decides which icon, if any, belongs there.
        auto* info = new VornImageBox(slotName + "_info", {0.5f * S, 0, 0.5f * S, 0.5f * S});
        info->setVisible(false);
        info->center = vtypes::Vector2(0.5f * S, 0.0f);
        // Without the use button the icon is display only, and a press on it falls through to the
        // slot.
        info->hitTest = allowItemUseButton ? Object::HIT_TEST_ENABLED : Object::HIT_TEST_DISABLED_RECURSIVE;
        if (dataset)
            dataset->registerObjects(info);
        scrollArea->attachChild(slot);
        slot->attachChild(info);
        // The image name is the slot's only record of its item: getItemName strips the "items/"
        // prefix to get the item back, and getItemSlot compares the whole name. Changing the
        // prefix means changing it in all of these places.
        slot->setProperty("image", "items/" + item);
        // The slot reacts to the press, which lets a long hold pick an item up before the release.
        // The icon reacts only to a complete click.
        slot->registerEvent("MouseDown",
                            new tarvoui::MemberCallbackEvent<InventoryPane>(this, &InventoryPane::handleItemClick));
        info->registerEvent("Click", new tarvoui::MemberCallbackEvent<InventoryPane>(this, &InventoryPane::onItemClicked));
    }
    // A whole number of pages; without a page width there are none.
    const int W = int(itemContainer->getWidth());
    const float total = float(distinct.size()) * S;
    float width = 0.0f;
    // Rounds the row up to full pages. With slots of 100 and pages of 500, five items give 500 and
    // six give 1000. A remainder must exceed half a slot to open a page, which absorbs the
    // fraction cut from W: at slots of 99.9 the page counts as 499, and the 0.5 left over by five
    // items adds nothing.
    if (W > 0) {
        width = float(int(total / float(W)) * W);
        if (total - width > S * 0.5f)
            width += float(W);
    }
    // As in layoutContainer, the difference is passed on before the old width is overwritten.
    scrollArea->propagateWidthChange(width - scrollArea->getWidth());
    scrollArea->rect.w = width;
    scrollArea->notifyEvent(tarvoui::Event::Resized, nullptr);
    layoutBullets();
    return standing(self);
}

// Rebuilds the watched pane's row and brings a newly gained item into view. It is static, because
// the variable holds one listener for whichever pane is watched at the moment.
bool InventoryPane::onItemsChanged(Variable&, const ystr& newValue, const ystr& oldValue)
{
    if (!watchedPane())
        return true;
    // The test comes before the split because splitAll would turn an empty value into a list with
    // one empty item.
    auto list = [](const ystr& value) { return value.toBool() ? splitAll(value, ',') : yarray<ystr>(); };
    const yarray<ystr> now = list(newValue);
    const yarray<ystr> before = list(oldValue);
    watchedPane()->rebuildItems(now);
    yarray<ystr> added;
    for (const ystr& item : now)
        if (!before.contains(item))
            added.push_back(item);
    // Going from "key" to "key,coin" scrolls to coin. A second copy of an item already held is not
    // new, and three or more new items at once leave the row where it is. The rebuild above may
    // have destroyed the pane, which scrollToItem checks for itself.
    if (!added.empty() && added.size() <= 2)
        scrollToItem(added[0]);
    return true;
}

// The row's x is 0 at the first page and goes negative as it scrolls. With pages of 500, an x of
// -740 is page 1 and -750 is already page 2. The result is not clamped, so a row pulled right by
// more than half a page gives -1.
int InventoryPane::getCurrentPage() const
{
    if (!itemContainer || itemContainer->getWidth() <= 0.0f)
        return 0;
    const float quotient = scrollArea->getX() / itemContainer->getWidth();
    return int(std::floor(0.5 - double(quotient)));
}

// Rounds instead of truncating, since the row's width is built from whole pixels: 998 divided by a
// container width of 499.5 is slightly below 2 and still has to count as two pages.
int InventoryPane::getPageCount() const
{
    if (!itemContainer || itemContainer->getWidth() <= 0.0f)
        return 0;
    return int(std::floor(scrollArea->getWidth() / itemContainer->getWidth() + 0.5f));
}

// Searches the row for the slot whose image belongs to the item; null means that the item has no
// slot.
tarvoui::ImageButton* InventoryPane::getItemSlot(const ystr& item) const
{
    if (!scrollArea)
        return nullptr;
    for (Object* child : scrollArea->childObjects) {
        auto* slot = dynamic_cast<tarvoui::ImageButton*>(child);
        if (slot && isSlot(slot) && imageName(slot) == "items/" + item)
            return slot;
    }
    return nullptr;
}

// Returns -1 for an item without a slot, which callers have to tell apart from page 0. With pages
// of 500, a slot at x 700 is on page 1.
int InventoryPane::getItemPage(const ystr& item) const
{
    const tarvoui::ImageButton* slot = getItemSlot(item);
    if (!slot)
        return -1;
    if (itemContainer->getWidth() <= 0.0f)
        return 0;
    return int(slot->getX() / itemContainer->getWidth());
}

// The request is dropped, not postponed, while the user drags the row or it still glides. The page
// is not range checked here, so that is up to the caller.
void InventoryPane::scrollToPage(int page)
{
    if (!scrollArea || scrollArea->isDragging() || gliding(scrollArea))
        return;
    const float grid = scrollBar->gridSize;
    // The bar's grid is off only while the distance is added and is put back right after. Going
    // from page 0 to page 2 with pages of 500 adds 1000.
    scrollBar->gridSize = 0.0f;
    scrollBar->addScrollValue(float(page - getCurrentPage()) * itemContainer->getWidth());
    scrollBar->gridSize = grid;
}

// Works on the watched pane and does nothing if the item has no slot or its page is already
// showing.
void InventoryPane::scrollToItem(const ystr& item)
{
    if (!watchedPane())
        return;
    const int page = watchedPane()->getItemPage(item);
    if (page != -1 && page != watchedPane()->getCurrentPage())
        watchedPane()->scrollToPage(page);
}

// Connects an object holding the arrows "/left" and "/right" and the buttons "/bullet0" onward.
// All lookups come before the first member or handler is set, so one that throws leaves the
// earlier binding as it was.
void InventoryPane::bindBulletPane(const ystr& objectName)
{
    tarvoui::Dataset* dataset = getDataset();
    if (!dataset)
        return;
    Object* pane = dataset->getObject(objectName);
    const ystr base = pane->getName();
    Object* left = dataset->getObject(base + "/left");
    Object* right = dataset->getObject(base + "/right");
    yarray<Object*> bullets;
    // Only a PC makes the bullets clickable, and then all ten, bullet0 to bullet9, are looked up.
    // Other idioms need just bullet0, for its images.
    if (idiom() == UIIdiomPc)
        for (int i = 0; i < 10; ++i)
            bullets.push_back(dataset->getObject(base + ystr::format("/bullet%d", i)));
    auto* first = dataset->getObject<tarvoui::ImageButton>(base + "/bullet0");
    bulletPane = pane;
    left->registerEvent("Click", new tarvoui::MemberCallbackEvent<InventoryPane>(this, &InventoryPane::onLeftClicked));
    right->registerEvent("Click", new tarvoui::MemberCallbackEvent<InventoryPane>(this, &InventoryPane::onRightClicked));
    for (Object* bullet : bullets)
        bullet->registerEvent("Click",
                              new tarvoui::MemberCallbackEvent<InventoryPane>(this, &InventoryPane::onBulletClicked));
    // The first bullet supplies both looks: its normal image marks the current page and its pushed
    // image marks the others. They are saved here because layoutBullets goes on to change the
    // images of that same bullet.
    bulletImageName = imageName(first);
    bulletOtherImageName = first->getPushedImage() ? first->getPushedImage()->getName() : ystr();
    layoutBullets();
}

// Brings the bullets and arrows in line with the row's width and position. It runs after each
// completed rebuild and at the end of each update, and does nothing without a bound bullet pane.
void InventoryPane::layoutBullets()
{
    if (!bulletPane)
        return;
    // Asked before anything is held: the first question of a frame runs the game's idiom override.
    const tarvoui::Watched<InventoryPane> self(this);
    const int currentIdiom = idiom();
    if (!standing(self))
        return;
    // The bullet pane's parts are looked up each frame: the game may have destroyed any of them.
    tarvoui::Dataset* dataset = bulletPane ? bulletPane->getDataset() : nullptr;
    if (!bulletPane || !dataset)
        return;
    const float W = itemContainer->getWidth();
    const float x = scrollArea->getX();
    int pages = getPageCount();
    // A single page needs no bullets, so it is treated like none.
    if (pages == 1)
        pages = 0;
    const int current = getCurrentPage();
    const ystr base = bulletPane->getName();
    int right = 0;
    // The search ends at the first missing number, so bullets have to be numbered without gaps. An
    // object of another type is passed over without ending it.
    for (int i = 0; tarvoui::Object* found = dataset->tryGetObject(base + ystr::format("/bullet%d", i)); ++i) {
        auto* bullet = dynamic_cast<tarvoui::ImageButton*>(found);
        if (!bullet)
            continue;
        const bool visible = i < pages;
        bullet->setVisible(visible);
        // Ends up as the right edge of the last visible bullet and becomes the bullet pane's
        // width. With a right edge of 80 and a container 500 wide, the pane starts 210 from the
        // container's left edge, plus the offset.
        if (visible)
            right = int(bullet->getX() + bullet->getWidth());
        bullet->setProperty("image", i == current ? bulletImageName : bulletOtherImageName);
        bullet->setProperty("pushed_image", i == current ? bulletOtherImageName : bulletImageName);
    }
    bulletPane->setX((W - float(right)) * 0.5f + itemContainer->getX() + bulletPaneOffset);
    bulletPane->propagateWidthChange(float(right) - bulletPane->getWidth());
    bulletPane->rect.w = float(right);
    bulletPane->notifyEvent(tarvoui::Event::Resized, nullptr);
    Object* left = dataset->tryGetObject(base + "/left");
    Object* rightArrow = dataset->tryGetObject(base + "/right");
    if (currentIdiom == UIIdiomPc) {
        const float S = slotSize;
        const bool canLeft = -x > 0.1f * S;
        const Object* parent = scrollArea->getParent();
        // Both directions tolerate a tenth of a slot. With a row of 1000, a page of 500 and slots
        // of 100, the right arrow is active while the row has moved by less than 490, and the left
        // one once it has moved by more than 10.
        const bool canRight = (scrollArea->getWidth() - (parent ? parent->getWidth() : 0.0f) - 0.1f * S) > -x;
        if (left) {
            left->setVisible(true);
            // An arrow is opaque when its direction has more to show, faint at 90 when only the
            // other one has, and invisible when everything fits. The click handlers refuse an
            // alpha below 200, so the faint state also disables the arrow.
            left->setAlpha(canLeft ? 255 : canRight ? 90 : 0);
        }
        if (rightArrow) {
            rightArrow->setVisible(true);
            rightArrow->setAlpha(canRight ? 255 : canLeft ? 90 : 0);
        }
    } else {
        for (Object* arrow : {left, rightArrow})
            if (arrow && arrow->isVisible() && arrow->getColor().a > 0)
                arrow->setVisible(false);
    }
}

// ---- properties ----

tarvoui::PropertyDescriptions InventoryPane::getPropertyDescriptions() const
{
    using T = tarvoui::PropertyDescription;
    // Built once, on the first call. The "%" in the last two keys stands for an item name, which
    // getProperty splits off at the colon.
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        tarvoui::Object::propertyDescriptions(), {{"scrollarea", T::String},
                                                  {"bullet_pane", T::String},
                                                  {"bulletPaneOffset", T::Float},
                                                  {"itemContainer", T::String},
                                                  {"allowItemCombination", T::Bool},
                                                  {"inventoryEnabled", T::Bool},
                                                  {"allowItemUseButton", T::Bool},
                                                  {"rollover_label", T::String},
                                                  {"font", T::String},
                                                  {"countLabelRect", T::String},
                                                  {"selector", T::String},
                                                  {"selected_selector", T::String},
                                                  {"dragAndDropActive", T::Bool},
                                                  {"dragAndDropPanningEnabled", T::Bool},
                                                  {"dragAndDropPanningTreshold", T::String},
                                                  {"dragAndDropPanningTresholdLeft", T::Float},
                                                  {"dragAndDropPanningTresholdRight", T::Float},
                                                  {"dragAndDropPanningTresholdTop", T::Float},
                                                  {"dragAndDropPanningTresholdBottom", T::Float},
                                                  {"currentPage", T::String},
                                                  {"numPages", T::String},
                                                  {"itemObject:%", T::String},
                                                  {"itemPage:%", T::String}});
    return list;
}

// Objects are reported by full name, or as an empty text when they don't exist, and flags as "1"
// or "0". Keys not handled here go to the base class.
ystr InventoryPane::getProperty(const ystr& key) const
{
    auto fullName = [](const tarvoui::BaseObject* object) { return object ? object->getFullName() : ystr(); };
    auto flag = [](bool value) { return ystr(value ? "1" : "0"); };
    if (key == "scrollarea")
        return fullName(scrollArea);
    if (key == "bullet_pane")
        return fullName(bulletPane);
    if (key == "bulletPaneOffset")
        return floatText(bulletPaneOffset);
    if (key == "itemContainer")
        return fullName(itemContainer);
    if (key == "allowItemCombination")
        return flag(allowItemCombination);
    if (key == "inventoryEnabled")
        return flag(inventoryEnabled);
    if (key == "allowItemUseButton")
        return flag(allowItemUseButton);
    if (key == "rollover_label")
        return fullName(rolloverLabel);
    if (key == "font")
        return font;
    // The rectangle is kept in pixels but read and written as fractions of a slot, so the default
    // reads as 0, 0.6, 1 and 0.4.
    if (key == "countLabelRect") {
        const float s = slotSize;
        // Before the children exist there is no slot to measure by.
        auto unit = [s](float v) { return s != 0.0f ? v / s : 0.0f; };
        return ystr::format("%f,%f,%f,%f", unit(countLabelRect.x), unit(countLabelRect.y), unit(countLabelRect.w),
                            unit(countLabelRect.h));
    }
    if (key == "selector")
        return fullName(selector);
    if (key == "selected_selector")
        return fullName(selectedSelector);
    // Exactly 0 is the dragging state. The comparison is reliable because update assigns 0
    // outright when the countdown ends.
    if (key == "dragAndDropActive")
        return flag(dragTimer == 0.0f);
    if (key == "dragAndDropPanningEnabled")
        return flag(panningEnabled);
    // Reads back the mean of the four sides: 0.1, 0.1, 0.3 and 0.3 give 0.2.
    if (key == "dragAndDropPanningTreshold")
        return floatText((panningThresholdLeft + panningThresholdTop + panningThresholdRight + panningThresholdBottom) /
                         4.0f);
    if (key == "dragAndDropPanningTresholdLeft")
        return floatText(panningThresholdLeft);
    if (key == "dragAndDropPanningTresholdRight")
        return floatText(panningThresholdRight);
    if (key == "dragAndDropPanningTresholdTop")
        return floatText(panningThresholdTop);
    if (key == "dragAndDropPanningTresholdBottom")
        return floatText(panningThresholdBottom);
    if (key == "currentPage")
        return ystr::format("%d", getCurrentPage());
    if (key == "numPages")
        return ystr::format("%d", getPageCount());
    // "itemPage:key" splits into the key's kind and the item name. An item without a slot gives an
    // empty object name or page -1.
    const yarray<ystr> parts = splitAll(key, ':');
    if (parts.size() >= 2 && parts[0] == "itemObject")
        return fullName(getItemSlot(parts[1]));
    if (parts.size() >= 2 && parts[0] == "itemPage")
        return ystr::format("%d", getItemPage(parts[1]));
    return ItemReceiver::getProperty(key);
}

// Returns true for each key handled here, even when the value has no effect, and leaves other keys
// to the base class.
bool InventoryPane::setProperty(const ystr& key, const ystr& value)
{
    if (key == "bullet_pane") {
        bindBulletPane(value);
        return true;
    }
    if (key == "bulletPaneOffset") {
        bulletPaneOffset = value.toFloat();
        return true;
    }
    if (key == "allowItemCombination") {
        allowItemCombination = value.toBool();
        return true;
    }
    if (key == "inventoryEnabled") {
        inventoryEnabled = value.toBool();
        // The scroll area drags on its own, without asking this flag, so it has to be told
        // separately.
        if (scrollArea)
            scrollArea->allowDrag = inventoryEnabled;
        return true;
    }
    if (key == "allowItemUseButton") {
        const bool was = allowItemUseButton;
        allowItemUseButton = value.toBool();
        // An icon's hit testing is fixed when its slot is made, so a real change needs new slots.
        if (was != allowItemUseButton)
            rebuildItems(Inventory::getItems());
        return true;
    }
    if (key == "rollover_label") {
        tarvoui::Dataset* dataset = getDataset();
        rolloverLabel = dataset ? dynamic_cast<tarvoui::Label*>(dataset->getObject(value)) : nullptr;
        return true;
    }
    if (key == "font") {
        font = value;
        // Labels take their font when they are made, so the row is built again.
        rebuildItems(Inventory::getItems());
        return true;
    }
    if (key == "countLabelRect") {
        const yarray<ystr> parts = splitAll(value, ',');
        bool valid = parts.size() == 4;
        for (const ystr& part : parts)
            valid = valid && isPlainNumber(part);
        // The check comes before any assignment, so a malformed value leaves the old rectangle in
        // place. With slots of 100, "0,0.6,1,0.4" is stored as 0, 60, 100 and 40.
        if (!valid)
            throw yktypes::exception(
                "InventoryPane: invalid countLabelRect property format, expecting '%f,%f,%f,%f', got: " + value,
                "ObjectInventoryPane", gameErrorLine(886));
        countLabelRect = vtypes::Rectangle(parts[0].toFloat() * slotSize, parts[1].toFloat() * slotSize,
                                           parts[2].toFloat() * slotSize, parts[3].toFloat() * slotSize);
        return true;
    }
    if (key == "dragAndDropPanningTreshold") {
        // The common key limits the value to 0 through 1, so 1.7 becomes 1. The four keys for
        // single sides store what they are given.
        const float t = std::min(1.0f, std::max(0.0f, value.toFloat()));
        panningThresholdLeft = panningThresholdTop = panningThresholdRight = panningThresholdBottom = t;
        return true;
    }
    if (key == "dragAndDropPanningTresholdLeft") {
        panningThresholdLeft = value.toFloat();
        return true;
    }
    if (key == "dragAndDropPanningTresholdRight") {
        panningThresholdRight = value.toFloat();
        return true;
    }
    if (key == "dragAndDropPanningTresholdTop") {
        panningThresholdTop = value.toFloat();
        return true;
    }
    if (key == "dragAndDropPanningTresholdBottom") {
        panningThresholdBottom = value.toFloat();
        return true;
    }
    if (key == "dragAndDropDelay") {
        dragAndDropDelay = value.toFloat();
        return true;
    }
    if (key == "currentPage") {
        const int page = value.toInt();
        // A page outside the row is ignored without an error, and so is the current one.
        if (page != getCurrentPage() && page >= 0 && page < getPageCount())
            scrollToPage(page);
        return true;
    }
    return ItemReceiver::setProperty(key, value);
}

// ---- interaction ----

tarvoui::ImageButton* InventoryPane::getItemObjectAt()
{
    // Finds the slot under the cursor, or null. The pane has to be fully opaque, so nothing is
    // found while it is fading.
    Object* root = uiRootObject();
    if (!clickOverlay || !root || getDerivedAlpha(nullptr) != 255)
        return nullptr;
    // The root's answer with the overlay out of the way, tested only through what lies above the pane and
    // the pane's own tree: a slot is found nowhere else.
    clickOverlay->hitTest = HIT_TEST_DISABLED_RECURSIVE;
    const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
    Object* under = root->getChildUnderPointWithin(this, cursor.x, cursor.y);
    clickOverlay->hitTest = HIT_TEST_ENABLED;
    if (!under || !isSlot(under))
        return nullptr;
    // The hit may be on a label or icon inside the slot; its parent is the slot itself.
    if (yktypes::endsWith(under->getName(), "_cnt") || yktypes::endsWith(under->getName(), "_info"))
        under = under->getParent();
    return dynamic_cast<tarvoui::ImageButton*>(under);
}

// Turns a slot's image name back into the item: "items/key" gives "key". The 6 is the length of
// the prefix. Anything that isn't an image button with such an image gives an empty name.
ystr InventoryPane::getItemName(const tarvoui::Object* object)
{
    const auto* button = dynamic_cast<const tarvoui::ImageButton*>(object);
    if (!button)
        return "";
    const ystr image = imageName(button);
    return yktypes::startsWith(image, "items/") ? image.substr(6) : ystr();
}

// Outside the PC idiom nothing can be hovered unless the pointer is down.
ystr InventoryPane::getHoveredItem()
{
    if (idiom() != UIIdiomPc && !pointerDown())
        return "";
    return getItemName(getItemObjectAt());
}

// Gives the distance to a slot boundary counted from the one nearest to the row's position;
// positive moves toward later items. With slots of 100 and an x of -230 the nearest boundary is
// 200, so one slot on is 70 and one slot back is -130. While the row glides the answer is simply
// whole slots.
float InventoryPane::getScrollDistanceToSlot(int slots) const
{
    const float S = slotSize;
    const float x = scrollArea->getX();
    if (S > 0.0f && (scrollArea->isPushed() || !gliding(scrollArea)))
        return float(roundToInt(-x / S) + slots) * S + x;
    return float(slots) * S;
}

// Repeats a press for what lies below the overlay, so that a slot's own MouseDown handler runs.
// The overlay must be hit testable again at the end, or the next press would miss it.
void InventoryPane::pressThroughOverlay()
{
    clickOverlay->hitTest = HIT_TEST_DISABLED_RECURSIVE;
    // The object remembered as being under the cursor would still be the overlay, so it is cleared
    // before the press is sent.
    if (Object* root = uiRootObject())
        root->clearChildUnderCursor();
    onMouseDown(1);
    // With no countdown running, the press belongs to an item and not to the row, so the scroll
    // area's hold and all remaining speed are cleared. Otherwise the row would move along with the
    // dragged item.
    if (dragTimer <= 0.0f) {
        scrollArea->dragging = false;
        scrollArea->pushed = false;
        scrollArea->inertiaSpeed = vtypes::Vector2(0.0f, 0.0f);
        scrollArea->inertiaTimer = vtypes::Vector2(0.0f, 0.0f);
        if (engineViewport()) {
            // The viewport gets its press one pixel inside its corner. The true cursor position
            // has to be restored, as update goes on to read it for hovering and for the drag
            // distance.
            const vtypes::Vector2 kept = tarvoui::getCursorPosition();
            const vtypes::Vector2 corner = engineViewport()->getDerivedPosition(nullptr);
            tarvoui::setCursorPosition(vtypes::Vector2(corner.x + 1.0f, corner.y + 1.0f));
            engineViewport()->onMouseDown(1);
            tarvoui::setCursorPosition(kept);
        }
    }
    clickOverlay->hitTest = HIT_TEST_ENABLED;
}

// The counterpart of pressThroughOverlay, with the same steps for the release.
void InventoryPane::releaseThroughOverlay()
{
    clickOverlay->hitTest = HIT_TEST_DISABLED_RECURSIVE;
    if (Object* root = uiRootObject())
        root->clearChildUnderCursor();
    onMouseUp(1);
    clickOverlay->hitTest = HIT_TEST_ENABLED;
}

void InventoryPane::letGoOfRow()
{
    // The release did not reach the row: the pane was hidden or disabled while the row was held, or input
    // waited for a loading screen. The row is let go as a release would have, and glides on to a whole page.
    scrollArea->onMouseCancel(1);
    scrollArea->adjustDragSpeed();
    // A click arriving afterwards is then not taken for a tap on a slot.
    overlayPressed = false;
}

// Nothing is sent to the slot yet. It is only noted that a press began here, and the countdown
// that separates a tap from an item drag may start.
void InventoryPane::onOverlayMouseDown(EventInfo*)
{
    if (!inventoryEnabled)
        return;
    const ystr sel = selectedItem();
    // With another item selected and combining allowed, the countdown stays off, so the press can
    // only become a tap that combines the two. Pressing the selected item itself may start a drag.
    if (!allowItemCombination || sel.empty() || sel == getHoveredItem()) {
        dragTimer = dragAndDropDelay;
        dragDistance = 0.0f;
    }
    lastPointerPosition = tarvoui::getCursorPosition();
    overlayPressed = true;
}

// Handles the release. After a short tap, press and release are both passed to the slot now. If
// the drag timer is 0, this is the drop of a dragged item, and the slot under it receives the
// press as the target.
void InventoryPane::onOverlayClick(EventInfo*)
{
    // The scrolling flag comes from the last update, so the release that ends a scroll is not
    // mistaken for a tap.
    if (scrolling || !inventoryEnabled || !overlayPressed) {
        overlayPressed = false;
        return;
    }
    pressThroughOverlay();
    releaseThroughOverlay();
    overlayPressed = false;
    // A tap ends the countdown; otherwise update could still turn it into a drag. A timer at 0 is
    // left for update, which ends the drag once it sees the pointer up.
    if (dragTimer > 0.0f)
        dragTimer = -1.0f;
}

// Hands the event to the chapter to be run later instead of inside the input handler. Without a
// chapter or a handler of that name the request is dropped.
void InventoryPane::queue(const char* event, const ystr& text)
{
    Chapter* chapter = getObjectChapter(this);
    tarvoui::Event* handler = getEvent(event);
    if (chapter && handler)
        chapter->queueCallback(handler, tarvoui::EventInfo(this, text));
}

// Decides what a press on a slot means: select, deselect, use or combine. It is reached from a
// tap, from a long hold that starts a drag, and from the drop that ends one.
void InventoryPane::handleItemClick(EventInfo* info)
{
    Object* slot = info ? info->object : nullptr;
    // Only button 1 counts, and not during a transition. The slot has to be nearly opaque, so one
    // that update has dimmed to 128 is refused.
    if (!slot || info->keyCode != 1 || session().pendingTransition || slot->getDerivedAlpha(nullptr) < 250)
        return;
    playClick();
    const ystr item = getItemName(slot);
    const ystr sel = selectedItem();
    // A drag that starts or ends on the selected item's own slot keeps the selection. Outside the
    // PC idiom, a path longer than the pane's height clears it, so dragging an item away and back
    // puts it down. This comes before the scene lock check and works while the scene is locked.
    if (dragTimer == 0.0f && item == sel) {
        if (idiom() != UIIdiomPc && dragDistance > getHeight())
            Inventory::selectItem("");
        return;
    }
    if (session().sceneLocked)
        return;
    // A second press on the selected item uses it and clears the selection at once. A press on
    // another item queues both names, the pressed one first; that selection is cleared only when
    // onCombineItems runs.
    if (!sel.empty() && allowItemCombination) {
        if (item == sel) {
            setSelectedItem("");
            queue("UseItem", item);
        } else {
            queue("CombineItems", item + "," + sel);
        }
        if (rolloverLabel) {
            rolloverLabel->setText("");
            rolloverLabel->setAlpha(0);
        }
        return;
    }
    // With nothing selected, or with combining turned off, a press selects the item, and a press
    // on the selected one clears it.
    setSelectedItem(item != sel ? item : ystr());
}

// Uses an item straight from its icon, without selecting it first. If something is selected
// already, the click counts as one on the slot.
void InventoryPane::onItemClicked(EventInfo* info)
{
    Object* icon = info ? info->object : nullptr;
    if (!icon || info->keyCode != 1 || session().pendingTransition || session().sceneLocked ||
        icon->getDerivedAlpha(nullptr) < 250 || !inventoryEnabled)
        return;
    if (!selectedItem().empty()) {
        // handleItemClick reads the item from the event's object, so the icon is replaced by the
        // slot that holds it.
        info->object = icon->getParent();
        handleItemClick(info);
        return;
    }
    playClick();
    queue("UseItem", getItemName(icon->getParent()));
}

void InventoryPane::onUseItem(EventInfo* info)
{
    Inventory::useItem(info->string);
}

void InventoryPane::onCombineItems(EventInfo* info)
{
    // The first comma separates the pressed item from the selected one: "key,coin" gives key and
    // coin. Item names can't contain a comma themselves, since the item list is split at commas.
    // Without a comma both names are empty.
    const std::size_t comma = std::string(info->string.c_str()).find(',');
    const ystr a = comma == std::string::npos ? ystr() : info->string.substr(0, comma);
    const ystr b = comma == std::string::npos ? ystr() : info->string.substr(comma + 1);
    Inventory::combineItems(a, b);
    setSelectedItem("");
}

// Moves the row back by one slot, not by a page. An arrow that layoutBullets has made faint is
// refused by the alpha test.
void InventoryPane::onLeftClicked(EventInfo* info)
{
    if (!info || !info->object || info->keyCode != 1 || info->object->getColor().a < 200 || !inventoryEnabled)
        return;
    playClick();
    scrollBar->addScrollValue(getScrollDistanceToSlot(-1));
}

void InventoryPane::onRightClicked(EventInfo* info)
{
    if (!info || !info->object || info->keyCode != 1 || info->object->getColor().a < 200 || !inventoryEnabled)
        return;
    playClick();
    scrollBar->addScrollValue(getScrollDistanceToSlot(1));
}

void InventoryPane::onBulletClicked(EventInfo* info)
{
    if (!info || !info->object || info->keyCode != 1 || idiom() != UIIdiomPc || !inventoryEnabled)
        return;
    const ystr& bulletName = info->object->getName();
    int page = 0;
    // The page is read from the last character alone, so "bullet7" gives 7. One digit is enough,
    // because handlers are registered only for bullets 0 to 9. A name not ending in a digit is
    // ignored.
    if (bulletName.empty() || std::sscanf(bulletName.c_str() + bulletName.size() - 1, "%d", &page) != 1)
        return;
    if (page != getCurrentPage()) {
        playClick();
        scrollToPage(page);
    }
}

// Runs one frame in a fixed order: a lost release is repaired first, then the drag timer moves on,
// and the highlights, edge scrolling, scene panning, icons and label follow from the state this
// leaves.
void InventoryPane::update(float dt)
{
    const int currentIdiom = idiom();
    // The row held with the pointer up: its release went astray.
    if (scrollArea && (scrollArea->isPushed() || scrollArea->isDragging()) && scriptHost() && !pointerDown())
        letGoOfRow();
    ItemReceiver::update(dt);
    if (!scrollArea)
        return;
    Object* root = uiRootObject();
    if (dragTimer >= 0.0f) {
        if (dragTimer > 0.0f) {
            const Object* parent = scrollArea->getParent();
            const bool exceeds = parent && (scrollArea->getWidth() > parent->getWidth() ||
                                            scrollArea->getHeight() > parent->getHeight());
            // When the row is larger than its parent, moving it before the countdown ends means
            // scrolling, and the item drag is called off. A row that fits has nowhere to scroll,
            // so the countdown goes on.
            if (scrollArea->isDragging() && exceeds) {
                dragTimer = -1.0f;
            } else {
                dragTimer -= dt;
                if (dragTimer <= 0.0f) {
                    // Set to exactly 0 before the press is passed on, because pressThroughOverlay
                    // and handleItemClick both read the timer to recognize a drag.
                    dragTimer = 0.0f;
                    pressThroughOverlay();
                }
            }
        }
        if (!pointerDown()) {
            dragTimer = -1.0f;
            // If the drag had reached the panning area, letting go over something outside the
            // viewport clears the selection. Over the viewport it stays.
            if (panningEnabled && root) {
                Object* under = root->getChildUnderCursor();
                if (under && under != engineViewport() && !under->isDescendantOf(engineViewport()))
                    setSelectedItem("");
            }
            panningEnabled = false;
        }
    }
    const ystr sel = selectedItem();
    tarvoui::ImageButton* slot = getItemObjectAt();
    Object* hovered = nullptr;
    // On a PC hovering is enough for a highlight. Elsewhere it takes a selected item and a pointer
    // that is down, as when choosing what to combine it with.
    const bool considered = currentIdiom == UIIdiomPc || (!sel.empty() && pointerDown());
    if (considered && slot && isSlot(slot) && !panningEnabled) {
        hovered = slot;
        selector->setVisible(true);
        // Centers the highlight on the slot even if their widths differ: one 120 wide over a slot
        // of 100 at x 200 goes to 190.
        selector->setX(slot->getX() - (selector->getWidth() - slot->getWidth()) * 0.5f);
    } else {
        selector->setVisible(false);
    }
    if (dragTimer == 0.0f) {
        const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
        const float dx = cursor.x - lastPointerPosition.x;
        const float dy = cursor.y - lastPointerPosition.y;
        // Adds up the path travelled, not the distance from the start, so moving out and back
        // still counts in handleItemClick.
        dragDistance += std::sqrt(dx * dx + dy * dy);
        lastPointerPosition = cursor;
        Object* under = root ? root->getChildUnderCursor() : nullptr;
        const bool overArrow = under && bulletPane &&
                               (under->getName() == bulletPane->getName() + "/left" ||
                                under->getName() == bulletPane->getName() + "/right");
        const vtypes::Rectangle R = getBoundingRect(nullptr);
        const float S = slotSize;
        // The side zones are half a slot deep at each end and also reach outside the pane, limited
        // to three quarters of a slot above or below its middle line. With slots of 100 and a pane
        // from x 0 to 500, they are x below 50 and above 450.
        const bool atSide = std::fabs(cursor.y - (R.y + R.h * 0.5f)) < 0.75f * S &&
                            (cursor.x - R.x < 0.5f * S || cursor.x - (R.x + R.w) > -0.5f * S);
        if ((overArrow || atSide) && !panningEnabled && allowItemCombination) {
            edgeScrollTimer += dt;
            // While a dragged item stays over an arrow or a side zone, the row moves one slot
            // every half second. Leaving the zone starts the wait anew.
            if (edgeScrollTimer >= 0.5f) {
                const int direction = cursor.x > R.x + R.w * 0.5f ? 1 : -1;
                scrollBar->addScrollValue(getScrollDistanceToSlot(direction));
                edgeScrollTimer = 0.0f;
            }
        } else {
            edgeScrollTimer = 0.0f;
        }
        tarvoui::Object* sceneRoot = activeScene() ? activeScene()->getRootObject() : nullptr;
        // Outside the PC idiom, a dragged item held near the edge of a zoomed scene moves the
        // scene so that other parts can be reached.
        if (sceneRoot && engineViewport() && sceneRoot->getScale().x > 1.0f && getMaxZoomScale() > 1.0f &&
            currentIdiom != UIIdiomPc) {
            vtypes::Vector2 P = sceneRoot->getPosition();
            const vtypes::Vector2 size = engineViewport()->getSize();
            const vtypes::Rectangle view = getEngineViewportFractions();
            const vtypes::Vector2 local = engineViewport()->transformToLocalSpace(cursor, nullptr);
            const float Ax = view.w * size.x;
            const float Ay = view.h * size.y;
            // The cursor as a fraction of the visible area, from 0 at the left to 1 at the right.
            // A position outside is clamped, and an area without width gives 0.
            const float nx = Ax > 0.0f ? std::min(1.0f, std::max(0.0f, (local.x - view.x * size.x) / Ax)) : 0.0f;
            const float ny = Ay > 0.0f ? std::min(1.0f, std::max(0.0f, (local.y - view.y * size.y) / Ay)) : 0.0f;
            // Until panning is enabled the factor is 0 and the scene stays still, however close to
            // the edge the cursor is.
            const float k = panningEnabled ? dt : 0.0f;
            const float tL = panningThresholdLeft, tT = panningThresholdTop;
            const float tR = panningThresholdRight, tB = panningThresholdBottom;
            // The speed grows from 0 at the threshold to one viewport width per second at the
            // edge. With a threshold of 0.2, a fraction of 0.1, a width of 1000 and a frame of
            // 0.02 seconds, the scene moves by 10. A threshold of 0 turns its side off and avoids
            // dividing by zero.
            if (nx < tL && tL > 0.0f)
                P.x += (tL - nx) * size.x * k / tL;
            else if (nx > 1.0f - tR && tR > 0.0f)
                P.x -= (nx - 1.0f + tR) * size.x * k / tR;
            if (ny < tT && tT > 0.0f)
                P.y += (tT - ny) * size.y * k / tT;
            else if (ny > 1.0f - tB && tB > 0.0f)
                P.y -= (ny - 1.0f + tB) * size.y * k / tB;
            // Panning starts only after the cursor has been in the middle region once, so an item
            // just lifted from a pane at the edge doesn't move the scene. It then stays on until
            // the drag ends.
            if (tL <= nx && nx <= 1.0f - tR && tT <= ny && ny <= 1.0f - tB)
                panningEnabled = true;
            if (P.x != sceneRoot->getX() || P.y != sceneRoot->getY())
                setZoomedSceneRootPosition(sceneRoot->getScale().x, P.x, P.y);
        }
    } else {
        edgeScrollTimer = 0.0f;
    }
    // Hidden first and shown again only if the loop finds the selected item's slot, so it
    // disappears along with that slot.
    selectedSelector->setVisible(false);
    tarvoui::Dataset* dataset = getDataset();
    for (Object* child : yarray<Object*>(scrollArea->childObjects)) {
        if (!isSlot(child) || !dataset)
            continue;
        Object* info = dataset->tryGetObject(child->getName() + "_info");
        // While something is selected, other slots are dimmed to half, except the hovered one. The
        // selected slot gets its full alpha back below.
        child->setAlpha(!sel.empty() && child != hovered ? 128 : 255);
        if (!info)
            continue;
        info->setVisible(false);
        const ystr item = getItemName(child);
        if (!sel.empty()) {
            if (item == sel) {
                child->setAlpha(255);
                selectedSelector->setVisible(true);
                selectedSelector->setX(child->getX() - (selectedSelector->getWidth() - child->getWidth()) * 0.5f);
            } else if (child == hovered && allowItemCombination) {
                // A missing icon image shows no icon here, as for the use icon.
                try {
                    info->setProperty("image", "InventoryPane/combine_item_icon");
                    info->setScale(1.0f, 1.0f);
                    info->setVisible(true);
                } catch (const yktypes::exception& e) {
                    warnMissingIcon(e);
                }
            }
        } else if ((child == hovered || currentIdiom != UIIdiomPc) && Inventory::hasUseItemHandler(item)) {
            try {
                info->setProperty("image", "InventoryPane/use_item_icon");
                info->setScale(1.0f, 1.0f);
                info->setVisible(true);
                if (allowItemUseButton && info->isCursorInside()) {
                    // The icon shrinks while pressed and grows under a PC cursor. The slot
                    // highlight is hidden meanwhile, because a click here uses the item instead of
                    // selecting it.
                    const float scale = pointerDown() ? 0.9f : currentIdiom == UIIdiomPc ? 1.1f : 1.0f;
                    info->setScale(scale, scale);
                    selector->setVisible(false);
                }
            } catch (const yktypes::exception& e) {
                warnMissingIcon(e);
            }
        }
    }
    // Stored for the handlers that run before the next update: onOverlayClick needs to know
    // whether the row was still moving.
    scrolling = scrollArea->isDragging() || gliding(scrollArea);
    updateRolloverLabel(dt);
    layoutBullets();
}

// The icon is tried again each frame, so each distinct message is logged once per pane instead of
// flooding the log.
void InventoryPane::warnMissingIcon(const yktypes::exception& e)
{
    const ystr message = e.getMessage();
    if (!iconWarnings.contains(message)) {
        iconWarnings.push_back(message);
        if (scriptHost())
            scriptHost()->log(message);
    }
}

// Fades a label in and out that names the item under the pointer, or the combination a press would
// make.
void InventoryPane::updateRolloverLabel(float dt)
{
    if (!rolloverLabel)
        return;
    if (session().sceneLocked || !inventoryEnabled) {
        if (!rolloverLabel->getText().empty())
            rolloverLabel->setText("");
        return;
    }
    const int currentIdiom = idiom();
    const ystr sel = selectedItem();
    ystr item;
    if (isVisible() && getColor().a > 0 && !scrolling && !scrollArea->isDragging() && !panningEnabled) {
        // Outside the PC idiom a name appears only while the row is pressed or an item is
        // selected. If nothing is hovered, the selected item's name is shown.
        if (!(currentIdiom != UIIdiomPc && !overlayPressed && sel.empty())) {
            item = getHoveredItem();
            if (item.empty() && !sel.empty())
                item = sel;
        }
    }
    const float alpha = rolloverLabel->getColor().a;
    if (!item.empty()) {
        // Outside the PC idiom the label waits half a second, fading out any earlier text
        // meanwhile. Fading out takes about half a second from full alpha and fading in about an
        // eighth. The limits keep the value within the range of an unsigned char.
        if (currentIdiom != UIIdiomPc && rolloverTimer < 0.5f) {
            rolloverTimer += dt;
            rolloverLabel->setAlpha((unsigned char)std::max(0.0f, alpha - 512.0f * dt));
        } else {
            rolloverLabel->setAlpha((unsigned char)std::min(255.0f, alpha + 2048.0f * dt));
        }
        tarvoui::Dataset* dataset = getDataset();
        if (!dataset)
            return;
        ystr text = dataset->getText("obj_" + item);
        // The hovered item fills the template's first place and the selected one the second.
        if (!sel.empty() && sel != item && allowItemCombination)
            text = fillTwo(dataset->getText("USE_A_WITH_B"), text, dataset->getText("obj_" + sel));
        rolloverLabel->setText(text);
    } else {
        // The text is left in place while the label fades, and the wait starts over for the next
        // item.
        rolloverTimer = 0.0f;
        rolloverLabel->setAlpha((unsigned char)std::max(0.0f, alpha - 512.0f * dt));
    }
}

} // namespace vorn
