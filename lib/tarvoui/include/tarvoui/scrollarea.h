#pragma once
// The moving content of a scrolling view: the child of a Container that clips it, and the parent of the
// content. Scrolling moves the area itself: the scroll offset is its negated position, kept between 0
// and the amount by which the area is larger than its container. The area can be dragged with the
// pointer (after a threshold, with an optional speed cap) and coasts after the release with a constant
// deceleration; the wheel over the container scrolls it through the container's scroll bars.
//
// The area is also a button: pushed while the pointer holds it, hovered while the pointer is over it.

#include <tarvoui/buttonbase.h>
#include <tarvoui/object.h>

namespace tarvoui {

class Container;

class ScrollArea : public Object, public ButtonBase {
public:
    using EventReceiver::triggerEvent;

    ScrollArea(const ystr& name, vtypes::Rectangle rect);
    ~ScrollArea() override;
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ScrollArea(name, rect); }

    void notifyEvent(const ystr& type, EventInfo* args) override;
    ystr getClassName() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;
    bool onMouseDown(int keyCode) override;
    bool onMouseUp(int keyCode) override;
    void handleMouseCancel(int keyCode) override;
    bool handleMouseMove() override;
    bool handleMouseScroll(float x, float y) override;
    bool handleButtonDown(int buttonCode) override;
    bool handleButtonUp(int buttonCode) override;

    static const PropertyDescriptions& propertyDescriptions();

    // (-x, -y) of the area's rectangle.
    vtypes::Vector2 getScrollOffset() const;
    // Position = -offset, each axis kept between min(container size - area size, 0) and 0.
    void setScrollOffset(vtypes::Vector2 offset);
    // The offset rounded half up to whole units, then clamped.
    void snapScrollOffset();
    // False while pushed; else true while an inertial speed is running.
    bool isScrolling() const;
    // The running motion starts again from the current offset, then the container's scroll bars fit
    // its speeds to their grid.
    void adjustDragSpeed();
    bool isDragging() const { return dragging; }
    // The container this area is linked into, or null.
    Container* getContainer() const;

    // ButtonBase's view of the Object part.
    ystr getName() const override { return name; }
    bool isCursorInside() override { return Object::isCursorInside(); }
    int getFocusIndex() const override { return Object::getFocusIndex(); }
    Object* getParent() const override { return parent; }
    Dataset* getDataset() const override { return Object::getDataset(); }
    // While the area itself offers a press, it counts as hovered over its own plain children.
    Object* findHoverObject() override;

    bool allowDrag = false;
    float inertia = 2000.0f;        // units per second squared
    float dragThreshold = 16.0f;    // units
    float dragMaxSpeed = 0.0f;      // units per second; 0: no cap
    bool swapScrollWheels = false;
    bool dragging = false;
    vtypes::Vector2 pressPoint;      // cursor coordinates
    vtypes::Vector2 lastCursor;      // cursor coordinates
    vtypes::Vector2 dragStartOffset;
    vtypes::Vector2 scrollStart;     // where the running inertial motion of each axis started
    vtypes::Vector2 inertiaSpeed;    // units per second, in cursor terms: +x moves the content right
    vtypes::Vector2 inertiaTimer;    // seconds the motion of each axis has run
    bool inOwnMouseDown = false;

private:
    // The object part may take input at all (visible, opaque, enabled along its chain, hit-testable).
    bool takesPointer() const;
    // The size the area is clamped against: the parent's, or none without a parent.
    vtypes::Vector2 clampedPosition(vtypes::Vector2 position) const;

    int pressKeyCode = 1;
};

}  // namespace tarvoui
