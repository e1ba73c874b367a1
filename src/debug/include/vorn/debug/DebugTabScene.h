#pragma once
// The developer panel's Scene tab: the state variables and inventory items the active scene's script
// uses (or all of them), buttons that change the selected one and reset the scene, a pane describing
// the selection, statistics of the scene, and save slots that keep the whole variable state with the
// scene's name in files of the working folder.
//
// Scene scripts name their variables and items (the script functions debug.registerItem and
// debug.registerVar, the inventory namespace, hidden objects); the UI root empties the registered lists
// whenever a scene resets or changes, and the scene's script, which runs again then, names them anew.

#include <vorn/core/SceneListener.h>
#include <vorn/debug/DebugTab.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <string>

namespace tarvoui {
class Label;
class Object;
class TextImageButton;
struct EventInfo;
}
namespace uiplugins {
class ListBox;
}

namespace vorn {

class DebugTab_Scene : public DebugTab, public SceneListener {
public:
    // Makes the new tab the one the registrations reach; the destructor lets go of it again.
    DebugTab_Scene();
    ~DebugTab_Scene() override;

    // The tab of the running debug UI; null while there is none.
    static DebugTab_Scene*& instance();

    // The button "debugui_btn_Scene".
    // The lists, the edit buttons, the information pane, the statistics and the slot rows, laid out
    // for a width of at least 800 units (a narrower panel scrolls them sideways); then a refresh.
    tarvoui::Object* createContent(tarvoui::Object* parent) override;
    // Refreshes once a second while the content exists.
    void update(float dt) override;

    // Brings the lists, the statistics and the information pane up to date. Only while the content
    // exists.
    void refresh();
    // The name of the selected row of a list, "" without one.
    ystr getSelectedVarName();
    ystr getSelectedItemName();

    // The edit buttons: "+" and "-" step a numeric variable or add and remove one of an item, "T"
    // toggles a numeric variable between "0" and "1" or an item between held and not held, "/" puts
    // the variable back to its default. Each change resets the active scene; each ends in a refresh.
    void onIncrement(tarvoui::EventInfo* info);
    void onDecrement(tarvoui::EventInfo* info);
    void onToggle(tarvoui::EventInfo* info);
    void onReset(tarvoui::EventInfo* info);
    // The list captions switch between the registered names and all of them.
    void onVarsLabelClick(tarvoui::EventInfo* info);
    void onItemsLabelClick(tarvoui::EventInfo* info);
    // A selection in one list clears the other's.
    void onVarSelected(tarvoui::EventInfo* info);
    void onItemSelected(tarvoui::EventInfo* info);

    // Append the name once, and only while the active scene runs its own script and the tab is not
    // rebuilding its lists; otherwise nothing happens.
    void registerItem(const ystr& name);
    void registerVar(const ystr& name);
    // Empties both registered lists (a scene resets or changes).
    void forgetRegistered();

    // What the tab hears of the game, while it is the running tab: an item name the game refers to is
    // registered; in debug mode a scene reset or change empties the registered lists when it begins,
    // and refreshes the tab when it has ended while the panel shows the tab.
    void onItemNamed(const ystr& name) override;
    void onSceneLeaving() override;
    void onSceneEntered() override;

    // ---- save slots ----

    // "Click" of a slot's "Save" button: writes the variables' diff for the active scene into the
    // slot's file, then removes the slot's other files.
    void saveSlot(tarvoui::EventInfo* info);
    // "Click" of a slot's "Load" button with the primary button: a slot file whose CRC is good resets
    // the variables and the inventory, is applied, and the stored scene is switched to.
    void loadSlot(tarvoui::EventInfo* info);
    // Every slot label that has a file shows the file's scene and age.
    void updateSlotLabels();
    // The base path of the read-only resources, or ".".
    static ystr getSlotFolder();

    // A slot file: "_slot" + two digits + "_" + "<chapter>.<scene>" + ".vars".
    struct SlotFile {
        ystr entry;    // the name in the slot folder
        ystr number;   // the two digits
        ystr fullName; // "<chapter>.<scene>"
    };
    // The file name of a slot for a scene's full name; "" when the number is not two digits or the
    // full name is not "<chapter>.<scene>" or holds "/", "\" or NUL.
    static ystr slotFileName(const ystr& number, const ystr& fullName);
    // True when the entry's whole name is a slot file name; fills file.
    static bool parseSlotFileName(const ystr& entry, SlotFile& file);
    // The slot files of the slot folder in folder order; with a number, only that slot's.
    static yarray<SlotFile> listSlotFiles(const ystr& number = ystr());

    // ---- statistics ----

    struct Statistics {
        int objects = 0;
        int videoClips = 0;
        int activeVideoClips = 0;
        int textures = 0;
        double textureBytes = 0.0;
    };
    // The active scene's object tree; all zero without an active scene or root.
    static Statistics collectStatistics();
    // The statistics label's text.
    static ystr formatStatistics(const Statistics& statistics);

    float refreshTimer = 0.0f;
    // The most slot rows the tab makes.
    int maxSlots = 25;
    // True while the tab rebuilds its lists.
    bool refreshing = false;
    bool showAllVars = false;
    bool showAllItems = false;
    // Kept while the content exists.
    tarvoui::Kept<uiplugins::ListBox> varsList{keeperWords()};
    tarvoui::Kept<uiplugins::ListBox> itemsList{keeperWords()};
    tarvoui::Kept<tarvoui::Label> statsLabel{keeperWords()};
    // The names registered since the last scene reset or change, each once.
    yarray<ystr> registeredItems;
    yarray<ystr> registeredVars;
    // The name of each row of the lists.
    yarray<ystr> shownItems;
    yarray<ystr> shownVars;

private:
    // The slot number of a slot button's click: the text after the last "_" of its name.
    static ystr slotNumberOf(tarvoui::EventInfo* info);
    void logSlot(const ystr& message);
    // A button in the panel's style under the parent, its "Click" bound to the handler.
    tarvoui::TextImageButton* makeButton(const ystr& objectName, tarvoui::Object* parent, float x, float y, float w,
                                         float h, const ystr& text, void (DebugTab_Scene::*handler)(tarvoui::EventInfo*));
    // The slot rows from the top of the right column down to the statistics.
    void createSlotRows(tarvoui::Object* parent, float width);
    // The rows' texts and names of the two lists; refresh's steps.
    void refreshVars(const ystr& selected, yarray<ystr>& texts, yarray<ystr>& names, int& selectedRow);
    void refreshItems(const ystr& selected, yarray<ystr>& texts, yarray<ystr>& names, int& selectedRow);
    void refreshStatistics();
    void refreshInformation();
    // Resets the active scene, when there is one.
    void resetScene();
};

} // namespace vorn
