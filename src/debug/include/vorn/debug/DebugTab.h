#pragma once
// The common part of the developer panel's tabs. The debug UI owns the tabs, asks each for its button
// when the panel opens, activates and deactivates them and updates them every frame; a tab keeps its
// name, its button and the root of its content. Whether a tab is active is read from its button: its
// text is FFCC00 while active and white otherwise, so a tab without a button is never active.
//
// The buttons and the content belong to the UI chapter's dataset, which deletes them; the tab keeps
// them (tarvoui::Kept, in its own words "the debug panel's <name> tab"), so a script cannot destroy
// them while the tab holds them, and one the engine destroys reads as null.

#include <tarvoui/watch.h>
#include <vtypes/vector2.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class Container;
class Object;
class TextImageButton;
struct EventInfo;
}
namespace uiplugins {
class ListBox;
}

namespace vorn {

class DebugTab {
public:
    virtual ~DebugTab();
    DebugTab(const DebugTab&) = delete;
    DebugTab& operator=(const DebugTab&) = delete;

    // The click handler createButtonObject binds; the panel rebinds the buttons' clicks to its own.
    virtual void onButtonClick(tarvoui::EventInfo* info);
    // Makes the tab's button (through createButtonObject, named after the tab) at (x, y) with the given
    // height under the parent and keeps it in `button`.
    virtual tarvoui::TextImageButton* createButton(float x, float y, float height, tarvoui::Object* parent);
    // Marks the button active and builds the content under the panel's root.
    virtual void activate();
    // Marks the button inactive and destroys the content.
    virtual void deactivate();
    // The button shows the active text colour.
    virtual bool isActive();
    // The tab's content under the parent; its root is returned.
    virtual tarvoui::Object* createContent(tarvoui::Object* parent) = 0;
    // Every frame for the tab shown while the panel is visible.
    virtual void update(float dt) = 0;
    // Every frame for the tabs not shown.
    virtual void updateInBackground(float dt);
    // The panel that owned the button is going away.
    virtual void forgetButton();

    // A tab button in the panel's style: "debugui_btn_" + name, (x, y, 3 x height, height), registered
    // in the parent's dataset and attached to it, its text the name.
    tarvoui::TextImageButton* createButtonObject(const ystr& buttonName, tarvoui::Object* parent, float x, float y,
                                                 float height);

    // The scale at which the panel and the console are drawn inside the UI root, so that one panel
    // unit is 9/768 of an inch on the display whatever the game's resolution.
    static vtypes::Vector2 getPanelScale();
    // Brings the list box's rows to the texts, changing as little as possible: with as many rows as
    // texts only the first row that differs is changed; otherwise the rows are rebuilt and the scroll
    // offset kept where it still fits. True when anything changed.
    static bool fillListBox(uiplugins::ListBox* listBox, const yarray<ystr>& texts);

    // The button style, shared by the Scene tab's own buttons.
    static const char* const ButtonNormalImage;
    static const char* const ButtonHoverImage;
    static const char* const ButtonPushedImage;
    static const char* const ButtonFont;

    ystr name;
    tarvoui::Kept<tarvoui::Object> contentRoot;
    tarvoui::Kept<tarvoui::TextImageButton> button;

protected:
    // A tab of that name; its parts are kept in the tab's words.
    explicit DebugTab(const ystr& tabName);
    // "the debug panel's " + name + " tab": the holder named when a script tries to destroy a part.
    ystr keeperWords() const;
    // Applies the button style (images, font, centred text) to a text button in a dataset.
    static void styleButton(tarvoui::TextImageButton* target);
    // An empty content root filling the panel below the tab buttons, registered in the parent's
    // dataset and attached to it; null without a parent.
    static tarvoui::Container* createContentContainer(const ystr& objectName, tarvoui::Object* parent);
};

} // namespace vorn
