#pragma once
// The developer overlay as the UI root drives it; the debug layer's DebugUI is the one there is.
// Start-up installs the factory that makes it. The UI root makes its overlay in its constructor,
// deletes it in its destructor (before its chapter) and calls it every frame and for every key and
// pointer press and release; without a factory it has none. With debug mode off every operation
// returns at once and lets input pass.

#include <yktypes/ystr.h>

namespace tarvoui {
class BaseObject;
class Object;
}

namespace vorn {

class DeveloperOverlay {
public:
    virtual ~DeveloperOverlay() = default;

    // At the end of the UI's initialisation.
    virtual void loadLocalVarsDiff() = 0;
    // First in every UI update; may change dt for the rest of the frame (the time warp).
    virtual void update(float& dt) = 0;
    // After the UI's object tree.
    virtual void draw() = 0;
    // Before the game sees a key; false when the overlay used it up.
    virtual bool onKeyDown(int key) = 0;
    virtual bool onKeyUp(int key) = 0;
    // In debug mode, before the game sees a pointer press: true when the overlay takes it.
    virtual bool takesPointerPress(int button) = 0;
    // In debug mode, before the game sees a pointer release; false when the overlay used it up.
    virtual bool onPointerReleased(int button) = 0;
    // The debug cursor the UI shows now, or "" for the game's own.
    virtual ystr getCursorName() = 0;
    // Makes the named debug cursor in the cursor container the UI made for it.
    virtual void createCursor(const ystr& cursorName, tarvoui::Object* parent) = 0;
    // What the time warp does to a frame's time now.
    virtual float getTimeFactor() const = 0;
};

// Makes the UI root's overlay.
using DeveloperOverlayFactory = DeveloperOverlay* (*)();
// Set by start-up before the UI root is made; null: no overlay.
void setDeveloperOverlayFactory(DeveloperOverlayFactory factory);
DeveloperOverlayFactory getDeveloperOverlayFactory();

} // namespace vorn
