/*
 * Implements the base element of a tree of rectangles: property access by text or number,
 * attachment, coordinate transforms, hit testing, input offers, animator updates and drawing. A
 * local point is scaled and turned about the center, then moved by center and position; hit tests
 * run that chain backwards, and draw() builds the same steps into the modelview matrix. Children
 * are drawn first to last, while hit tests and input go last to first, so what is seen on top
 * answers first. Size changes reach the children through the anchor rules before the new size is
 * stored. Input offers open a Pass and walk copies of the child list, because a handler may change
 * the tree.
 */
#include "tarvoui/object.h"

#include <tarvo/rendersystem.h>
#include <tarvo/valuetext.h>
#include <tarvo/window.h>
#include <yktypes/log.h>

#include <algorithm>
#include <cmath>

#include "tarvoui/animator.h"
#include "tarvoui/dataset.h"
#include "tarvoui/event.h"
#include "tarvoui/exceptions.h"
#include "tarvoui/tarvoui.h"

using yktypes::Log;

namespace tarvoui {

namespace pt = propertytext;

namespace {

// Scale factors of smaller magnitude count as zero: such an object is neither drawn nor hit, so
// its own hit test never divides by a scale this close to zero.
constexpr float kMinScale = 0.0001f;
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// Turns p by the angle in degrees (counter-clockwise with y up, clockwise on the screen).
vtypes::Vector2 turned(const vtypes::Vector2& p, float degrees) {
    // An unturned point comes back exactly as it was, without the rounding that cos and sin would
    // bring in.
    if (degrees == 0)
        return p;
    const double a = degrees * kDegreesToRadians;
    const double c = std::cos(a), s = std::sin(a);
    return vtypes::Vector2(static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.y * c + p.x * s));
}

// One flat axis is enough to make the object vanish. The magnitude is tested, so a mirrored object
// with scale (-1, 1) still counts as visible.
bool zeroScale(const vtypes::Vector2& s) { return std::fabs(s.x) < kMinScale || std::fabs(s.y) < kMinScale; }

// The right and bottom edges are outside: with x = 0 and w = 10, 0 is in and 10 is not. Two
// rectangles that touch therefore never both claim a point on the shared edge.
bool inside(const vtypes::Rectangle& r, float x, float y) {
    return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h;
}

// The index of a name is the value stored in hitTest, so the order here must agree with the
// HIT_TEST_ constants. getProperty() and setProperty() both rely on it.
const char* const kHitTestNames[] = {"enabled", "disabled", "disabled_recursive"};

}  // namespace

// ------------------------------------------------------------------------------------------ lifetime

Object::Object(const ystr& name, vtypes::Rectangle rect) : BaseObject(name), rect(rect) {
    // A size of exactly -1 is a marker rather than an extent, so the center stays at 0 on that
    // axis instead of becoming -0.5. Otherwise the center is the middle: a width of 80 gives 40.
    center.x = rect.w == -1.0f ? 0.0f : rect.w * 0.5f;
    center.y = rect.h == -1.0f ? 0.0f : rect.h * 0.5f;
    enabled = true;
}

Object::~Object() {
    // The events must go first; the focus step further down depends on it.
    deleteEvents();
    // Dynamic animators belong to this object and are deleted here. Those in childAnimators are
    // tree children and are left alone by this destructor.
    for (Animator* animator : dynamicAnimators)
        delete animator;
    dynamicAnimators.clear();
    // With the events gone, giving up the focus runs no "FocusLost" handler.
    if (dataset && dataset->getFocusedObject() == this)
        dataset->removeFocus();
    // A cursor cache entry must not outlive the object it points to.
    if (cursorCacheList)
        cursorCacheList->forgetCursorCache(this);
}

// Does the part of the destructor's work that cannot wait: the object may stay in memory for a
// while, but must no longer hold the focus or be listed with a cursor cache. Unlike the
// destructor, it does not delete the events before giving up the focus.
void Object::releaseForDeferredDeletion() {
    if (dataset && dataset->getFocusedObject() == this)
        dataset->removeFocus();
    if (cursorCacheList)
        cursorCacheList->forgetCursorCache(this);
    BaseObject::releaseForDeferredDeletion();
}

ystr Object::getClassName() const { return "Object"; }

// Asks the object's own dynamic animators as well as the attached ones; a single animated one is
// enough. Children of type Object are not asked, so the answer does not cover the subtree.
bool Object::isAnimated() const {
    for (const Animator* animator : dynamicAnimators)
        if (animator->isAnimated())
            return true;
    for (const Animator* animator : childAnimators)
        if (animator->isAnimated())
            return true;
    return false;
}

bool Object::isWaitingAnimation() const {
    for (const Animator* animator : dynamicAnimators)
        if (animator->isWaitingAnimation())
            return true;
    for (const Animator* animator : childAnimators)
        if (animator->isWaitingAnimation())
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------- properties

const PropertyDescriptions& Object::propertyDescriptions() {
    using T = PropertyDescription;
    // Built once, on the first call, with the base class entries chained in. A new property needs
    // an entry here and a branch in getProperty() and setProperty(), and in setNumberProperty() if
    // it can be set from a number.
    static const PropertyDescriptions list = chainPropertyDescriptions(
        BaseObject::propertyDescriptions(),
        {{"rect", T::Rect},           {"position", T::Vec2},          {"size", T::Vec2},
         {"x", T::Float},             {"y", T::Float},                {"w", T::Float},
         {"h", T::Float},             {"visible", T::Bool},           {"hit_test", T::Enum},
         {"click_through", T::Bool},  {"inherit_alpha", T::Bool},     {"red", T::UChar},
         {"green", T::UChar},         {"blue", T::UChar},             {"alpha", T::UChar},
         {"color", T::Color},         {"angle", T::Float},            {"scale", T::Vec2},
         {"scale_x", T::Float},       {"scale_y", T::Float},          {"center", T::Vec2},
         {"center_x", T::Float},      {"center_y", T::Float},         {"anchor_left", T::Bool},
         {"anchor_right", T::Bool},   {"anchor_top", T::Bool},        {"anchor_bottom", T::Bool},
         {"retain_anchor_aspect", T::Bool}, {"clip", T::Bool},        {"use_disabled_alpha", T::Bool},
         {"focus_index", T::Int}});
    return list;
}

PropertyDescriptions Object::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr Object::getProperty(const ystr& key) const {
    if (key == "rect") return tarvo::rectangleToString(rect);
    if (key == "position") return tarvo::vector2ToString(rect.getPosition());
    if (key == "size") return tarvo::vector2ToString(rect.getSize());
    if (key == "scale") return tarvo::vector2ToString(scaleFactors);
    if (key == "center") return tarvo::vector2ToString(center);
    if (key == "x") return pt::fromFloat(rect.x);
    if (key == "y") return pt::fromFloat(rect.y);
    if (key == "w") return pt::fromFloat(rect.w);
    if (key == "h") return pt::fromFloat(rect.h);
    if (key == "angle") return pt::fromFloat(angle);
    if (key == "scale_x") return pt::fromFloat(scaleFactors.x);
    if (key == "scale_y") return pt::fromFloat(scaleFactors.y);
    if (key == "center_x") return pt::fromFloat(center.x);
    if (key == "center_y") return pt::fromFloat(center.y);
    if (key == "visible") return pt::fromBool(visible);
    if (key == "inherit_alpha") return pt::fromBool(inheritAlpha);
    if (key == "anchor_left") return pt::fromBool(anchorLeft);
    if (key == "anchor_right") return pt::fromBool(anchorRight);
    if (key == "anchor_top") return pt::fromBool(anchorTop);
    if (key == "anchor_bottom") return pt::fromBool(anchorBottom);
    if (key == "retain_anchor_aspect") return pt::fromBool(retainAnchorAspect);
    if (key == "clip") return pt::fromBool(clip);
    if (key == "use_disabled_alpha") return pt::fromBool(useDisabledAlpha);
    if (key == "red") return pt::fromInt(color.r);
    if (key == "green") return pt::fromInt(color.g);
    if (key == "blue") return pt::fromInt(color.b);
    if (key == "alpha") return pt::fromInt(color.a);
    if (key == "color") return color.hex();
    // A value outside the name table gives an empty string instead of reading past the array.
    if (key == "hit_test") return hitTest >= 0 && hitTest <= 2 ? ystr(kHitTestNames[hitTest]) : ystr();
    if (key == "click_through") {
        Log::warn(logTag, "'click_through' is deprecated. Use 'hit_test' instead.");
        // The old flag maps to the recursive mode alone, so an object with plain "disabled" reads
        // as false here.
        return pt::fromBool(hitTest == HIT_TEST_DISABLED_RECURSIVE);
    }
    if (key == "focus_index") return pt::fromInt(getFocusIndex());
    return BaseObject::getProperty(key);
}

bool Object::setProperty(const ystr& key, const ystr& value) {
    if (key == "rect") {
        const vtypes::Rectangle r = tarvo::stringToRectangle(value);
        // Both differences are taken from the old rect, so the children have to be told before it
        // is overwritten. Storing the size directly, not through setWidth() and setHeight(), gives
        // one Resized event for the pair instead of two.
        propagateWidthChange(r.w - rect.w);
        propagateHeightChange(r.h - rect.h);
        rect = r;
        notifyEvent(Event::Resized, nullptr);
    } else if (key == "size") {
        const vtypes::Vector2 s = tarvo::stringToVector2(value);
        propagateWidthChange(s.x - rect.w);
        propagateHeightChange(s.y - rect.h);
        rect.w = s.x;
        rect.h = s.y;
        notifyEvent(Event::Resized, nullptr);
    } else if (key == "position") {
        const vtypes::Vector2 p = tarvo::stringToVector2(value);
        rect.x = p.x;
        rect.y = p.y;
    } else if (key == "x") {
        rect.x = pt::toFloat(value);
    } else if (key == "y") {
        rect.y = pt::toFloat(value);
    } else if (key == "w") {
        // Goes through the setter so that anchored children follow and Resized is raised; x and y
        // need neither and are stored directly.
        setWidth(pt::toFloat(value));
    } else if (key == "h") {
        setHeight(pt::toFloat(value));
    } else if (key == "visible") {
        visible = pt::toBool(value);
    } else if (key == "inherit_alpha") {
        inheritAlpha = pt::toBool(value);
    } else if (key == "anchor_left") {
        anchorLeft = pt::toBool(value);
    } else if (key == "anchor_right") {
        anchorRight = pt::toBool(value);
    } else if (key == "anchor_top") {
        anchorTop = pt::toBool(value);
    } else if (key == "anchor_bottom") {
        anchorBottom = pt::toBool(value);
    } else if (key == "retain_anchor_aspect") {
        retainAnchorAspect = pt::toBool(value);
    } else if (key == "clip") {
        clip = pt::toBool(value);
    } else if (key == "use_disabled_alpha") {
        useDisabledAlpha = pt::toBool(value);
    } else if (key == "hit_test") {
        // An unknown name leaves the mode as it was, logs a warning and reports failure.
        for (int i = 0; i < 3; ++i)
            if (value == kHitTestNames[i]) {
                hitTest = i;
                return true;
            }
        Log::warn(logTag, "'hit_test=' does not support value '" + value + "'.");
        return false;
    } else if (key == "click_through") {
        const bool on = pt::toBool(value);
        Log::warn(logTag, on ? "'click_through=\"1\"' is deprecated. Use 'hit_test=\"disabled_recursive\"' instead."
                             : "'click_through=\"0\"' is deprecated. Use 'hit_test=\"enabled\"' instead.");
        hitTest = on ? HIT_TEST_DISABLED_RECURSIVE : HIT_TEST_ENABLED;
    } else if (key == "red") {
        // The cast keeps the low eight bits, so values outside 0 to 255 wrap around: 300 is stored
        // as 44. The other channels, and the numeric route in setNumberProperty(), do the same.
        color.r = static_cast<unsigned char>(pt::toInt(value));
    } else if (key == "green") {
        color.g = static_cast<unsigned char>(pt::toInt(value));
    } else if (key == "blue") {
        color.b = static_cast<unsigned char>(pt::toInt(value));
    } else if (key == "alpha") {
        color.a = static_cast<unsigned char>(pt::toInt(value));
    } else if (key == "color") {
        tarvo::Color parsed;
        parsed.set(value);
        color = parsed;
    } else if (key == "angle") {
        angle = pt::toFloat(value);
    } else if (key == "scale") {
        scaleFactors = tarvo::stringToVector2(value);
    } else if (key == "scale_x") {
        scaleFactors.x = pt::toFloat(value);
    } else if (key == "scale_y") {
        scaleFactors.y = pt::toFloat(value);
    } else if (key == "center") {
        center = tarvo::stringToVector2(value);
    } else if (key == "center_x") {
        center.x = pt::toFloat(value);
    } else if (key == "center_y") {
        center.y = pt::toFloat(value);
    } else if (key == "focus_index") {
        focusIndex = pt::toInt(value);
    } else if (key == "anchors") {
        // Sets the four anchor flags at once, and a side that is not named is switched off. "Left,
        // top, foo" turns left and top on and right and bottom off, then warns about "foo" and
        // returns false; the flags it did understand stay changed.
        yarray<ystr> words = value.replace(" ", "").replace("\t", "").replace("\r", "").replace("\n", "")
                                 .toLower()
                                 .split(',', -1, true);
        anchorLeft = words.contains("left");
        anchorRight = words.contains("right");
        anchorTop = words.contains("top");
        anchorBottom = words.contains("bottom");
        for (const char* word : {"left", "right", "top", "bottom"})
            words.removeAll(ystr(word));
        if (!words.empty()) {
            ystr rest;
            for (size_t i = 0; i < words.size(); ++i)
                rest += (i ? "," : "") + words[static_cast<int>(i)];
            Log::warn(logTag, "'anchors=' does not support values '" + rest + "'.");
            return false;
        }
    } else {
        return BaseObject::setProperty(key, value);
    }
    return true;
}

// The counterpart of setProperty() for values that are already numbers, which spares the trip
// through text. Keys without a numeric branch here go on to the base class.
bool Object::setNumberProperty(const ystr& key, double value) {
    // Pointers and names are matched by index, so both arrays must keep the same order and the
    // loop bound must equal their length. The channel and flag tables below follow the same
    // pattern.
    float* const floats[] = {&rect.x, &rect.y, &angle, &scaleFactors.x, &scaleFactors.y, &center.x, &center.y};
    static const char* const floatNames[] = {"x", "y", "angle", "scale_x", "scale_y", "center_x", "center_y"};
    for (int i = 0; i < 7; ++i)
        if (key == floatNames[i])
            return pt::floatFromNumber(value, *floats[i]);
    // Width and height are kept out of the float table because writing them directly would leave
    // the children behind. The value is converted into a temporary first, so a failed conversion
    // changes no size.
    if (key == "w" || key == "h") {
        float size = 0.0f;
        if (!pt::floatFromNumber(value, size))
            return false;
        if (key == "w")
            setWidth(size);
        else
            setHeight(size);
        return true;
    }
    unsigned char* const channels[] = {&color.r, &color.g, &color.b, &color.a};
    static const char* const channelNames[] = {"red", "green", "blue", "alpha"};
    for (int i = 0; i < 4; ++i)
        if (key == channelNames[i]) {
            // Converted as a whole int first, so a number that is refused leaves the channel
            // untouched.
            int whole = 0;
            if (!pt::intFromNumber(value, whole))
                return false;
            *channels[i] = static_cast<unsigned char>(whole);
            return true;
        }
    if (key == "focus_index")
        return pt::intFromNumber(value, focusIndex);
    bool* const flags[] = {&visible, &inheritAlpha, &anchorLeft, &anchorRight, &anchorTop, &anchorBottom,
                           &retainAnchorAspect, &clip, &useDisabledAlpha};
    static const char* const flagNames[] = {"visible", "inherit_alpha", "anchor_left", "anchor_right", "anchor_top",
                                            "anchor_bottom", "retain_anchor_aspect", "clip", "use_disabled_alpha"};
    for (int i = 0; i < 9; ++i)
        if (key == flagNames[i]) {
            *flags[i] = pt::boolFromNumber(value);
            return true;
        }
    return BaseObject::setNumberProperty(key, value);
}

// ------------------------------------------------------------------------------------- size, anchors

void Object::setWidth(float w) {
    // The difference needs the old width, so this comes before the assignment. As a result the
    // children resize and raise their own Resized events while this object still has its old
    // width; its own event comes last.
    propagateWidthChange(w - rect.w);
    rect.w = w;
    notifyEvent(Event::Resized, nullptr);
}

void Object::setHeight(float h) {
    propagateHeightChange(h - rect.h);
    rect.h = h;
    notifyEvent(Event::Resized, nullptr);
}

namespace {

// One axis of the anchor rules: the position, size and centre component, the near and far anchors, and
// the size setter that passes the change on to the children.
struct AnchorAxis {
    // Pointers to members let propagateSizeChange() be written once and run for either axis, by
    // swapping which description is passed as the main axis and which as the other.
    float vtypes::Rectangle::*pos;
    float vtypes::Rectangle::*size;
    float vtypes::Vector2::*center;
    bool Object::*nearAnchor;
    bool Object::*farAnchor;
    void (Object::*setSize)(float);
};

const AnchorAxis kHorizontal{&vtypes::Rectangle::x, &vtypes::Rectangle::w, &vtypes::Vector2::x,
                             &Object::anchorLeft,   &Object::anchorRight,  &Object::setWidth};
const AnchorAxis kVertical{&vtypes::Rectangle::y, &vtypes::Rectangle::h, &vtypes::Vector2::y,
                           &Object::anchorTop,    &Object::anchorBottom, &Object::setHeight};

// The children follow a change d of their parent's size along `axis`; `other` is the axis a child that
// keeps its aspect grows along too.
void propagateSizeChange(const yarray<Object*>& childObjects, float d, const AnchorAxis& axis,
                         const AnchorAxis& other) {
    // Changes this small move no child, which also ends the recursion through the setters early
    // when a size is set to the value it already has.
    if (std::fabs(d) < 0.0001f)
        return;
    // The size setters below raise Resized, and a handler may attach or detach children, so the
    // loop walks a copy of the list.
    const yarray<Object*> children = childObjects;
    for (Object* child : children) {
        const bool nearAnchor = child->*axis.nearAnchor;
        const bool farAnchor = child->*axis.farAnchor;
        const float size = child->rect.*axis.size;
        const float otherSize = child->rect.*other.size;
        // With no anchor the child keeps its place relative to the middle: if the parent grows by
        // 20, the child moves by 10. With only the far anchor it moves by the full 20 to keep its
        // distance from that edge. With only the near anchor no branch applies and it stays put.
        if (!nearAnchor && !farAnchor) {
            child->rect.*axis.pos += d * 0.5f;
        } else if (farAnchor && !nearAnchor) {
            child->rect.*axis.pos += d;
        } else if (nearAnchor && farAnchor) {
            (child->*axis.setSize)(size + d);
            // Keeps the center at the same fraction of the size. A child of width 100 with its
            // center at 50 that grows by 20 gets 120 * 50 / 100 = 60. A former size of 0 has no
            // fraction, so the center is left alone. The saved old size is needed because the
            // setter has already changed the rect.
            if (size != 0)
                child->center.*axis.center = (size + d) * (child->center.*axis.center) / size;
            // A child without extent along the axis has no aspect to keep.
            if (child->retainAnchorAspect && size != 0) {
                // The other axis grows by the same proportion. For a child of 100 by 50 that
                // widens by 20, t = 50 * 20 / 100 = 10, giving 120 by 60.
                const float t = otherSize * d / size;
                (child->*other.setSize)(otherSize + t);
                // Decides where the extra extent goes on the other axis. With both anchors or
                // neither it is shared, so a growth of 10 moves the position back by 5. With the
                // far anchor alone the position moves back by the full 10 and the far edge stays
                // still. With the near anchor alone the position does not change.
                if (child->*other.nearAnchor == child->*other.farAnchor)
                    child->rect.*other.pos -= t * 0.5f;
                else if (child->*other.farAnchor)
                    child->rect.*other.pos -= t;
                if (otherSize != 0)
                    child->center.*other.center = (otherSize + t) * (child->center.*other.center) / otherSize;
            }
        }
    }
}

}  // namespace

void Object::propagateWidthChange(float d) { propagateSizeChange(childObjects, d, kHorizontal, kVertical); }

void Object::propagateHeightChange(float d) { propagateSizeChange(childObjects, d, kVertical, kHorizontal); }

// ---------------------------------------------------------------------------------------------- tree

void Object::attachChild(BaseObject* child) {
    if (!child)
        return;
    // The refusals come before the first change, so a throw leaves both objects as they were.
    if (child->parent)
        throw _ObjectHasParentException(child->getName(), getName(), __FILE__, __LINE__);
    // A tree with a cycle has no root: enabled tests, updates and drawing would never end.
    if (child == this || isDescendantOf(child))
        throw _GenericException("Cannot attach object '" + child->getName() + "' to object '" + getName() +
                                    "', the object is that object itself or one of its ancestors",
                                __FILE__, __LINE__);
    if (Object* object = dynamic_cast<Object*>(child)) {
        // Appending puts the new child on top of its siblings: it is drawn last, and is first in
        // hit tests and input.
        childObjects.push_back(object);
        placeChild(object);
        // The object under the cursor cached here or above may now lie under the new subtree.
        for (Object* o = this; o; o = o->parent)
            if (o->childUnderCursorValid)
                o->clearChildUnderCursor();
    } else if (Animator* animator = dynamic_cast<Animator*>(child)) {
        childAnimators.push_back(animator);
    }
    // Set before the event, so that an AttachedToObject handler already finds the parent. A child
    // that is neither an Object nor an Animator gets a parent here but appears in neither list.
    child->parent = this;
    child->notifyEvent(Event::AttachedToObject, nullptr);
}

void Object::detachChild(BaseObject* child) {
    if (!child)
        return;
    if (child->parent != this)
        throw _ObjectNotChildException(child->getName(), getName(), __FILE__, __LINE__);
    // Raised before anything is undone, so the handler still sees the child in its old place with
    // its parent set.
    child->notifyEvent(Event::DetachedFromObject, nullptr);
    if (Object* object = dynamic_cast<Object*>(child)) {
        childObjects.remove(object);
        // The object under the cursor cached here or above may lie in the subtree that left, which
        // is often about to be destroyed: the next question finds it anew.
        for (Object* o = this; o; o = o->parent)
            if (o->childUnderCursorValid)
                o->clearChildUnderCursor();
    } else if (Animator* animator = dynamic_cast<Animator*>(child)) {
        childAnimators.remove(animator);
    }
    child->parent = nullptr;
}

void Object::attachAndRegisterChild(BaseObject* child) {
    // An object another dataset owns is refused before it is attached, so nothing changes.
    if (dataset && child)
        dataset->refuseRegisteredElsewhere(child);
    // Attaching comes before registering; without a dataset the child is only attached.
    attachChild(child);
    if (dataset)
        dataset->registerObjects(child);
}

void Object::destroyChildren() {
    if (!dataset)
        return;
    // The loops take the front element until the list is empty, which relies on destroyObjects()
    // removing it from the list. An index or iterator would not survive those removals. Without a
    // dataset nothing is destroyed.
    while (!childAnimators.empty())
        dataset->destroyObjects(childAnimators.front());
    while (!childObjects.empty())
        dataset->destroyObjects(childObjects.front());
}

// ---------------------------------------------------------------------------------------- transforms

vtypes::Vector2 Object::transformToAncestorSpace(vtypes::Vector2 p, const Object* ancestor) const {
    // Each level scales and turns about its center, then moves into the parent's space. For
    // position (100, 50), center (10, 5), scale 2 and no angle, the corner (0, 0) becomes (-10,
    // -5), then (-20, -10), and ends at (90, 45).
    for (const Object* o = this; o; o = o->parent) {
        p -= o->center;
        p = p * o->scaleFactors;
        p = turned(p, -o->angle);
        p += o->center + o->rect.getPosition();
        // Tested after the ancestor's own step, so its transform is included and the result lies
        // in the space that holds the ancestor. With null, or an object that is not on the chain,
        // the walk runs on to the root.
        if (o == ancestor)
            break;
    }
    return p;
}

yarray<vtypes::Vector2> Object::transformToAncestorSpace(yarray<vtypes::Vector2> points,
                                                         const Object* ancestor) const {
    for (vtypes::Vector2& p : points)
        p = transformToAncestorSpace(p, ancestor);
    return points;
}

vtypes::Vector2 Object::transformToLocalSpace(vtypes::Vector2 p, const Object* ancestor) const {
    // The chain from this object up to the ancestor (or the root), applied from the top down.
    const Object* chain[64];
    yarray<const Object*> longChain;
    int depth = 0;
    for (const Object* o = this; o; o = o->parent) {
        if (depth < 64)
            chain[depth] = o;
        else
            longChain.push_back(o);
        ++depth;
        if (o == ancestor)
            break;
    }
    // Undoes transformToAncestorSpace() in reverse order, outermost level first. With position
    // (100, 50), center (10, 5) and scale 2, (90, 45) becomes (-20, -10), then (-10, -5), and ends
    // at (0, 0). The division requires nonzero scale factors on the whole chain.
    for (int i = depth - 1; i >= 0; --i) {
        const Object* o = i < 64 ? chain[i] : longChain[i - 64];
        p -= o->rect.getPosition() + o->center;
        p = turned(p, o->angle);
        p = p / o->scaleFactors;
        p += o->center;
    }
    return p;
}

yarray<vtypes::Vector2> Object::transformToLocalSpace(yarray<vtypes::Vector2> points, const Object* ancestor) const {
    for (vtypes::Vector2& p : points)
        p = transformToLocalSpace(p, ancestor);
    return points;
}

yarray<vtypes::Vector2> Object::getDerivedCorners(const Object* ancestor) const {
    // The order is top-left, bottom-left, top-right, bottom-right. It does not run around the
    // outline, so joining the points in sequence would not draw the rectangle.
    yarray<vtypes::Vector2> corners{vtypes::Vector2(0, 0), vtypes::Vector2(0, rect.h), vtypes::Vector2(rect.w, 0),
                                    vtypes::Vector2(rect.w, rect.h)};
    return transformToAncestorSpace(corners, ancestor);
}

vtypes::Rectangle Object::getBoundingRect(const Object* ancestor) const {
    // Takes the extremes of the transformed corners, so the box stays upright even when the object
    // is turned: 20 by 10 at 90 degrees gives a box of about 10 by 20.
    const yarray<vtypes::Vector2> corners = getDerivedCorners(ancestor);
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const vtypes::Vector2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return vtypes::Rectangle(minX, minY, maxX - minX, maxY - minY);
}

vtypes::Vector2 Object::getDerivedPosition(const Object* ancestor) const {
    return transformToAncestorSpace(vtypes::Vector2(0, 0), ancestor);
}

vtypes::Vector2 Object::getDerivedCenter() const { return transformToAncestorSpace(center, nullptr); }

vtypes::Vector2 Object::getDerivedScale(const Object* ancestor) const {
    // Stops below the ancestor, whose own scale is left out, unlike in transformToAncestorSpace(),
    // which includes it. Only when asked about itself does an object return its own factors. The
    // derived angle and alpha follow the same rule.
    if (this == ancestor || !parent || parent == ancestor)
        return scaleFactors;
    return scaleFactors * parent->getDerivedScale(ancestor);
}

float Object::getDerivedAngle(const Object* ancestor) const {
    if (this == ancestor || !parent || parent == ancestor)
        return angle;
    return angle + parent->getDerivedAngle(ancestor);
}

unsigned char Object::getDerivedAlpha(const Object* ancestor) const {
    if (this == ancestor)
        return color.a;
    double factor = 1.0;
    // An object that does not inherit alpha cuts the chain, and nothing above it counts. Otherwise
    // the parent's derived alpha is a factor: 128 under a parent of 128 gives 128 * 128 / 255 =
    // 64.25, stored as 64. The fraction is dropped at each level.
    if (inheritAlpha && parent && parent != ancestor)
        factor = parent->getDerivedAlpha(ancestor) / 255.0;
    return static_cast<unsigned char>(static_cast<int>(color.a * factor));
}

tarvo::Color Object::getDerivedColor() const {
    tarvo::Color result = color;
    if (inheritAlpha) {
        const double factor = parent ? parent->getDerivedAlpha(nullptr) / 255.0 : 1.0;
        result.a = static_cast<unsigned char>(static_cast<int>(color.a * factor));
    }
    return result;
}

bool Object::isDerivedVisible() const {
    // An alpha of 0 on an ancestor hides the object even if it does not inherit alpha, because
    // draw() skips the whole subtree there.
    for (const Object* o = this; o; o = o->parent)
        if (!o->visible || o->color.a == 0)
            return false;
    return true;
}

// --------------------------------------------------------------------------------------------- focus

int Object::getFocusIndex() const { return focusIndex; }

bool Object::isFocused() const { return dataset && dataset->getFocusedObject() == this; }

void Object::setFocused(bool focused) {
    if (!dataset)
        return;
    if (focused)
        dataset->setFocusedObject(this);
    else if (isFocused())
        dataset->removeFocus();
}

yarray<Image*> Object::getUsedImages() { return yarray<Image*>(); }

// -------------------------------------------------------------------------------------------- update

void Object::update(float timeDelta) {
    // Updates may move or hide objects, so the remembered hit is dropped once per update and
    // looked up again when next asked for.
    if (childUnderCursorValid)
        clearChildUnderCursor();
    if (dynamicAnimators.empty()) {
        BaseObject::update(timeDelta);
        return;
    }
    // Keeps objects destroyed during the update in memory until this method is done, so the
    // isDestroyed() checks below can still read them.
    Pass pass;
    BaseObject::update(timeDelta);
    if (isDestroyed())
        return;
    // A copy, since an animator's update may change the list. Animators added meanwhile get their
    // first update next time, but still take part in the sorting out below, which reads the live
    // list.
    const yarray<Animator*> running = dynamicAnimators;
    for (Animator* animator : running)
        if (!animator->isDestroyed())
            animator->update(timeDelta);
    yarray<Animator*> kept;
    kept.reserve(dynamicAnimators.size());
    for (Animator* animator : dynamicAnimators) {
        // A negative period count runs without end. Otherwise the animator is dropped once speed
        // times timer exceeds its periods: with 1 period and speed 2, a timer of 0.5 gives 1.0 and
        // is kept, while 0.6 gives 1.2 and is disposed of. A disabled animator is dropped as well.
        if (animator->isEnabled() &&
            (animator->periods < 0 || std::fabs(animator->speed) * animator->timer <= animator->periods))
            kept.push_back(animator);
        else
            BaseObject::dispose(animator);
    }
    dynamicAnimators.swap(kept);
}

// --------------------------------------------------------------------------------------- hit testing

void Object::clearChildUnderCursor() {
    childUnderCursor = nullptr;
    childUnderCursorValid = false;
}

bool Object::isPointInside(float x, float y) {
    if (zeroScale(scaleFactors))
        return false;
    // Both the own rectangle and every clip must hold; the rectangle is the cheaper test, so it runs
    // first unless a callback stands in for it.
    if (!pointInsideCallback) {
        const vtypes::Vector2 p = transformToLocalSpace(vtypes::Vector2(x, y), nullptr);
        if (!(0 <= p.x && p.x < rect.w && 0 <= p.y && p.y < rect.h))
            return false;
    }
    // Each clipping object on the way up limits the point to its parent's bounding rectangle, so a
    // clip far above still counts. The root has no parent to clip against and ends the loop.
    for (const Object* o = this; o->parent; o = o->parent)
        if (o->clip && !inside(o->parent->getBoundingRect(nullptr), x, y))
            return false;
    // The callback replaces only the rectangle test; the clips above still apply. It gets the
    // point as passed in, not in local coordinates.
    return !pointInsideCallback || pointInsideCallback(this, x, y);
}

bool Object::isCursorInside() {
    const vtypes::Vector2 cursor = getCursorPosition();
    return isPointInside(cursor.x, cursor.y);
}

Object* Object::getChildUnderPoint(float x, float y) {
    // Like drawing, hit testing skips the whole subtree of an object that cannot be seen.
    if (!visible || color.a == 0 || hitTest == HIT_TEST_DISABLED_RECURSIVE || zeroScale(scaleFactors))
        return nullptr;
    // A clipping child and everything under it only answer inside this object's bounding rectangle:
    // outside it their hit tests all fail, so the whole subtree is skipped.
    bool outsideKnown = false;
    bool outsideThis = false;
    // Last to first, the reverse of drawing, so the topmost child answers. Children are asked even
    // when the point is outside this object's own rectangle, because unclipped ones may reach
    // beyond it.
    for (int i = static_cast<int>(childObjects.size()) - 1; i >= 0; --i) {
        Object* child = childObjects[i];
        if (child->clip) {
            if (!outsideKnown) {
                outsideThis = !inside(getBoundingRect(nullptr), x, y);
                outsideKnown = true;
            }
            if (outsideThis)
                continue;
        }
        if (Object* found = child->getChildUnderPoint(x, y))
            return found;
    }
    // Reached only when no child took the point. In the plain disabled mode the object itself is
    // passed over while its children could still be hit.
    if (hitTest == HIT_TEST_ENABLED && isPointInside(x, y))
        return this;
    return nullptr;
}

Object* Object::getChildUnderPointWithin(Object* within, float x, float y) {
    // The path from this object down to `within`; getChildUnderPoint walks it in the same order.
    yarray<Object*> path;
    // Running off the root means that `within` is not in this subtree, and the answer is null. If
    // it is this object, the path stays empty and the call equals getChildUnderPoint().
    for (Object* o = within; o != this; o = o->parent) {
        if (!o)
            return nullptr;
        path.push_back(o);
    }
    Object* level = this;
    // The path was collected from the bottom up, so it is read from its end. Each level repeats
    // the checks of getChildUnderPoint(), because a hidden or recursively disabled object on the
    // way hides `within` too.
    for (std::size_t step = path.size(); step-- > 0;) {
        if (!level->visible || level->color.a == 0 || level->hitTest == HIT_TEST_DISABLED_RECURSIVE ||
            zeroScale(level->scaleFactors))
            return nullptr;
        // The children above the path's next object are tested first: any of them that takes the point
        // hides `within`.
        Object* next = path[step];
        for (int i = static_cast<int>(level->childObjects.size()) - 1; i >= 0; --i) {
            Object* child = level->childObjects[i];
            if (child == next)
                break;
            if (child->getChildUnderPoint(x, y))
                return nullptr;
        }
        level = next;
    }
    return level->getChildUnderPoint(x, y);
}

Object* Object::getChildUnderCursor() {
    const vtypes::Vector2 cursor = getCursorPosition();
    // The answer holds for one cursor position. Null is a valid cached answer, which is why a
    // separate flag tells whether the cache is filled. update(), attachChild() and detachChild()
    // clear it.
    if (!childUnderCursorValid || cursor != childUnderCursorPoint) {
        childUnderCursor = getChildUnderPoint(cursor);
        childUnderCursorPoint = cursor;
        childUnderCursorValid = true;
        if (dataset)
            dataset->noteCursorCache(this);
    }
    return childUnderCursor;
}

// --------------------------------------------------------------------------------------------- input

bool Object::canTakeInput() const {
    // Visibility is checked only here and not for the ancestors: an offer comes down through them,
    // and each has already passed this test.
    return visible && color.a > 0 && enabled && (!parent || parent->isDerivedEnabled());
}

// Every offer runs as a pass: an object that a handler destroys stays in memory until the offer is
// over, and neither it nor (when it was this object) its own handler is offered the input any more.

bool Object::onMouseDown(int keyCode) {
    if (isDestroyed() || !canTakeInput() || hitTest == HIT_TEST_DISABLED_RECURSIVE)
        return false;
    Pass pass;
    // Done before the children are offered the press, so that focus taken by a handler further
    // down is not removed again by this object. Giving up the focus may itself run a handler,
    // hence the isDestroyed() test in the loop below.
    if (hitTest == HIT_TEST_ENABLED && dataset)
        dataset->removeFocus();
    const yarray<Object*> children = childObjects;
    for (int i = static_cast<int>(children.size()) - 1; i >= 0 && !isDestroyed(); --i)
        if (children[i]->onMouseDown(keyCode))
            return true;
    return !isDestroyed() && handleMouseDown(keyCode);
}

bool Object::onMouseUp(int keyCode) {
    if (isDestroyed() || !canTakeInput() || hitTest == HIT_TEST_DISABLED_RECURSIVE)
        return false;
    Pass pass;
    const yarray<Object*> children = childObjects;
    yarray<Object*> declined;
    for (int i = static_cast<int>(children.size()) - 1; i >= 0 && !isDestroyed(); --i) {
        // Once a child takes the release, this object and the children above the taker get a
        // cancel, so they can drop a press they may still hold. With children A, B and C, where C
        // declines and B takes it, this object and C are cancelled, and A hears nothing.
        if (children[i]->onMouseUp(keyCode)) {
            if (!isDestroyed())
                handleMouseCancel(keyCode);
            for (Object* above : declined)
                above->onMouseCancel(keyCode);
            return true;
        }
        declined.push_back(children[i]);
    }
    return !isDestroyed() && handleMouseUp(keyCode);
}

bool Object::onMouseCancel(int keyCode) {
    if (isDestroyed())
        return false;
    Pass pass;
    // Neither visibility nor the enabled state is checked, so an object that was hidden or
    // disabled after the press still learns that it is over. No path reports the cancel as taken,
    // so it reaches the whole subtree.
    handleMouseCancel(keyCode);
    const yarray<Object*> children = childObjects;
    for (int i = static_cast<int>(children.size()) - 1; i >= 0 && !isDestroyed(); --i)
        children[i]->onMouseCancel(keyCode);
    return false;
}

// The common offer of moves, scrolls, keys, characters, touches and controller buttons.
#define TARVOUI_OFFER(call, handler)                                              \
    if (isDestroyed() || !canTakeInput())                                         \
        return false;                                                             \
    Pass pass;                                                                    \
    const yarray<Object*> children = childObjects;                                \
    for (int i = static_cast<int>(children.size()) - 1; i >= 0 && !isDestroyed(); --i) \
        if (children[i]->call)                                                    \
            return true;                                                          \
    return !isDestroyed() && handler;

// Unlike presses and releases, these offers do not look at hitTest, so the recursive disabled mode
// does not stop them. The topmost child is asked first, the first taker ends the offer, and the
// object's own handler comes last.
bool Object::onMouseMove() { TARVOUI_OFFER(onMouseMove(), handleMouseMove()) }
bool Object::onMouseScroll(float x, float y) { TARVOUI_OFFER(onMouseScroll(x, y), handleMouseScroll(x, y)) }
bool Object::onKeyDown(int keyCode) { TARVOUI_OFFER(onKeyDown(keyCode), handleKeyDown(keyCode)) }
bool Object::onKeyUp(int keyCode) { TARVOUI_OFFER(onKeyUp(keyCode), handleKeyUp(keyCode)) }
bool Object::onChar(unsigned int charCode) { TARVOUI_OFFER(onChar(charCode), handleChar(charCode)) }
bool Object::onTouch(const yarray<vtypes::Vector2>& touches) { TARVOUI_OFFER(onTouch(touches), handleTouch(touches)) }
bool Object::onButtonDown(int buttonCode) { TARVOUI_OFFER(onButtonDown(buttonCode), handleButtonDown(buttonCode)) }
bool Object::onButtonUp(int buttonCode) { TARVOUI_OFFER(onButtonUp(buttonCode), handleButtonUp(buttonCode)) }

#undef TARVOUI_OFFER

// The defaults decline, which passes the input on to the next sibling below and finally to the
// parent. An override that returns true ends the offer there.
bool Object::handleMouseDown(int) { return false; }
bool Object::handleMouseUp(int) { return false; }
void Object::handleMouseCancel(int) {}
bool Object::handleMouseMove() { return false; }
bool Object::handleMouseScroll(float, float) { return false; }
bool Object::handleKeyDown(int) { return false; }
bool Object::handleKeyUp(int) { return false; }
bool Object::handleChar(unsigned int) { return false; }
bool Object::handleTouch(const yarray<vtypes::Vector2>&) { return false; }
bool Object::handleButtonDown(int) { return false; }
bool Object::handleButtonUp(int) { return false; }

// ------------------------------------------------------------------------------------------- drawing

void Object::draw() {
    tarvo::RenderSystem* rs = tarvo::renderSystem;
    // The same conditions make getChildUnderPoint() skip an object, so what is not drawn cannot be
    // hit. A change to one belongs in the other.
    if (!rs || !visible || color.a == 0 || zeroScale(scaleFactors))
        return;
    const vtypes::Matrix4 savedModelview = rs->modelviewMatrix;

    bool clipped = false;
    vtypes::Rectangle savedProjection, savedViewport;
    if (clip && parent) {
        savedProjection = rs->getOrthoProjection();
        savedViewport = rs->getViewport();
        const vtypes::Rectangle& O = savedProjection;
        const vtypes::Rectangle& V = savedViewport;
        // Guards the division below. This return and the one for an empty clip area come before
        // the first change to the render system, so there is nothing to restore.
        if (O.w == 0 || O.h == 0)
            return;
        // Viewport units per projection unit. With a projection 800 wide and a viewport 1600 wide
        // the ratio is 2: a parent box at x = 700, 200 wide, becomes 1400 and 400, is cut to 200
        // at the right edge, and comes back as 100 wide. Cutting against the current viewport
        // means that nested clips can only narrow the area.
        const vtypes::Vector2 ratio(V.w / O.w, V.h / O.h);
        vtypes::Rectangle B = parent->getBoundingRect(nullptr);
        vtypes::Rectangle C(B.x * ratio.x, B.y * ratio.y, B.w * ratio.x, B.h * ratio.y);
        if (C.x < V.x) {
            C.w += C.x - V.x;
            C.x = V.x;
        }
        if (C.y < V.y) {
            C.h += C.y - V.y;
            C.y = V.y;
        }
        if (C.x + C.w > V.x + V.w)
            C.w -= (C.x + C.w) - (V.x + V.w);
        if (C.y + C.h > V.y + V.h)
            C.h -= (C.y + C.h) - (V.y + V.h);
        if (C.w <= 0 || C.h <= 0 || ratio.x == 0 || ratio.y == 0)
            return;
        B.clip(vtypes::Rectangle(C.x / ratio.x, C.y / ratio.y, C.w / ratio.x, C.h / ratio.y));
        rs->setOrthoProjection(vtypes::Rectangle(-B.x, -B.y, B.w, B.h));
        rs->setViewport(C);
        clipped = true;
    }

    // Translate, rotate and scale must stay in this order to agree with
    // transformToAncestorSpace(); otherwise hits would not match the picture.
    if (rect.x + center.x != 0 || rect.y + center.y != 0)
        rs->translate(rect.x + center.x, rect.y + center.y, 0);
    if (angle != 0) {
        rs->modelviewMatrix.rotate(0, 0, -1, angle);
        rs->applyModelviewMatrix(rs->modelviewMatrix);
    }
    if (scaleFactors.x != 1.0f || scaleFactors.y != 1.0f) {
        rs->modelviewMatrix.scale(scaleFactors.x, scaleFactors.y, 1);
        rs->applyModelviewMatrix(rs->modelviewMatrix);
    }
    // Runs with the origin at the object's center, not at its corner. Whatever it leaves in the
    // modelview matrix carries over to the children.
    drawContent();
    if (drawDebugOutlines)
        drawDebug();
    // The children's space starts at the top-left corner; without children the step is not needed.
    if ((center.x != 0 || center.y != 0) && !childObjects.empty())
        rs->translate(-center.x, -center.y, 0);
    // Later children are painted over earlier ones, which is the order that hit testing and input
    // reverse.
    for (size_t i = 0; i < childObjects.size(); ++i)
        childObjects[static_cast<int>(i)]->draw();

    if (clipped) {
        rs->setOrthoProjection(savedProjection);
        rs->setViewport(savedViewport);
    }
    // Puts back the parent's matrix, so that the next sibling does not start from this object's
    // transform.
    rs->modelviewMatrix = savedModelview;
    rs->applyModelviewMatrix(rs->modelviewMatrix);
}

void Object::drawContent() {}

void Object::drawDebug() {
    tarvo::RenderSystem* rs = tarvo::renderSystem;
    if (!rs)
        return;
    const vtypes::Rectangle r = getDrawRect();
    if (debugColor.a > 0)
        rs->drawFilledRect(r, debugColor);
    tarvo::Color outline(0, 255, 255, 96);
    if (hitTest == HIT_TEST_DISABLED) {
        outline = tarvo::Color(255, 255, 0, 96);
    } else if (hitTest == HIT_TEST_DISABLED_RECURSIVE) {
        outline = tarvo::Color(255, 0, 0, 96);
    } else if (hitTest == HIT_TEST_ENABLED) {
        // An enabled object below a recursively disabled ancestor cannot be hit, so it is outlined
        // in cyan instead of green. Yellow marks the plain disabled mode and red the recursive
        // one.
        bool underRecursive = false;
        for (const Object* o = parent; o; o = o->parent)
            underRecursive = underRecursive || o->hitTest == HIT_TEST_DISABLED_RECURSIVE;
        outline = underRecursive ? tarvo::Color(0, 255, 255, 96) : tarvo::Color(0, 255, 0, 96);
    }
    rs->drawRect(r, outline);
    // Drawn in the space of drawContent(), so these two small squares mark the center, the point
    // the object turns and scales about.
    rs->drawRect(vtypes::Rectangle(-1, -1, 2, 2), tarvo::Color(255, 255, 255, 255));
    rs->drawRect(vtypes::Rectangle(-3, -3, 6, 6), tarvo::Color(0, 255, 0, 255));
}

}  // namespace tarvoui
