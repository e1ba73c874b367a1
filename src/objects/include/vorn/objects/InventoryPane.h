#pragma once
// The inventory pane ("InventoryPane"): one row of item slots, one per distinct item the player
// carries, scrolling sideways in whole pages inside a clipped area, with an optional bullet pane
// elsewhere in the dataset (one bullet per page and two arrows) and an optional rollover label. A
// press on the row becomes a tap on a slot (select, use, combine), a scroll of the row, or, held long
// enough, an item drag.

#include <tarvoui/container.h>
#include <tarvoui/event.h>
#include <tarvoui/imagebutton.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/scrollbar.h>
#include <vorn/core/Vars.h>
#include <vorn/objects/EngineObjects.h>
#include <yktypes/exceptions.h>
#include <vtypes/rectangle.h>
#include <vtypes/vector2.h>

namespace vorn {

class InventoryPane : public ItemReceiver {
public:
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);
    InventoryPane(const ystr& name, vtypes::Rectangle rect);
    ~InventoryPane() override;

    void notifyEvent(const ystr& type, tarvoui::EventInfo* args) override;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float dt) override;

    // The pane that follows the variable "items"; null while none does (also from the moment it is destroyed).
    static tarvoui::Watched<InventoryPane>& watchedPane();
    static bool onItemsChanged(Variable& variable, const ystr& newValue, const ystr& oldValue);

    // Pages of the row, the container's width each.
    int getCurrentPage() const;
    int getPageCount() const;
    tarvoui::ImageButton* getItemSlot(const ystr& item) const;
    int getItemPage(const ystr& item) const;
    void scrollToPage(int page);
    static void scrollToItem(const ystr& item);

    void layoutContainer();
    // Builds the row's slots anew. The game's count hooks run first, before anything is taken down or
    // built; false when one of them destroyed the pane (or a part of it): the caller then touches
    // nothing of the pane. A rebuild made from inside a hook (a hook that adds an item) lays out the
    // row, and this one stops there. An item without an image raises the dataset's error before the
    // row changes.
    bool rebuildItems(const yarray<ystr>& items);
    void layoutBullets();

    // The slot under the pointer; null unless the pane is fully opaque.
    tarvoui::ImageButton* getItemObjectAt();
    static ystr getItemName(const tarvoui::Object* object);
    ystr getHoveredItem();
    float getScrollDistanceToSlot(int slots) const;

    // Handlers.
    void onOverlayMouseDown(tarvoui::EventInfo* info);
    void onOverlayClick(tarvoui::EventInfo* info);
    void handleItemClick(tarvoui::EventInfo* info);
    void onItemClicked(tarvoui::EventInfo* info);
    void onLeftClicked(tarvoui::EventInfo* info);
    void onRightClicked(tarvoui::EventInfo* info);
    void onBulletClicked(tarvoui::EventInfo* info);
    static void onUseItem(tarvoui::EventInfo* info);
    static void onCombineItems(tarvoui::EventInfo* info);

    bool overlayPressed = false;
    bool scrolling = false;
    bool allowItemCombination = true;
    bool allowItemUseButton = true;
    float dragTimer = -1.0f;
    float edgeScrollTimer = 0.0f;
    float dragAndDropDelay = 0.35f;
    float dragDistance = 0.0f;
    vtypes::Vector2 lastPointerPosition;
    float slotSize = 0.0f;
    float rolloverTimer = 0.0f;
    float bulletPaneOffset = 0.0f;
    ystr bulletImageName;
    ystr bulletOtherImageName;
    ystr font;
    bool panningEnabled = false;
    bool inventoryEnabled = true;
    float panningThresholdLeft = 0.1f;
    float panningThresholdTop = 0.1f;
    float panningThresholdRight = 0.1f;
    float panningThresholdBottom = 0.1f;
    // The pane's own parts, made when it is first attached: kept, so that a script destroys them only
    // with the pane.
    tarvoui::Kept<tarvoui::ScrollArea> scrollArea{kHolderWords, this};
    tarvoui::Kept<VornImageBox> selector{kHolderWords, this};
    tarvoui::Kept<VornImageBox> selectedSelector{kHolderWords, this};
    tarvoui::Kept<VornImageBox> clickOverlay{kHolderWords, this};
    tarvoui::Kept<tarvoui::ScrollBarH> scrollBar{kHolderWords, this};
    tarvoui::Kept<tarvoui::Container> itemContainer{kHolderWords, this};
    // What the game binds (bullet_pane, rollover_label): watched; when it goes, the pane shows no bullets
    // or no label until one is bound again.
    tarvoui::Watched<tarvoui::Object> bulletPane;
    tarvoui::Watched<tarvoui::Label> rolloverLabel;
    vtypes::Rectangle countLabelRect;

    static constexpr const char* kHolderWords = "the inventory pane";

    // Gives every slot a name unique for the engine's run.
    static int& slotCounter();

private:
    // The extra count of an item: what its game function "item_<item>_count" returns, 1 without one
    // or when it fails (logged).
    static int askItemCount(const ystr& item);
    // The pane is there with every part it made. What may run game code (a count hook, the idiom
    // override) is followed by this test on a watch of the pane, and the pane goes on only when it
    // stands.
    static bool standing(const tarvoui::Watched<InventoryPane>& pane);
    void createChildren();
    void bindBulletPane(const ystr& name);
    void pressThroughOverlay();
    void releaseThroughOverlay();
    // Ends a press of the row that the pointer's release missed.
    void letGoOfRow();
    void updateRolloverLabel(float dt);
    void queue(const char* event, const ystr& text);
    bool isSlot(const tarvoui::BaseObject* object) const;
    // Logs a missing icon image once per message.
    void warnMissingIcon(const yktypes::exception& e);
    yarray<ystr> iconWarnings;
    // Counts the rebuilds begun, so that a rebuild can see that a count hook made another.
    unsigned rebuildCount = 0;
};

} // namespace vorn
