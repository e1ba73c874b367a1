#pragma once
// The developer overlay of the UI root. In debug mode it offers the debug panel with its tabs (F1),
// the Lua console (Tab), the frame-rate counter, the time warp (Space, with Ctrl slow), the status line
// in the window title, the debug keys (F2, F5, F6, F8, Ctrl+C, Q), editing of action-map region centres
// (Ctrl and a click), the debug cursors and the local variable overrides of "cfg/vars.local". With
// debug mode off every operation returns at once and lets input pass.
//
// The UI root owns the one DebugUI as its developer overlay (vorn/ui/DeveloperOverlay.h): start-up
// installs DebugUI::create as the overlay factory, so the UI root creates it in its constructor,
// deletes it in its destructor (before its chapter) and calls it every frame and for every key and
// pointer press and release. The panel's objects belong to the UI chapter.

#include <yktypes/containers.h>
#include <tarvoui/watch.h>
#include <yktypes/ystr.h>

#include <vorn/ui/DebugFont.h>
#include <vorn/ui/DeveloperOverlay.h>

namespace tarvoui {
class ImageBox;
class Object;
struct EventInfo;
}

namespace vorn {

class DebugTab;

// The keys the overlay reads, as the window sends them (Windows virtual-key codes).
namespace debugkeys {
enum Key : int {
    KeyTab = 9,
    KeyShift = 16,
    KeyControl = 17,
    KeyAlt = 18,
    KeySpace = 32,
    KeyUp = 38,
    KeyDown = 40,
    KeyC = 67,
    KeyQ = 81,
    KeyF1 = 112,
    KeyF2 = 113,
    KeyF5 = 116,
    KeyF6 = 117,
    KeyF8 = 119,
    KeyLeftShift = 160,
    KeyRightShift = 161,
    KeyLeftControl = 162,
    KeyRightControl = 163,
    KeyLeftAlt = 164,
    KeyRightAlt = 165,
    // Two further codes counted as Control; no window of this platform sends them.
    KeyControlExtra1 = 1117,
    KeyControlExtra2 = 1118,
};
} // namespace debugkeys

class DebugUI_Console;

class DebugUI : public DeveloperOverlay {
public:
    // Creates the console and the five tabs.
    DebugUI();
    // Removes the console's log listener first, then deletes the tabs and the console.
    ~DebugUI() override;
    // The UI root's overlay factory.
    static DeveloperOverlay* create();
    DebugUI(const DebugUI&) = delete;
    DebugUI& operator=(const DebugUI&) = delete;

    // At the end of the UI's initialisation: installs the console's log listener and applies
    // "cfg/vars.local" when it exists.
    void loadLocalVarsDiff() override;
    // First in every UI update; may change dt for the rest of the frame (the time warp).
    void update(float& dt) override;
    // After the UI's object tree: the frame-rate counter and the time-warp marker.
    void draw() override;
    // Before the game sees a key or a pointer release; false when the overlay used it up.
    bool onKeyDown(int key) override;
    bool onKeyUp(int key) override;
    bool onPointerReleased(int button) override;
    // In debug mode a press goes to the multi-touch debug cursor while it exists; a press of button 2
    // over the visible debug panel goes nowhere.
    bool takesPointerPress(int button) override;
    // The debug cursor the UI shows now ("vorn_debug_cursor", "vorn_debug_multitouch_cursor"), or ""
    // for the game's own.
    ystr getCursorName() override;
    // Makes the named debug cursor in the cursor container the UI made for it; another name makes
    // nothing.
    void createCursor(const ystr& cursorName, tarvoui::Object* parent) override;

    // The panel exists, is visible and not fully transparent.
    bool isPanelVisible();
    // A line under the log category "DebugUI".
    void log(const ystr& message);

    // What the time warp does to a frame's time now: 5 while it runs fast, 0.2 slow, else 1. The
    // engine's video object scales its playback speed by the same factor.
    float getTimeFactor() const override;

    DebugUI_Console* console = nullptr;
    // Dashboard, Scene, Texture, Audio, Video; the Scene tab is the default.
    yarray<DebugTab*> tabs;
    DebugTab* lastTab = nullptr;
    bool shiftDown = false;
    bool altDown = false;
    bool ctrlDown = false;
    bool timeWarp = false;
    tarvoui::Kept<tarvoui::ImageBox> panelRoot{"the engine"};

    // The window title taken at the first status refresh, followed by ": ".
    static ystr& statusPrefix();
    // Seconds to the next status refresh.
    static float& statusTimer();

private:
    void buildPanel();
    void fitPanel();
    void closePanel();
    void selectTab(DebugTab* tab);
    DebugTab* getActiveTab();
    DebugTab* getCurrentTab();
    void onTabButtonClicked(tarvoui::EventInfo* info);
    void printActiveScene();
    void resetActiveScene();
    void copyActionMapColor();
    void refreshStatusLine();
    bool consoleOpen();
    // The console's listener is installed (once debug mode is on).
    bool listenerInstalled = false;
    void installLogListener();
};

// The UI root's developer overlay, or null without a UI root or overlay.
DebugUI* getDebugUI();

} // namespace vorn
