/*
 * Moves a container's scroll area from clicks and drags on a bar's buttons, and keeps the slider
 * in step with the area. Background and step clicks reach addScrollValue, which jumps at once or
 * gives the area a speed that inertia brings to rest; a slider drag sets the offset through
 * moveScrollBar. Buttons come from the skin or are attached as custom ones, and a custom button
 * hides the skinned one of its role. The maths runs along one axis, 0 for x and 1 for y, so both
 * orientations share it. Offsets are negated area positions, while speeds keep the area's own
 * sign.
 */
#include "tarvoui/scrollbar.h"

#include <tarvo/rendersystem.h>
#include <tarvo/valuetext.h>
#include <yktypes/log.h>

#include <algorithm>
#include <cmath>

#include "tarvoui/container.h"
#include "tarvoui/dataset.h"
#include "tarvoui/event.h"
#include "tarvoui/image.h"
#include "tarvoui/scrollarea.h"
#include "tarvoui/tarvoui.h"

namespace tarvoui {

namespace pt = propertytext;

namespace {

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
float roundHalfUp(float v) { return std::floor(v + 0.5f); }

// +1 for 0 and above, -1 below.
float signOf(float v) { return v >= 0 ? 1.0f : -1.0f; }

// Like signOf, but 0 for 0.
float signOrZero(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// Axis 0 picks the horizontal member and 1 the vertical one, so 1 - axis is the cross direction.
float& at(vtypes::Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float at(const vtypes::Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float& posOf(vtypes::Rectangle& r, int axis) { return axis == 0 ? r.x : r.y; }
float& sizeOf(vtypes::Rectangle& r, int axis) { return axis == 0 ? r.w : r.h; }

// The object's size along the axis; the change reaches its anchored children and "Resized" follows.
void resizeAlong(Object* object, int axis, float size) {
    // Returning early on an equal size lets updateBar call this on every update without raising
    // Resized each time.
    if (sizeOf(object->rect, axis) == size)
        return;
    if (axis == 0)
        object->setWidth(size);
    else
        object->setHeight(size);
}

void setAnchors(Object* object, bool left, bool right, bool top, bool bottom) {
    object->anchorLeft = left;
    object->anchorRight = right;
    object->anchorTop = top;
    object->anchorBottom = bottom;
}

// Indexed by role in applySkin, so the order must match ScrollBarButton::Role.
const char* const kSkinnedPrefixes[4] = {"tarvoui::ScrollButtonBackground", "tarvoui::ScrollButtonSlider",
                                         "tarvoui::ScrollButtonForward", "tarvoui::ScrollButtonBackward"};

ScrollBarButton* makeButton(ScrollBarButton::Role role, const ystr& name) {
    // The negative size is provisional: applySkin fits the button to its image once that is set.
    const vtypes::Rectangle unsized(0, 0, -1, -1);
    switch (role) {
    case ScrollBarButton::Background: return new ScrollBarButtonBackground(name, unsized);
    case ScrollBarButton::Slider: return new ScrollBarButtonSlider(name, unsized);
    case ScrollBarButton::Forward: return new ScrollBarButtonForward(name, unsized);
    // Backward leaves the switch for the final return, so the function ends in a return whatever
    // the role.
    case ScrollBarButton::Backward: break;
    }
    return new ScrollBarButtonBackward(name, unsized);
}

}  // namespace

// =========================================================================================== buttons

ScrollBarButton::ScrollBarButton(const ystr& name, vtypes::Rectangle rect, Role role)
    : ImageButton(name, rect), role(role) {
    using Action = MemberCallbackEvent<ScrollBarButton>;
    // The slider needs two handlers: MouseDown notes where it was grabbed, and Click settles the
    // area on the grid after the drag.
    switch (role) {
    case Background: registerEvent(Event::Click, new Action(this, &ScrollBarButton::onBackgroundClick)); break;
    case Slider:
        registerEvent(Event::MouseDown, new Action(this, &ScrollBarButton::onSliderMouseDown));
        registerEvent(Event::Click, new Action(this, &ScrollBarButton::onSliderClick));
        break;
    case Forward:
    case Backward: registerEvent(Event::Click, new Action(this, &ScrollBarButton::onStepClick)); break;
    }
}

ScrollBarButton::~ScrollBarButton() {
    // The bar holds plain pointers to its buttons, so a button that dies first must clear them.
    // The link is already null when dropSkin or the bar's destructor has cut it.
    if (bar)
        bar->forget(this);
}

// Keeps the bar's custom slots in step with attaching and detaching. The detach branch relies on
// parent still naming the bar while the event is delivered.
void ScrollBarButton::notifyEvent(const ystr& type, EventInfo* args) {
    if (type == Event::AttachedToObject) {
        if (ScrollBar* owner = dynamic_cast<ScrollBar*>(parent)) {
            // applySkin enters its buttons in skinned before attaching them, so a button not found
            // there is a custom one.
            if (owner->skinned[role] != this) {
                // A second custom button of a role takes over the slot. The first loses its link,
                // so its destructor will not call forget.
                if (owner->custom[role] && owner->custom[role] != this)
                    owner->custom[role]->bar = nullptr;
                owner->custom[role] = this;
                bar = owner;
            }
            owner->showSkinnedFor(role);
        }
    } else if (type == Event::DetachedFromObject) {
        if (ScrollBar* owner = dynamic_cast<ScrollBar*>(parent)) {
            // A custom button that was replaced earlier no longer holds the slot and must not
            // empty it.
            if (owner->skinned[role] != this && owner->custom[role] == this) {
                owner->custom[role] = nullptr;
                bar = nullptr;
            }
            owner->showSkinnedFor(role);
        }
    }
    ImageButton::notifyEvent(type, args);
}

namespace {

// The bar a button acts on: its parent, when that is a scroll bar with an area to move.
ScrollBar* actingBar(Object* parent) {
    ScrollBar* bar = dynamic_cast<ScrollBar*>(parent);
    return bar && bar->getScrollArea() ? bar : nullptr;
}

vtypes::Vector2 cursorOf(const EventInfo* args) { return args ? args->position : getCursorPosition(); }

}  // namespace

void ScrollBarButton::onBackgroundClick(EventInfo*) {
    // The cursor as the Click runs, not as it was raised: a Click raised by a script carries no
    // position, and pages towards the cursor like any other.
    if (ScrollBar* owner = actingBar(parent)) {
        const vtypes::Vector2 local = transformToLocalSpace(getCursorPosition(), nullptr);
        // The point and the size must share one space, here the background button's own.
        owner->addScrollValue(owner->calcScrollJump(local.x, local.y, rect.w, rect.h));
    }
}

void ScrollBarButton::onStepClick(EventInfo*) {
    if (ScrollBar* owner = actingBar(parent)) {
        // A step is at least 32 and ignores the sign of the grid: 0 gives 32, 50 gives 50 and -64
        // gives 64.
        const float step = std::max(std::fabs(owner->gridSize), 32.0f);
        owner->addScrollValue(role == Forward ? step : -step);
    }
}

// Stores the point that handleMouseMove later subtracts from the cursor; without it the slider's
// origin would jump to the cursor on the first move. With unscaled buttons, a press 5 into the
// slider stores 5, and a cursor at 65 in the background then asks for slider place 60.
void ScrollBarButton::onSliderMouseDown(EventInfo* args) {
    ScrollBar* owner = actingBar(parent);
    ScrollBarButton* background = owner ? owner->getActiveButton(Background) : nullptr;
    if (!background)
        return;
    // Where the press would lie in the background had the slider stood at the background's origin.
    const vtypes::Vector2 local = transformToLocalSpace(cursorOf(args), nullptr);
    vtypes::Vector2 inBar = transformToAncestorSpace(local, this);
    inBar = inBar - getPosition() + background->getPosition();
    owner->sliderGrabPoint = background->transformToLocalSpace(inBar, background);
}

void ScrollBarButton::onSliderClick(EventInfo*) {
    if (ScrollBar* owner = actingBar(parent)) {
        // A drag can leave the area between grid lines. Recording that place as the start lets
        // adjustDragSpeed plan the short motion to a line.
        owner->initAreaScrolling();
        owner->adjustDragSpeed();
    }
}

ScrollBarButtonBackground::ScrollBarButtonBackground(const ystr& name, vtypes::Rectangle rect)
    : ScrollBarButton(name, rect, Background) {}
ystr ScrollBarButtonBackground::getClassName() const { return "ScrollBarButtonBackground"; }

ScrollBarButtonSlider::ScrollBarButtonSlider(const ystr& name, vtypes::Rectangle rect)
    : ScrollBarButton(name, rect, Slider) {}
ystr ScrollBarButtonSlider::getClassName() const { return "ScrollBarButtonSlider"; }

ScrollBarButtonForward::ScrollBarButtonForward(const ystr& name, vtypes::Rectangle rect)
    : ScrollBarButton(name, rect, Forward) {}
ystr ScrollBarButtonForward::getClassName() const { return "ScrollBarButtonForward"; }

ScrollBarButtonBackward::ScrollBarButtonBackward(const ystr& name, vtypes::Rectangle rect)
    : ScrollBarButton(name, rect, Backward) {}
ystr ScrollBarButtonBackward::getClassName() const { return "ScrollBarButtonBackward"; }

// ============================================================================================== bar

ScrollBar::ScrollBar(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {}

ScrollBar::~ScrollBar() {
    // The derived part is already destroyed here, so the orientation's linkInto is out of reach
    // and both slots are compared instead.
    if (Container* container = getContainer()) {
        if (static_cast<ScrollBar*>(container->scrollBarV) == this)
            container->scrollBarV = nullptr;
        if (static_cast<ScrollBar*>(container->scrollBarH) == this)
            container->scrollBarH = nullptr;
    }
    // Custom buttons are unlinked, not deleted, by this loop. The cleared link keeps their
    // destructors from calling forget on a bar that is going away.
    for (ScrollBarButton*& button : custom) {
        if (button)
            button->bar = nullptr;
        button = nullptr;
    }
    // Skinned buttons still under the bar go with it. One that is no longer its child is being freed
    // by its dataset, which deletes it itself.
    dropSkin();
}

// Detaches and unregisters before disposing, so neither the parent nor the dataset is left with a
// pointer to a freed button.
void ScrollBar::discard(ScrollBarButton* button) {
    detachChild(button);
    if (Dataset* owner = button->dataset) {
        const auto& registered = owner->getObjects();
        auto it = registered.find(button->getName());
        // The name may belong to another object by now, so the entry must be this very button.
        if (it != registered.end() && it->second == button)
            owner->unregisterObjects(button);
    }
    BaseObject::dispose(button);
}

ystr ScrollBar::getClassName() const { return "ScrollBar"; }

Container* ScrollBar::getContainer() const { return dynamic_cast<Container*>(parent); }

// A non-null area implies a container, which is why methods that have checked the area use
// getContainer() without a test.
ScrollArea* ScrollBar::getScrollArea() const {
    Container* container = getContainer();
    return container ? container->scrollArea : nullptr;
}

// The result is null when the role has neither a custom nor a skinned button, so callers must
// check it.
ScrollBarButton* ScrollBar::getActiveButton(ScrollBarButton::Role role) const {
    return custom[role] ? custom[role] : skinned[role];
}

// Compares pointers without touching the button, since it is called from the button's destructor.
void ScrollBar::forget(ScrollBarButton* button) {
    for (int role = 0; role < 4; ++role) {
        if (custom[role] == button)
            custom[role] = nullptr;
        if (skinned[role] == button)
            skinned[role] = nullptr;
    }
}

void ScrollBar::showSkinnedFor(ScrollBarButton::Role role) {
    if (skinned[role])
        skinned[role]->setVisible(custom[role] == nullptr);
}

void ScrollBar::notifyEvent(const ystr& type, EventInfo* args) {
    if (type == Event::AttachedToObject) {
        // Under another kind of parent the bar stays attached, but getScrollArea yields null and
        // the scrolling methods return without effect.
        if (Container* container = getContainer())
            linkInto(container, true);
        else
            yktypes::Log::warnf(logTag, "ScrollBar '%s' not attached to object of class Container!", name.c_str());
    } else if (type == Event::DetachedFromObject) {
        if (Container* container = getContainer())
            linkInto(container, false);
    } else if (type == Event::ScrollSkinChanged) {
        // An empty name means no skinned buttons; drawContent then paints a plain bar itself.
        if (skin.empty())
            dropSkin();
        else
            applySkin();
    }
    Object::notifyEvent(type, args);
}

// Can run again for another skin: buttons that exist are kept and get new images, and missing ones
// are made first.
void ScrollBar::applySkin() {
    for (int role = 0; role < 4; ++role) {
        if (skinned[role])
            continue;
        const auto r = static_cast<ScrollBarButton::Role>(role);
        ScrollBarButton* button = makeButton(r, tarvo::generateName(kSkinnedPrefixes[role]));
        // Both links must be set before attachChild, or the button's attach handler would enter it
        // as a custom button.
        button->bar = this;
        skinned[role] = button;
        attachChild(button);
        if (dataset)
            dataset->registerObjects(button);
    }
    const ystr prefix = skin + "/";
    // Rows follow the role order, columns are normal, hover and pushed. The background uses one
    // image for the three states.
    const ystr names[4][3] = {
        {getSkinNameBackground(), getSkinNameBackground(), getSkinNameBackground()},
        {getSkinNameSliderNormal(), getSkinNameSliderHover(), getSkinNameSliderPushed()},
        {getSkinNameForwardNormal(), getSkinNameForwardHover(), getSkinNameForwardPushed()},
        {getSkinNameBackwardNormal(), getSkinNameBackwardHover(), getSkinNameBackwardPushed()},
    };
    for (int role = 0; role < 4; ++role) {
        ScrollBarButton* button = skinned[role];
        button->trySetImageByName(prefix + names[role][0]);
        button->trySetHoverImageByName(prefix + names[role][1]);
        button->trySetPushedImageByName(prefix + names[role][2]);
        // Must come before updateChildren, which reads the sizes of the forward and backward
        // buttons.
        button->resizeToImage();
        button->setVisible(custom[role] == nullptr);
    }
    // updateBar measures the background that updateChildren has just laid out, so this order
    // matters.
    updateChildren();
    updateBar();
}

void ScrollBar::dropSkin() {
    for (ScrollBarButton*& button : skinned) {
        ScrollBarButton* made = button;
        if (!made)
            continue;
        // Both links are cut before the button is disposed of, so its destructor does not call
        // back into the bar.
        made->bar = nullptr;
        button = nullptr;
        if (made->parent == this)
            discard(made);
    }
}

// ------------------------------------------------------------------------------------ properties

const PropertyDescriptions& ScrollBar::propertyDescriptions() {
    using T = PropertyDescription;
    // Built once, on the first call. A key added here also needs its branch in getProperty and
    // setProperty.
    static const PropertyDescriptions list = chainPropertyDescriptions(
        Object::propertyDescriptions(), {{"skin", T::String},
                                         {"grid_size", T::Float},
                                         {"use_fading", T::Bool},
                                         {"height_hide", T::Bool},
                                         {"use_stretched_slider", T::Bool}});
    return list;
}

PropertyDescriptions ScrollBar::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr ScrollBar::getProperty(const ystr& key) const {
    if (key == "skin") return skin;
    if (key == "grid_size") return pt::fromFloat(gridSize);
    if (key == "use_fading") return pt::fromBool(useFading);
    if (key == "height_hide") return pt::fromBool(heightHide);
    if (key == "use_stretched_slider") return pt::fromBool(useStretchedSlider);
    return Object::getProperty(key);
}

bool ScrollBar::setProperty(const ystr& key, const ystr& value) {
    if (key == "skin") {
        skin = value;
        // There is no comparison with the old name, so setting the same skin again sets the images
        // anew.
        notifyEvent(Event::ScrollSkinChanged, nullptr);
    } else if (key == "grid_size") {
        gridSize = pt::toFloat(value);
    } else if (key == "use_fading") {
        useFading = pt::toBool(value);
    } else if (key == "height_hide") {
        heightHide = pt::toBool(value);
    } else if (key == "use_stretched_slider") {
        useStretchedSlider = pt::toBool(value);
    } else {
        return Object::setProperty(key, value);
    }
    return true;
}

// ------------------------------------------------------------------------------------- scrolling

void ScrollBar::initAreaScrolling() {
    // Marks the present offset as the start of a motion on an axis at rest. An axis still moving
    // keeps its start and timer, as addScrollValue works out the remaining way from that timer.
    ScrollArea* area = getScrollArea();
    if (!area)
        return;
    const vtypes::Vector2 offset = area->getScrollOffset();
    for (int a = 0; a < 2; ++a) {
        if (at(area->inertiaSpeed, a) != 0)
            continue;
        at(area->scrollStart, a) = at(offset, a);
        at(area->inertiaTimer, a) = 0;
    }
}

void ScrollBar::addScrollValue(float value) {
    ScrollArea* area = getScrollArea();
    if (!area)
        return;
    const int a = axis();
    // Without inertia there is no braking to plan, and the formulas below divide by it, so the
    // offset changes at once.
    if (area->inertia <= 0) {
        vtypes::Vector2 offset = area->getScrollOffset();
        at(offset, a) += value;
        area->setScrollOffset(offset);
        updateBar();
        return;
    }
    const float inertia = area->inertia;
    initAreaScrolling();
    const float speed = at(area->inertiaSpeed, a);
    float distance = value;
    if (speed != 0) {
        // A running motion: what it still had to go is carried over.
        const float t = at(area->inertiaTimer, a);
        // Under constant braking a speed s covers s * s / (2 * inertia) before it stops. With
        // inertia 100 and speed -200, stopTime is 2 and the whole way is -200; at t = 1 the area
        // has done -150, so left is -50.
        const float stopTime = std::fabs(speed / inertia);
        const float left = roundHalfUp(signOf(speed) * inertia * stopTime * stopTime / 2 -
                                       (t * speed - signOf(speed) * inertia * t * t / 2));
        at(area->inertiaTimer, a) = 0;
        at(area->scrollStart, a) = at(area->getScrollOffset(), a);
        // left has the sign of the speed, which is opposite to the offset, so subtracting carries
        // it over: value 30 with left -50 gives 80.
        distance = value - left;
    } else if (gridSize > 0 && std::fabs(value) > 0 && std::fabs(value) < gridSize) {
        // A small push from rest grows to a full grid step, since adjustDragSpeed could round it
        // away: 10 on a grid of 50 becomes 50.
        distance = signOf(value) * gridSize;
    }
    // The speed from which inertia stops the area after exactly this distance, negated because a
    // growing offset moves the area backwards. Distance 200 at inertia 100 gives -200.
    at(area->inertiaSpeed, a) = -signOrZero(distance) * std::sqrt(std::fabs(distance) * 2 * inertia);
    adjustDragSpeed();
    updateBar();
}

// Replans the speed so that the motion ends on a multiple of the grid size. scrollStart must
// already hold the offset where this motion begins.
void ScrollBar::adjustDragSpeed() {
    ScrollArea* area = getScrollArea();
    const float g = gridSize;
    if (!area || g <= 0 || area->inertia <= 0)
        return;
    const int a = axis();
    const float inertia = area->inertia;
    const float s = at(area->inertiaSpeed, a);
    // The speed formula turned round, giving the planned change of offset: speed -200 at inertia
    // 100 gives 200.
    const float planned = s == 0 ? 0.0f : -signOf(s) * s * s / (2 * inertia);
    const float start = at(area->scrollStart, a);
    // Signed distance from the nearest grid line: on a grid of 100, start 130 gives 30 and start
    // 180 gives -20.
    const float r = start - roundHalfUp(start / g) * g;
    float travel;
    if (sizeOf(getContainer()->rect, a) > g) {
        // Takes the nearest number of whole steps and removes the initial misalignment. With grid
        // 50, start 60 and planned 70, r is 10 and travel is 50 - 10 = 40, ending at 100.
        travel = roundHalfUp(roundHalfUp(planned / g) * g - r);
    } else if (r == 0) {
        // When the container is no larger than a grid step, a motion from a line covers one step,
        // however hard the push.
        travel = signOrZero(planned) * g;
    } else if (std::fabs(r) > std::fabs(planned) || signOf(planned) != signOf(r)) {
        // The push is too weak or heads back to the nearest line, so the area settles there: r =
        // 30 with planned 10 or -500 gives -30.
        travel = -r;
    } else {
        // A stronger push away from the nearest line goes on to the next one: start 130, planned
        // 50 and grid 100 give 70, ending at 200.
        travel = signOf(planned) * std::fmod(g - std::fmod(std::fabs(r), g), g);
    }
    at(area->inertiaSpeed, a) = -signOrZero(travel) * std::sqrt(std::fabs(travel) * 2 * inertia);
}

// Turns a click on the background into a move of one container length towards it. With area 1000,
// container 200 and background 100, a click at 50 means place 500: from offset 100 the result is
// 200, from offset 600 it is -200.
float ScrollBar::calcScrollJump(float x, float y, float width, float height) {
    ScrollArea* area = getScrollArea();
    const ScrollBarButton* slider = getActiveButton(ScrollBarButton::Slider);
    const int a = axis();
    const float extent = a == 0 ? width : height;
    if (!area || !slider || extent <= 0)
        return 0;
    const float areaPos = posOf(area->rect, a);
    const float areaSize = sizeOf(area->rect, a);
    const float frame = sizeOf(getContainer()->rect, a);
    const float place = (a == 0 ? x : y) / extent * areaSize;
    const float offset = -areaPos;
    // Paging back stops at the start: at offset 120 the area position -120 wins over -200.
    if (offset > place)
        return std::max(areaPos, -frame);
    // Paging on stops at the end: with area 1000, container 200 and offset 700, just 100 is left.
    return std::min(frame, areaSize - frame - offset);
}

float ScrollBar::calcScrollMove(float x, float y) { return roundHalfUp((axis() == 0 ? x : y) * 32); }

// -------------------------------------------------------------------------------------- layout

void ScrollBar::updateChildren() {
    // Lays out the skinned buttons; custom ones keep their own place and size. The background gets
    // what the two end buttons leave: a bar of 200 with ends of 16 puts it at 16 with length 168.
    ScrollBarButton* background = skinned[ScrollBarButton::Background];
    ScrollBarButton* slider = skinned[ScrollBarButton::Slider];
    ScrollBarButton* forward = skinned[ScrollBarButton::Forward];
    ScrollBarButton* backward = skinned[ScrollBarButton::Backward];
    const int a = axis();
    const int cross = 1 - a;
    const bool h = a == 0;
    const float backwardSize = backward ? sizeOf(backward->rect, a) : 0.0f;
    const float forwardSize = forward ? sizeOf(forward->rect, a) : 0.0f;
    if (background) {
        posOf(background->rect, a) = backwardSize;
        vtypes::Vector2 size;
        at(size, cross) = sizeOf(rect, cross);
        at(size, a) = sizeOf(rect, a) - backwardSize - forwardSize;
        // The differences must be taken while rect still holds the old size; after the assignments
        // below they would be 0.
        background->propagateWidthChange(size.x - background->rect.w);
        background->propagateHeightChange(size.y - background->rect.h);
        background->rect.w = size.x;
        background->rect.h = size.y;
        background->notifyEvent(Event::Resized, nullptr);
        // Anchored at both ends, the background follows later size changes of the bar, while the
        // slider and backward button hold to the start and the forward button to the end.
        setAnchors(background, h, h, !h, !h);
    }
    if (slider)
        setAnchors(slider, h, false, !h, false);
    if (forward) {
        posOf(forward->rect, a) = sizeOf(rect, a) - forwardSize;
        setAnchors(forward, false, h, false, !h);
    }
    if (backward)
        setAnchors(backward, h, false, !h, false);
}

// Takes the wanted place of the slider's origin, measured from the background's origin.
void ScrollBar::moveScrollBar(float x, float y) {
    ScrollArea* area = getScrollArea();
    ScrollBarButton* slider = getActiveButton(ScrollBarButton::Slider);
    ScrollBarButton* background = getActiveButton(ScrollBarButton::Background);
    if (!area || !slider || !background)
        return;
    const int a = axis();
    const float track = sizeOf(background->rect, a) - sizeOf(slider->rect, a);
    // A slider that fills its background has nowhere to go (and 0 / 0 to divide).
    if (track <= 0)
        return;
    const float hidden = sizeOf(area->rect, a) - sizeOf(getContainer()->rect, a);
    vtypes::Vector2 offset = area->getScrollOffset();
    // Maps the track onto the hidden length: with 800 hidden and a track of 80, place 20 gives
    // offset 200. The other axis keeps the value just read.
    at(offset, a) = roundHalfUp(hidden * (a == 0 ? x : y) / track);
    area->setScrollOffset(offset);
    updateBar();
}

void ScrollBar::updateBar() {
    ScrollArea* area = getScrollArea();
    ScrollBarButton* slider = getActiveButton(ScrollBarButton::Slider);
    ScrollBarButton* background = getActiveButton(ScrollBarButton::Background);
    if (!area || !slider || !background)
        return;
    const int a = axis();
    const float areaSize = sizeOf(area->rect, a);
    const float hidden = areaSize - sizeOf(getContainer()->rect, a);
    const float fraction = areaSize > 0 ? hidden / areaSize : 0.0f;
    // Runs from 0 at the start of the area to 1 at its end. Testing fraction first also keeps
    // hidden above zero for the division.
    const float ratio = fraction > 0 ? -posOf(area->rect, a) / hidden : 0.0f;
    const float backgroundPos = posOf(background->rect, a);
    const float backgroundSize = sizeOf(background->rect, a);
    // A custom slider keeps its own size and is centred when there is nothing to scroll.
    if (slider == custom[ScrollBarButton::Slider]) {
        const float sliderSize = sizeOf(slider->rect, a);
        const float along = fraction > 0 ? ratio : 0.5f;
        posOf(slider->rect, a) = roundHalfUp((backgroundSize - sliderSize) * along + backgroundPos);
        return;
    }
    const Image* image = slider->getImage();
    const float imageSize = image ? at(image->getSrcSize(), a) : sizeOf(slider->rect, a);
    if (fraction > 0) {
        // The slider is to the background as the container is to the area. With area 1000,
        // container 250 and background 200 it is 50 long, and at offset 375 it lies 75 along. The
        // outer min lets a background shorter than 8 win over the minimum.
        const float size = useStretchedSlider
                               ? std::min(std::max((1 - fraction) * backgroundSize, 8.0f), backgroundSize)
                               : imageSize;
        resizeAlong(slider, a, size);
        posOf(slider->rect, a) = roundHalfUp((backgroundSize - size) * ratio + backgroundPos);
    } else {
        resizeAlong(slider, a, useStretchedSlider ? backgroundSize : imageSize);
        posOf(slider->rect, a) = backgroundPos;
    }
}

bool ScrollBar::isScrollable() {
    ScrollArea* area = getScrollArea();
    // With no area there is nothing to compare, and the bar counts as scrollable.
    if (!area)
        return true;
    const int a = axis();
    return sizeOf(area->rect, a) > sizeOf(getContainer()->rect, a);
}

// ---------------------------------------------------------------------------------- input, drawing

bool ScrollBar::handleMouseMove() {
    ScrollBarButton* slider = getActiveButton(ScrollBarButton::Slider);
    ScrollBarButton* background = getActiveButton(ScrollBarButton::Background);
    // The place is worked out afresh from the grab point on each move, so rounding does not build
    // up over a drag.
    if (slider && background && slider->isPushed() && getScrollArea()) {
        const vtypes::Vector2 p = background->transformToLocalSpace(getCursorPosition(), nullptr) - sliderGrabPoint;
        moveScrollBar(p.x, p.y);
    }
    return false;
}

void ScrollBar::update(float timeDelta) {
    Object::update(timeDelta);
    // Repeated on each update so that the slider follows inertia and size changes that do not pass
    // through this class.
    updateBar();
    if (skin.empty() && getScrollArea() && fadeTimer > 0)
        fadeTimer -= timeDelta;
}

vtypes::Rectangle ScrollBar::getBarDrawRect() {
    vtypes::Rectangle r = getDrawRect();
    ScrollArea* area = getScrollArea();
    if (!area)
        return r;
    const int a = axis();
    const float areaSize = sizeOf(area->rect, a);
    const float hidden = areaSize - sizeOf(getContainer()->rect, a);
    const float fraction = areaSize > 0 ? hidden / areaSize : 0.0f;
    if (fraction <= 0)
        return r;
    const float barSize = sizeOf(rect, a);
    // A scrolled area has a negative position, so subtracting moves the bar forward. With area
    // 1000, container 250, bar 200 and position -375, it starts 75 further on and is 50 long.
    posOf(r, a) -= static_cast<float>(static_cast<int>(posOf(area->rect, a) / areaSize * barSize));
    sizeOf(r, a) = std::min(std::max((1 - fraction) * barSize, 8.0f), barSize);
    return r;
}

void ScrollBar::drawContent() {
    ScrollArea* area = getScrollArea();
    tarvo::RenderSystem* rs = tarvo::renderSystem;
    if (!skin.empty() || !area || !rs)
        return;
    // Restarting the timer before the test below brings a faded bar back in the same draw in which
    // movement is noticed.
    if (area->isDragging() || area->isScrolling())
        fadeTimer = 1;
    if ((useFading && fadeTimer <= 0) || (heightHide && !isScrollable()))
        return;
    tarvo::Color c = getDerivedColor();
    // Opacity holds until the last quarter of the timer and then falls evenly: alpha 200 at 0.125
    // is drawn as 100.
    if (useFading && fadeTimer < 0.25f)
        c.a = static_cast<unsigned char>(std::clamp(static_cast<int>(c.a * fadeTimer * 4), 0, 255));
    rs->drawFilledRect(getBarDrawRect(), c);
}

// ------------------------------------------------------------------------------------ orientations

ystr ScrollBarV::getClassName() const { return "ScrollBarV"; }

// A newly attached bar takes the slot from an earlier one. Detaching clears the slot just when it
// still names this bar, so a displaced bar leaves its successor linked.
void ScrollBarV::linkInto(Container* container, bool attach) {
    if (attach)
        container->scrollBarV = this;
    else if (container->scrollBarV == this)
        container->scrollBarV = nullptr;
}

ystr ScrollBarH::getClassName() const { return "ScrollBarH"; }

// Follows the same rule as ScrollBarV::linkInto, on the container's horizontal slot.
void ScrollBarH::linkInto(Container* container, bool attach) {
    if (attach)
        container->scrollBarH = this;
    else if (container->scrollBarH == this)
        container->scrollBarH = nullptr;
}

}  // namespace tarvoui
