/*
 * Turns key, button and cursor input into hover events and clicks. The handlers go through
 * refreshHover, which asks findHoverObject who is hovered now, and press and release combine that
 * with the pushed flag. Mouse keys and buttons differ only in the list of codes they are checked
 * against.
 */
#include "tarvoui/buttonbase.h"

#include "tarvoui/dataset.h"
#include "tarvoui/event.h"
#include "tarvoui/object.h"

namespace tarvoui {

yarray<int> ButtonBase::allowedKeys{1};
yarray<int> ButtonBase::allowedButtons{11};

ButtonBase::~ButtonBase() = default;

ystr ButtonBase::getProperty(const ystr&) const { return ystr(); }

bool ButtonBase::setProperty(const ystr&, const ystr&) { return false; }

Object* ButtonBase::buttonObject() { return dynamic_cast<Object*>(this); }

Object* ButtonBase::findHoverObject() {
    Object* self = buttonObject();
    if (Dataset* dataset = getDataset()) {
        const int index = getFocusIndex();
        if (index >= 0) {
            const Object* focused = dataset->getFocusedObject();
            // The focused object counts only while it is enabled, visible and not fully
            // transparent. Otherwise -1 is used, which can't match because index is at least 0
            // here.
            const int focusedIndex = focused && focused->isEnabled() && focused->isVisible() && focused->color.a > 0
                                         ? focused->getFocusIndex()
                                         : -1;
            if (focusedIndex == index)
                return self;
        }
        if (Object* root = dataset->getRoot())
            return root->getChildUnderCursor();
    }
    Object* top = getParent();
    if (!top)
        return isCursorInside() ? self : nullptr;
    while (top->getParent())
        top = top->getParent();
    return top->getChildUnderCursor();
}

bool ButtonBase::hasHoverObject() { return findHoverObject() != nullptr; }

void ButtonBase::refreshHover() {
    const bool now = buttonObject() == findHoverObject();
    if (now == hovered)
        return;
    // Stored before the event is sent, so a handler that gets back here finds no change and sends
    // no second event.
    hovered = now;
    triggerEvent(now ? Event::HoverStarted : Event::HoverFinished, static_cast<void*>(nullptr));
}

void ButtonBase::update(float) { refreshHover(); }

bool ButtonBase::press(bool allowed) {
    if (!allowed)
        return false;
    // The cursor or the focus may have moved since the last update, so hover is worked out anew.
    refreshHover();
    if (!hovered)
        return false;
    pushed = true;
    return true;
}

bool ButtonBase::release(bool allowed) {
    if (!allowed)
        return false;
    refreshHover();
    // A click needs the press and the release both on the button. pushed is cleared even after a
    // release elsewhere, but a code that isn't allowed leaves it set.
    const bool clicked = pushed && hovered;
    pushed = false;
    return clicked;
}

bool ButtonBase::handleMouseDown(int keyCode) { return press(allowedKeys.contains(keyCode)); }
bool ButtonBase::handleMouseUp(int keyCode) { return release(allowedKeys.contains(keyCode)); }
bool ButtonBase::handleButtonDown(int buttonCode) { return press(allowedButtons.contains(buttonCode)); }
bool ButtonBase::handleButtonUp(int buttonCode) { return release(allowedButtons.contains(buttonCode)); }

void ButtonBase::handleMouseCancel(int) {
    pushed = false;
    refreshHover();
}

bool ButtonBase::handleMouseMove() {
    refreshHover();
    return false;
}

}  // namespace tarvoui
