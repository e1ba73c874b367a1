#pragma once
// A scrolling list of text items, one of which can be selected. The list is a Container that builds its
// own scroll area and vertical scroll bar at the first insert. Each item is an image button holding a
// left-aligned label and, optionally, a square icon in front of it. Items are striped in alternating
// colours, and the selected item is highlighted; the colours are images that the list's dataset makes
// from colour names such as "0xFFFFFF1F".
//
// A click on an item raises "Select" on the list; a click on the item that is already selected raises
// "DoubleClick". Both are queued: their handlers find the new selection in place.
//
// The items, the area and the bar are children in the tree and registered in the list's dataset, which
// deletes them; the list only keeps the records.

#include <tarvoui/container.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {
struct EventInfo;
class Image;
class ImageBox;
class ImageButton;
class Label;
class ScrollArea;
class ScrollBarV;
}  // namespace tarvoui

namespace uiplugins {

class ListBox : public tarvoui::Container {
public:
    // The list's parts are kept by it: a script destroys them only with the list.
    static constexpr const char* kHolderWords = "the list box";
    struct Item {
        explicit Item(ListBox* list);
        tarvoui::Kept<tarvoui::ImageBox> image;  // the icon, or null
        tarvoui::Kept<tarvoui::ImageButton> button;
        tarvoui::Kept<tarvoui::Label> label;
    };

    // The stripe and highlight colours, by state.
    static const char* const NormalEven;
    static const char* const NormalOdd;
    static const char* const Hover;
    static const char* const PushedEven;
    static const char* const PushedOdd;
    static const char* const SelectedNormal;
    static const char* const SelectedHover;
    static const char* const SelectedPushed;

    ListBox(const ystr& name, vtypes::Rectangle rect);
    ~ListBox() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect) { return new ListBox(name, rect); }

    ystr getClassName() const override;
    // Draws nothing itself: it shows exactly the items that overlap the visible band.
    void drawContent() override;

    // A new item at index (0 ... item count). The list must be in a dataset; the first insert also
    // needs its font, from which the item height is taken.
    void insertItem(const ystr& text, int index);
    // Removes every item (destroying the scroll area's children through the dataset) and clears the
    // selection; the scroll area and the bar stay.
    void clearItems();
    // Gives the item an icon, replaces it, or removes it for null.
    void setItemImage(int index, tarvoui::Image* image);
    // -1 clears the selection; any other value must be a valid index. No event is raised.
    void setSelectedIndex(int index);
    int getSelectedIndex() const { return selectedIndex; }
    // Throws yktypes::exception for an index outside 0 ... count - 1.
    void checkIndex(int index) const;
    // Lays the items out one under another and gives each its stripe or highlight images.
    void updateItemColours();
    ystr getItemText(int index) const;
    yarray<ystr> getItemTexts() const;
    int getItemCount() const { return static_cast<int>(items.size()); }
    // The handler of every item's "Click".
    void onItemClicked(tarvoui::EventInfo* info);

    float itemHeight = 0.0f;
    int selectedIndex = -1;
    ystr font;  // empty: the text renderer's default font
    yarray<Item> items;
    tarvoui::Kept<tarvoui::ScrollArea> listArea{kHolderWords, this};
    tarvoui::Kept<tarvoui::ScrollBarV> listScrollBar{kHolderWords, this};

private:
    tarvoui::Dataset* requireDataset(const char* action) const;
    void createScrollView(tarvoui::Dataset* dataset);
};

}  // namespace uiplugins
