#pragma once
// The hover-and-press state of anything that behaves like a button. A class derives from Object (or a
// subclass) and from ButtonBase, supplies ButtonBase's abstract operations from its Object part and
// passes itself as the receiver of the button's events.
// A button is hovered while it is the topmost hit-testable object under the cursor, or while the
// dataset's focused object has its focus index; it is pushed by an accepted mouse key or controller
// button pressed while hovered.

#include <tarvoui/eventreceiver.h>
#include <vtypes/vector2.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {

class Dataset;
class Object;

class ButtonBase : public EventForwarder {
public:
    // The carrier passes itself: the button raises its events on it.
    explicit ButtonBase(EventReceiver* carrier) : EventForwarder(carrier) {}
    virtual ~ButtonBase();

    // Supplied by the carrier from its Object part.
    virtual ystr getName() const = 0;
    virtual bool isCursorInside() = 0;
    virtual int getFocusIndex() const = 0;
    virtual Object* getParent() const = 0;
    virtual Dataset* getDataset() const = 0;
    virtual ystr getProperty(const ystr& name) const;
    virtual bool setProperty(const ystr& name, const ystr& value);

    // Refreshes the hover state.
    virtual void update(float timeDelta);
    // The object that counts as hovered: this button when focus navigation is on its focus index,
    // else the topmost object under the cursor.
    virtual Object* findHoverObject();
    virtual bool handleMouseDown(int keyCode);
    virtual bool handleMouseUp(int keyCode);
    virtual void handleMouseCancel(int keyCode);
    virtual bool handleMouseMove();
    virtual bool handleButtonDown(int buttonCode);
    virtual bool handleButtonUp(int buttonCode);
    virtual bool hasHoverObject();

    bool isHovered() const { return hovered; }
    bool isPushed() const { return pushed; }

    // The mouse keys and controller buttons that press a button, for all buttons.
    static void setAllowedKeys(const yarray<int>& keys) { allowedKeys = keys; }
    static void setAllowedButtons(const yarray<int>& buttons) { allowedButtons = buttons; }
    static yarray<int> allowedKeys;
    static yarray<int> allowedButtons;

    bool hovered = false;
    bool pushed = false;

protected:
    // The carrier's Object part.
    Object* buttonObject();
    // hovered = (the Object part is findHoverObject()); "HoverStarted" or "HoverFinished" on a change.
    void refreshHover();
    bool press(bool allowed);
    bool release(bool allowed);
};

}  // namespace tarvoui
