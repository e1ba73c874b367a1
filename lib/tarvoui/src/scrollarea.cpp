/*
 * Scrolls an object inside its parent by moving its rect, whose negated position is the scroll
 * offset. The area and its Container find each other through the attach and detach events, and the
 * wheel is passed to the container's scroll bars. A press only arms the area: update turns it into
 * a drag once the cursor has moved far enough, and after the release it lets the area coast with
 * the last drag speed. Every change of offset goes through setScrollOffset, which keeps it within
 * the parent. The coast is computed from a start offset and a timer, so adjustDragSpeed has to
 * restart both when a drag moves the area.
 */
#include "tarvoui/scrollarea.h"

#include <algorithm>
#include <cmath>

#include "tarvoui/container.h"
#include "tarvoui/event.h"
#include "tarvoui/scrollbar.h"
#include "tarvoui/tarvoui.h"

namespace tarvoui {

namespace pt = propertytext;

namespace {

// Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2. snapScrollOffset and the
// edge test in update must use the same rounding, or a coast would be taken for blocked.
float roundHalfUp(float v) { return std::floor(v + 0.5f); }

float signOf(float v) { return v >= 0 ? 1.0f : -1.0f; }

float& component(vtypes::Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float component(const vtypes::Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

ScrollArea::ScrollArea(const ystr& name, vtypes::Rectangle rect) : Object(name, rect), ButtonBase(this) {
    clip = true;
    debugColor = tarvo::Color(255, 255, 0, 32);
}

ScrollArea::~ScrollArea() {
    // The container's pointer would otherwise outlive the area. getContainer gives null when the
    // container already uses another area, so that link stays intact.
    if (Container* container = getContainer())
        container->scrollArea = nullptr;
}

ystr ScrollArea::getClassName() const { return "ScrollArea"; }

// A parent counts only if it is a Container that also points back at this area. An area that has
// been replaced by a later one gets null and no longer reaches the scroll bars.
Container* ScrollArea::getContainer() const {
    Container* container = dynamic_cast<Container*>(parent);
    return container && container->scrollArea == this ? container : nullptr;
}

void ScrollArea::notifyEvent(const ystr& type, EventInfo* args) {
    if (type == Event::AttachedToObject) {
        // The last area attached takes over the container.
        if (Container* container = dynamic_cast<Container*>(parent))
            container->scrollArea = this;
    } else if (type == Event::DetachedFromObject) {
        // This relies on parent still naming the old container when the event arrives. The link is
        // cleared only if it is this area's own.
        if (Container* container = dynamic_cast<Container*>(parent))
            if (container->scrollArea == this)
                container->scrollArea = nullptr;
    } else if (type == Event::Resized) {
        // Setting the same offset again applies the limits for the new size. In a frame of 100, an
        // area shrinking from 300 to 200 can scroll by 100 at most, so an offset of 150 becomes
        // 100.
        setScrollOffset(getScrollOffset());
    }
    Object::notifyEvent(type, args);
}

// ---------------------------------------------------------------------------------------- properties

const PropertyDescriptions& ScrollArea::propertyDescriptions() {
    using T = PropertyDescription;
    static const PropertyDescriptions list = chainPropertyDescriptions(
        Object::propertyDescriptions(), {{"allow_drag", T::Bool},
                                         {"inertia", T::Float},
                                         {"drag_threshold", T::Float},
                                         {"drag_max_speed", T::Float},
                                         {"swap_scroll_wheels", T::Bool}});
    return list;
}

PropertyDescriptions ScrollArea::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr ScrollArea::getProperty(const ystr& key) const {
    if (key == "allow_drag") return pt::fromBool(allowDrag);
    if (key == "inertia") return pt::fromFloat(inertia);
    if (key == "drag_threshold") return pt::fromFloat(dragThreshold);
    if (key == "drag_max_speed") return pt::fromFloat(dragMaxSpeed);
    if (key == "swap_scroll_wheels") return pt::fromBool(swapScrollWheels);
    // An empty answer from ButtonBase is taken as an unknown key, and Object is asked next.
    const ystr fromButton = ButtonBase::getProperty(key);
    return fromButton.empty() ? Object::getProperty(key) : fromButton;
}

bool ScrollArea::setProperty(const ystr& key, const ystr& value) {
    if (key == "allow_drag") allowDrag = pt::toBool(value);
    else if (key == "inertia") inertia = pt::toFloat(value);
    else if (key == "drag_threshold") dragThreshold = pt::toFloat(value);
    else if (key == "drag_max_speed") dragMaxSpeed = pt::toFloat(value);
    else if (key == "swap_scroll_wheels") swapScrollWheels = pt::toBool(value);
    else return Object::setProperty(key, value);
    return true;
}

// ------------------------------------------------------------------------------------------- offset

vtypes::Vector2 ScrollArea::getScrollOffset() const { return vtypes::Vector2(-rect.x, -rect.y); }

vtypes::Vector2 ScrollArea::clampedPosition(vtypes::Vector2 position) const {
    // Without a parent there is nothing to scroll within.
    const vtypes::Vector2 frame = parent ? parent->getSize() : getSize();
    // The limit at 0 covers an area smaller than its frame: it stays at 0, and the lower bound
    // given to clamp never exceeds the upper one.
    const vtypes::Vector2 lowest(std::min(frame.x - rect.w, 0.0f), std::min(frame.y - rect.h, 0.0f));
    return vtypes::Vector2(std::clamp(position.x, lowest.x, 0.0f), std::clamp(position.y, lowest.y, 0.0f));
}

void ScrollArea::setScrollOffset(vtypes::Vector2 offset) {
    const vtypes::Vector2 position = clampedPosition(vtypes::Vector2(-offset.x, -offset.y));
    rect.x = position.x;
    rect.y = position.y;
}

void ScrollArea::snapScrollOffset() {
    const vtypes::Vector2 offset = getScrollOffset();
    // The rounded offset is limited again, so at an edge that is not a whole number the area rests
    // on the edge: with a limit of 99.6, the offset rounds to 100 and comes back to 99.6.
    setScrollOffset(vtypes::Vector2(roundHalfUp(offset.x), roundHalfUp(offset.y)));
}

// True only while coasting. During a drag there is a speed too, but the area is still held.
bool ScrollArea::isScrolling() const { return !pushed && (inertiaSpeed.x != 0 || inertiaSpeed.y != 0); }

// Makes the current offset the new start of the coasting curve and sets its timer to zero, leaving
// the speed as it is. Without this, the next coasting frame would be computed from an old start
// and jump back. The scroll bars are told to do the same.
void ScrollArea::adjustDragSpeed() {
    scrollStart = getScrollOffset();
    inertiaTimer = vtypes::Vector2(0, 0);
    if (Container* container = getContainer()) {
        if (container->scrollBarH)
            container->scrollBarH->adjustDragSpeed();
        if (container->scrollBarV)
            container->scrollBarV->adjustDragSpeed();
    }
}

// -------------------------------------------------------------------------------------------- input

bool ScrollArea::takesPointer() const { return canTakeInput() && hitTest != HIT_TEST_DISABLED_RECURSIVE; }

bool ScrollArea::onMouseDown(int keyCode) {
    if (allowDrag && takesPointer()) {
        // While this is set, findHoverObject answers with the area itself for its own content, so
        // that ButtonBase can take a press that lands on a child. It is cleared before the
        // children are offered the press, so they are found as usual.
        inOwnMouseDown = true;
        const bool took = ButtonBase::handleMouseDown(keyCode);
        inOwnMouseDown = false;
        if (took) {
            pressPoint = getCursorPosition();
            // Kept for update, which cancels the press on the children with the same code when a
            // drag begins.
            pressKeyCode = keyCode;
        }
    }
    // The children are offered the press as well.
    return Object::onMouseDown(keyCode);
}

bool ScrollArea::onMouseUp(int keyCode) {
    if (allowDrag && takesPointer()) {
        // The drag ends before ButtonBase handles the release, and the coast starts from the
        // offset reached now. If ButtonBase takes the release, the children are not offered it.
        dragging = false;
        adjustDragSpeed();
        if (ButtonBase::handleMouseUp(keyCode))
            return true;
    }
    return Object::onMouseUp(keyCode);
}

Object* ScrollArea::findHoverObject() {
    // During a drag the area stands in for its children, so none of them is hovered as it passes
    // under the cursor.
    if (dragging)
        return isCursorInside() ? this : nullptr;
    Object* hover = ButtonBase::findHoverObject();
    if (!inOwnMouseDown || !hover || hover == this || !hover->isDescendantOf(this) ||
        dynamic_cast<ScrollArea*>(hover))
        return hover;
    // Walks up from the object found. Reaching this area first means that the object belongs to it
    // and the press is its own.
    for (Object* o = hover->getParent(); o; o = o->getParent()) {
        if (o == this)
            return isCursorInside() ? this : nullptr;
        // A nested area keeps its own content.
        if (ScrollArea* nested = dynamic_cast<ScrollArea*>(o))
            if (nested->getChildUnderCursor() == hover)
                return hover;
    }
    return hover;
}

void ScrollArea::handleMouseCancel(int keyCode) {
    // A cancelled press also ends a drag: nothing holds the area any more.
    dragging = false;
    ButtonBase::handleMouseCancel(keyCode);
}

bool ScrollArea::handleMouseMove() {
    // Only the hover state is refreshed here. The drag itself is carried out in update.
    if (allowDrag)
        refreshHover();
    return false;
}

bool ScrollArea::handleMouseScroll(float x, float y) {
    Container* container = getContainer();
    // The test uses the container, which is the visible frame, and not the area, which may be
    // larger or smaller than it.
    if (!container || !container->isCursorInside())
        return false;
    if (swapScrollWheels)
        std::swap(x, y);
    // Both bars get both wheel values, and calcScrollMove decides how far each one moves.
    if (ScrollBar* bar = container->scrollBarV)
        bar->addScrollValue(bar->calcScrollMove(x, y));
    if (ScrollBar* bar = container->scrollBarH)
        bar->addScrollValue(bar->calcScrollMove(x, y));
    // The wheel counts as used when there is a bar, whether or not it could still move.
    return container->scrollBarV || container->scrollBarH;
}

bool ScrollArea::handleButtonDown(int buttonCode) { return ButtonBase::handleButtonDown(buttonCode); }

bool ScrollArea::handleButtonUp(int buttonCode) { return ButtonBase::handleButtonUp(buttonCode); }

// ------------------------------------------------------------------------------------------- update

void ScrollArea::update(float timeDelta) {
    Object::update(timeDelta);
    if (allowDrag && parent) {
        ButtonBase::update(timeDelta);
        const vtypes::Vector2 cursor = getCursorPosition();
        if (pushed && !dragging) {
            const bool moving = inertiaSpeed.x != 0 || inertiaSpeed.y != 0;
            // An area that is still coasting is caught at once, without the threshold. Otherwise
            // each axis is tested alone: with a threshold of 5, a move of 4 on both axes is still
            // a press.
            if (moving || std::fabs(cursor.x - pressPoint.x) >= dragThreshold ||
                std::fabs(cursor.y - pressPoint.y) >= dragThreshold) {
                dragging = true;
                dragStartOffset = getScrollOffset();
                lastCursor = cursor;
                // A child button pressed under the pointer must not click now.
                const yarray<Object*> children = childObjects;
                // The loop runs over a copy, because a handler called by the cancel may change the
                // list of children.
                for (Object* child : children)
                    child->onMouseCancel(pressKeyCode);
            } else {
                // A press that has not become a drag holds the area still on whole units.
                inertiaSpeed = vtypes::Vector2(0, 0);
                snapScrollOffset();
            }
        }
        if (dragging) {
            const vtypes::Vector2 scale = getDerivedScale(nullptr);
            vtypes::Vector2 offset = dragStartOffset;
            // The offset is computed from the press point each time and not added up, so moving
            // past an edge and back brings the same content under the cursor again. With a start
            // offset of 50, a press at 200, the cursor at 170 and a scale of 2, it becomes 65. An
            // axis with scale 0 keeps its start offset, since it cannot be divided by.
            if (scale.x != 0)
                offset.x += (pressPoint.x - cursor.x) / scale.x;
            if (scale.y != 0)
                offset.y += (pressPoint.y - cursor.y) / scale.y;
            setScrollOffset(offset);
            // No time passed (an unfocused window, a zero-time update): the speed keeps its last value
            // instead of becoming infinite or NaN.
            if (timeDelta > 0) {
                // Each frame replaces the speed, so the last one before the release decides the
                // coast. If the cursor rested during that frame, the speed is 0 and the area stops
                // where it is.
                inertiaSpeed = (cursor - lastCursor) / timeDelta;
                const float length = std::sqrt(inertiaSpeed.x * inertiaSpeed.x + inertiaSpeed.y * inertiaSpeed.y);
                // Both axes are scaled by the same factor, which keeps the direction: (300, 400)
                // with a limit of 250 becomes (150, 200). A limit of 0 or less means none.
                if (dragMaxSpeed > 0 && length > dragMaxSpeed)
                    inertiaSpeed = inertiaSpeed * (dragMaxSpeed / length);
            }
            lastCursor = cursor;
            adjustDragSpeed();
        }
    }
    // No time passed: a coasting motion neither moves nor stops.
    if (timeDelta <= 0 && !dragging && !pushed)
        return;
    // An inertia of 0 or less means no coasting, and it also keeps the division for the stop time
    // below from seeing zero.
    if (dragging || inertia <= 0 || pushed || (inertiaSpeed.x == 0 && inertiaSpeed.y == 0)) {
        inertiaTimer = vtypes::Vector2(0, 0);
        return;
    }

    // Coasting: constant deceleration until the stop time or an edge. The offset is shown in whole units,
    // rounded from where the curve is; a frame too short to move a whole unit leaves the motion running,
    // so that it ends where its speed takes it at any frame rate.
    inertiaTimer += vtypes::Vector2(timeDelta, timeDelta);
    vtypes::Vector2 travel;
    for (int axis = 0; axis < 2; ++axis) {
        float& v = component(inertiaSpeed, axis);
        if (v == 0)
            continue;
        float& t = component(inertiaTimer, axis);
        // The speed keeps its release value during the whole coast and only the timer advances. At
        // speed 100 and inertia 50 the stop comes after 2 units of time: at 1 the travel is 75,
        // and at 2 it is 100. Each axis has its own stop time.
        const float stopTime = std::fabs(v) / inertia;
        if (t < stopTime) {
            component(travel, axis) = v * t - signOf(v) * inertia * t * t / 2;
        } else {
            // The full distance of the curve is moved into the start, and the travel of this axis
            // stays 0. The area so ends at the exact stopping point, however far past the stop
            // time the frame reached.
            component(scrollStart, axis) -= signOf(v) * inertia * stopTime * stopTime / 2;
            v = 0;
            t = 0;
        }
    }
    const vtypes::Vector2 target = scrollStart - travel;
    setScrollOffset(target);
    snapScrollOffset();
    const vtypes::Vector2 after = getScrollOffset();
    // An offset that differs from the rounded target was held back by the limits, so that axis has
    // met an edge. The other axis may go on.
    for (int axis = 0; axis < 2; ++axis) {
        // Stopped, or held at an edge.
        if (component(inertiaSpeed, axis) != 0 && component(after, axis) == roundHalfUp(component(target, axis)))
            continue;
        // A finished axis starts from the offset now shown, because later frames still compute
        // both axes from scrollStart while the other one coasts.
        component(scrollStart, axis) = component(after, axis);
        component(inertiaSpeed, axis) = 0;
        component(inertiaTimer, axis) = 0;
    }
}

// ------------------------------------------------------------------------------------ event forms

}  // namespace tarvoui
