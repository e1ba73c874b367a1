/*
 * Keeps the tree that objects and animators form: their shared properties, the walk that updates
 * them, their deletion and the drawing order of siblings. update visits the children inside a
 * Pass, and while one is running dispose only marks an object as destroyed and queues it, leaving
 * the delete to deleteDoomed. childObjects is ordered from bottom to top; setZOrder has the parent
 * move a single child by placeChild, while sortChildren restores the order of the whole list.
 */
#include "tarvoui/baseobject.h"

#include "tarvoui/animator.h"
#include "tarvoui/dataset.h"
#include "tarvoui/object.h"
#include "tarvoui/tarvoui.h"

#include <algorithm>

namespace tarvoui {

BaseObject::BaseObject(const ystr& name) : name(name) {}

BaseObject::~BaseObject() {
    // dispose has already called this for an object that went through it, so releaseWatches must
    // bear a second call.
    releaseWatches();
    objectNamesChanged();
}

ystr BaseObject::getClassName() const { return "BaseObject"; }

Dataset* BaseObject::getDataset() const { return dataset; }

bool BaseObject::isAnimated() const { return false; }

bool BaseObject::isWaitingAnimation() const { return false; }

const PropertyDescriptions& BaseObject::propertyDescriptions() {
    static const PropertyDescriptions list = chainPropertyDescriptions({}, {
        {"name", PropertyDescription::String},
        {"tag", PropertyDescription::String},
        {"full_name", PropertyDescription::String},
        {"enabled", PropertyDescription::Bool},
        {"zorder", PropertyDescription::Int},
    });
    return list;
}

PropertyDescriptions BaseObject::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr BaseObject::getProperty(const ystr& property) const {
    if (property == "name")
        return name;
    if (property == "tag")
        return tag;
    if (property == "full_name")
        return getFullName();
    if (property == "enabled")
        return propertytext::fromBool(enabled);
    if (property == "zorder")
        return propertytext::fromInt(zOrder);
    return "";
}

// name and full_name can be read but not set here. A result of false means the key was not handled
// and nothing changed.
bool BaseObject::setProperty(const ystr& property, const ystr& value) {
    if (property == "tag") {
        tag = value;
        return true;
    }
    if (property == "enabled") {
        setEnabled(propertytext::toBool(value));
        return true;
    }
    if (property == "zorder") {
        setZOrder(propertytext::toInt(value));
        return true;
    }
    return false;
}

bool BaseObject::setNumberProperty(const ystr& property, double value) {
    if (property == "enabled") {
        setEnabled(propertytext::boolFromNumber(value));
        return true;
    }
    int whole = 0;
    if (property == "zorder" && propertytext::intFromNumber(value, whole)) {
        setZOrder(whole);
        return true;
    }
    return false;
}

void BaseObject::setEnabled(bool value) {
    if (value == enabled)
        return;
    enabled = value;
    // The field is already changed when the event goes out, so a handler reads the new state.
    // Setting the same value again sends nothing.
    notifyEvent(Event::EnabledChanged, nullptr);
}

void BaseObject::setZOrder(int value) {
    if (value == zOrder)
        return;
    // placeChild compares z-orders, so the field has to be set first. Going from 5 to 7 between
    // siblings at 0 and 9 moves nothing, and the cursor caches stay.
    zOrder = value;
    // What the pointer is over is looked for again in the new order.
    if (parent && parent->placeChild(this))
        for (Object* o = parent; o; o = o->parent)
            if (o->childUnderCursorValid)
                o->clearChildUnderCursor();
}

void BaseObject::update(float timeDelta) {
    // Most objects of a tree are leaves: they copy no list.
    if (childObjects.empty() && childAnimators.empty())
        return;
    // Has to exist before the first child runs: during a pass dispose only queues objects, so the
    // pointers in the copied list stay valid even if a child is disposed of on the way.
    Pass pass;
    // A copy, because a child's update may change the child lists. Child objects come first, then
    // the animators.
    const yarray<BaseObject*> children = getChildren();
    for (BaseObject* child : children) {
        // A child's update may have disposed of this very object; the remaining children are then
        // left alone.
        if (destroyed)
            return;
        if (!child->destroyed)
            child->update(timeDelta);
    }
}

void BaseObject::dispose(BaseObject* object) {
    if (!object)
        return;
    // Whoever watches it lets go now, not when the pass ends.
    object->releaseWatches();
    if (!Pass::running()) {
        delete object;
        return;
    }
    // Already queued: a second entry in doomed would mean deleting the object twice.
    if (object->destroyed)
        return;
    object->destroyed = true;
    object->releaseForDeferredDeletion();
    Pass::doomed.push_back(object);
}

void BaseObject::releaseForDeferredDeletion() {
    // The object stays in memory until the queue is deleted, but without events or a dataset. From
    // here on getFullName returns just the name.
    deleteEvents();
    dataset = nullptr;
}

void BaseObject::Pass::deleteDoomed() {
    // A destructor may destroy further objects; they are deleted at once, no pass running.
    yarray<BaseObject*> list;
    list.swap(doomed);
    for (BaseObject* object : list)
        delete object;
}

ystr BaseObject::getFullName() const {
    if (!dataset)
        return name;
    return dataset->getName() + "." + name;
}

bool BaseObject::isDerivedEnabled() const {
    for (const BaseObject* node = this; node; node = node->parent)
        if (!node->enabled)
            return false;
    return true;
}

bool BaseObject::isDescendantOf(const BaseObject* other) const {
    if (!other)
        return false;
    // Starts at the parent, so an object is not its own descendant.
    for (const BaseObject* node = parent; node; node = node->parent)
        if (node == other)
            return true;
    return false;
}

yarray<BaseObject*> BaseObject::getChildren() const {
    yarray<BaseObject*> children;
    children.reserve(childObjects.size() + childAnimators.size());
    children.insert(children.end(), childObjects.begin(), childObjects.end());
    children.insert(children.end(), childAnimators.begin(), childAnimators.end());
    return children;
}

yarray<BaseObject*> BaseObject::getDescendants() const {
    yarray<BaseObject*> list;
    appendDescendants(list);
    return list;
}

// Direct children come before grandchildren: objects A and B and animator M, where A has a child
// C, give A, B, M, C.
void BaseObject::appendDescendants(yarray<BaseObject*>& list) const {
    list.insert(list.end(), childObjects.begin(), childObjects.end());
    list.insert(list.end(), childAnimators.begin(), childAnimators.end());
    for (const Object* child : childObjects)
        child->appendDescendants(list);
}

namespace {

// The order of siblings, bottom to top: by band, then, within band 0, by ascending z-order.
bool liesBelow(const Object* a, const Object* b) {
    if (a->band != b->band)
        return a->band < b->band;
    // Outside band 0 the z-order has no say: siblings of such a band compare equal, and the stable
    // sort leaves them in the order they were in.
    return a->band == 0 && a->zOrder < b->zOrder;
}

}  // namespace

bool BaseObject::sortChildren() {
    if (childObjects.size() < 2)
        return false;
    // Children are mostly appended in order: a sorted list is left as it is, without the sort's buffer.
    if (std::is_sorted(childObjects.begin(), childObjects.end(), liesBelow))
        return false;
    std::stable_sort(childObjects.begin(), childObjects.end(), liesBelow);
    return true;
}

bool BaseObject::placeChild(const BaseObject* child) {
    const auto found = std::find(childObjects.begin(), childObjects.end(), child);
    if (found == childObjects.end())
        return false;
    Object* const object = *found;
    const size_t from = size_t(found - childObjects.begin());
    childObjects.erase(found);
    // The binary searches below need a sorted list. If the other children aren't in order, the
    // object goes back to its old place and the full sort decides.
    if (!std::is_sorted(childObjects.begin(), childObjects.end(), liesBelow)) {
        childObjects.insert(childObjects.begin() + std::ptrdiff_t(from), object);
        return sortChildren();
    }
    // The stable sort's place: among the siblings it compares equal to, after those that were below it
    // and before those that were above.
    const size_t low = size_t(std::lower_bound(childObjects.begin(), childObjects.end(), object, liesBelow) -
                              childObjects.begin());
    const size_t high = size_t(std::upper_bound(childObjects.begin(), childObjects.end(), object, liesBelow) -
                               childObjects.begin());
    // With the others at z-orders 0, 5, 5, 9 in band 0 and the object now at 5, low is 1 and high
    // is 3: from index 0 it moves to 1, from 2 it stays, from 4 it moves to 3.
    const size_t to = std::clamp(from, low, high);
    childObjects.insert(childObjects.begin() + std::ptrdiff_t(to), object);
    return to != from;
}

}  // namespace tarvoui
