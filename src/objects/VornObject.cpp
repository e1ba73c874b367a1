/*
 * Supplies small building blocks for scene objects: pausing, dragging, countdowns, and destruction
 * at a later moment. Objects that destroy themselves or their parent do not do it inside their own
 * update or event handler; they hand the target to a QueuedDestruction, which queues an
 * ObjectDestructorEvent on the target's dataset. The holder of the QueuedDestruction drops it when
 * it goes away itself, so a pending request is withdrawn along with its sender.
 */
#include <vorn/objects/VornObject.h>

#include <tarvoui/dataset.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>
#include <yktypes/exceptions.h>

namespace vorn {

using tarvoui::PropertyDescription;
using tarvoui::PropertyDescriptions;
namespace propertytext = tarvoui::propertytext;

// ---- VornObject, PausableObject, ItemReceiver ----

VornObject::~VornObject() = default;

ystr VornObject::getClassName() const
{
    return "VornObject";
}

tarvoui::Object* PausableObject::create(const ystr& name, vtypes::Rectangle rect)
{
    return new PausableObject(name, rect);
}

ystr PausableObject::getClassName() const
{
    return "PausableObject";
}

void PausableObject::update(float dt)
{
    // The update still runs during a pause, but with a step of zero.
    Object::update(session().paused ? 0.0f : dt);
}

tarvoui::Object* ItemReceiver::create(const ystr& name, vtypes::Rectangle rect)
{
    return new ItemReceiver(name, rect);
}

ystr ItemReceiver::getClassName() const
{
    return "ItemReceiver";
}

Chapter* getObjectChapter(const tarvoui::BaseObject* object)
{
    // Null for a null object, for one without a dataset, and for one whose dataset is not a
    // Chapter.
    return object ? dynamic_cast<Chapter*>(object->getDataset()) : nullptr;
}

// ---- ObjectDestructorEvent and the queued destruction ----

void ObjectDestructorEvent::execute(tarvoui::EventInfo* info)
{
    // The target may have left its dataset between queueing and this call; then there is nothing
    // left to do.
    tarvoui::BaseObject* object = info ? info->baseObject : nullptr;
    if (!object || !object->getDataset())
        return;
    try {
        object->getDataset()->destroyObjects(object);
    } catch (const yktypes::exception& e) {
        // A failed destruction does not stop the caller. It is shown as a warning in debug mode
        // and passes without a message otherwise.
        if (scriptHost() && scriptHost()->isDebugMode())
            scriptHost()->showError("WARNING: " + e.getMessage());
    }
}

namespace {

// A dataset that still exists: registered, and the framework is not tearing the registry down.
bool isLiveDataset(tarvoui::Dataset* dataset)
{
    if (!dataset || tarvoui::isShuttingDown())
        return false;
    // Only pointer values are compared, so a dataset that no longer exists is not dereferenced by
    // the check.
    for (const auto& entry : tarvoui::datasets)
        if (entry.second == dataset)
            return true;
    return false;
}

} // namespace

// Holds at most one request: an earlier one is dropped first, even if the new target has no
// dataset and nothing gets queued.
void QueuedDestruction::queue(tarvoui::Object* target)
{
    drop();
    tarvoui::Dataset* dataset = target->getDataset();
    if (!dataset)
        return;
    event = new ObjectDestructorEvent();
    queuedOn = dataset;
    dataset->queueCallback(event, tarvoui::EventInfo(target));
}

void QueuedDestruction::drop()
{
    if (!event)
        return;
    // The event is taken out of the queue before the reference to it is released. If the dataset
    // is gone, only the release remains. With both fields nulled, a further drop does nothing, so
    // the release hook and the destructor can each call it.
    if (isLiveDataset(queuedOn))
        queuedOn->removeQueuedCallbacks(event);
    tarvoui::Event::release(event);
    event = nullptr;
    queuedOn = nullptr;
}

// ---- DraggableContainer ----

tarvoui::Object* DraggableContainer::create(const ystr& name, vtypes::Rectangle rect)
{
    return new DraggableContainer(name, rect);
}

const PropertyDescriptions& DraggableContainer::propertyDescriptions()
{
    static const PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        Object::propertyDescriptions(), {{"draggable", PropertyDescription::Bool},
                                         {"new_x", PropertyDescription::Float},
                                         {"new_y", PropertyDescription::Float}});
    return list;
}

PropertyDescriptions DraggableContainer::getPropertyDescriptions() const
{
    return propertyDescriptions();
}

ystr DraggableContainer::getProperty(const ystr& name) const
{
    if (name == "draggable")
        return propertytext::fromBool(draggable);
    if (name == "new_x")
        return propertytext::fromFloat(newPosition.x);
    if (name == "new_y")
        return propertytext::fromFloat(newPosition.y);
    return Container::getProperty(name);
}

bool DraggableContainer::setProperty(const ystr& name, const ystr& value)
{
    if (name == "draggable") {
        draggable = propertytext::toBool(value);
        // Switching dragging off in the middle of a drag ends it at once, and listeners still get
        // their EndDrag.
        if (!draggable && dragging)
            endDrag();
        return true;
    }
    if (name == "new_x") {
        newPosition.x = propertytext::toFloat(value);
        return true;
    }
    if (name == "new_y") {
        newPosition.y = propertytext::toFloat(value);
        return true;
    }
    return Container::setProperty(name, value);
}

// The container's own rectangle does not count. A point hits only through a child that is visible,
// not fully transparent, open to hit testing, and itself contains the point.
bool DraggableContainer::isPointInside(float x, float y)
{
    for (tarvoui::Object* child : childObjects)
        if (child->isVisible() && child->getColor().a != 0 && child->hitTest == HIT_TEST_ENABLED &&
            child->isPointInside(x, y))
            return true;
    return false;
}

void DraggableContainer::endDrag()
{
    dragging = false;
    triggerEvent("EndDrag", nullptr);
}

void DraggableContainer::update(float dt)
{
    // A pause or a scene lock counts as letting go, so it also ends a running drag. When this is
    // true, scriptHost() is known to be non-null, and the code below relies on that.
    const bool pressed = scriptHost() && scriptHost()->isLeftPointerPressed() && !session().sceneLocked && !session().paused;
    // Positions are in the parent's space: without a parent there is nothing to drag in.
    if (pressed && !wasPressed && draggable && parent) {
        const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
        if (isPointInside(cursor)) {
            tarvoui::Object* root = scriptHost()->getRootObject();
            tarvoui::Object* under = root ? root->getChildUnderPoint(cursor) : nullptr;
            // The topmost object at the cursor must be this container or something inside it, so
            // an object lying over it blocks the drag.
            if (under && (under == this || under->isDescendantOf(this))) {
                dragging = true;
                triggerEvent("BeginDrag", nullptr);
                // Remembers where the container was gripped. With the cursor at (120, 80) and the
                // container at (100, 50) the offset is (20, 30); moving the cursor to (130, 80)
                // then gives the candidate (110, 50).
                dragOffset = parent->transformToLocalSpace(cursor, nullptr) - getPosition();
            }
        }
    }
    // Checked before the move below, which uses parent without a test of its own.
    if (dragging && (!pressed || !parent))
        endDrag();
    if (dragging) {
        const vtypes::Vector2 candidate =
            parent->transformToLocalSpace(tarvoui::getCursorPosition(), nullptr) - dragOffset;
        if (candidate.x != rect.x || candidate.y != rect.y) {
            // Stored before the event, so a listener can read the proposed place as new_x and
            // new_y. The container moves itself only if triggerEvent returns false.
            newPosition = candidate;
            if (!triggerEvent("UpdatePosition", nullptr))
                setPosition(candidate.x, candidate.y);
        }
    }
    wasPressed = pressed;
    Object::update(dt);
}

// ---- DelayedObject ----

DelayedObject::~DelayedObject()
{
    destruction.drop();
}

void DelayedObject::releaseForDeferredDeletion()
{
    // Withdraws the request already at this point, without waiting for the destructor to run.
    destruction.drop();
    VornObject::releaseForDeferredDeletion();
}

const PropertyDescriptions& DelayedObject::propertyDescriptions()
{
    static const PropertyDescriptions list =
        tarvoui::chainPropertyDescriptions(Object::propertyDescriptions(), {{"delay", PropertyDescription::Float}});
    return list;
}

PropertyDescriptions DelayedObject::getPropertyDescriptions() const
{
    return propertyDescriptions();
}

ystr DelayedObject::getProperty(const ystr& name) const
{
    if (name == "delay")
        return propertytext::fromFloat(delay);
    return VornObject::getProperty(name);
}

bool DelayedObject::setProperty(const ystr& name, const ystr& value)
{
    if (name == "delay") {
        delay = propertytext::toFloat(value);
        return true;
    }
    return VornObject::setProperty(name, value);
}

// Returns true once, in the update that takes the delay below zero. A delay of 0.5 with steps of
// 0.25 goes to 0.25, 0 and -0.25, so the third call fires. After that, or with a negative delay
// from the start, it returns false until a new delay is set. The "delay" property therefore reads
// as the time left.
bool DelayedObject::countDown(float dt)
{
    if (delay < 0.0f)
        return false;
    delay -= dt;
    return delay < 0.0f;
}

// ---- DelayedCall ----

tarvoui::Object* DelayedCall::create(const ystr& name, vtypes::Rectangle rect)
{
    return new DelayedCall(name, rect);
}

ystr DelayedCall::getClassName() const
{
    return "DelayedCall";
}

void DelayedCall::update(float dt)
{
    VornObject::update(dt);
    if (countDown(dt)) {
        // The callback is queued first, so it runs before the object goes, in the same event step.
        triggerEvent("callback", nullptr);
        destruction.queue(this);
    }
}

// ---- ObjectDestructor ----

tarvoui::Object* ObjectDestructor::create(const ystr& name, vtypes::Rectangle rect)
{
    return new ObjectDestructor(name, rect);
}

ystr ObjectDestructor::getClassName() const
{
    return "ObjectDestructor";
}

void ObjectDestructor::update(float dt)
{
    // Neither its children nor its animators update.
    if (parent && countDown(dt))
        destruction.queue(parent);
}

// ---- SceneSwitchDestructor ----

tarvoui::Object* SceneSwitchDestructor::create(const ystr& name, vtypes::Rectangle rect)
{
    return new SceneSwitchDestructor(name, rect);
}

SceneSwitchDestructor::~SceneSwitchDestructor()
{
    destruction.drop();
}

void SceneSwitchDestructor::releaseForDeferredDeletion()
{
    destruction.drop();
    VornObject::releaseForDeferredDeletion();
}

void SceneSwitchDestructor::notifyEvent(const ystr& type, tarvoui::EventInfo* info)
{
    // The base class sees the event before the parent's destruction is queued. The parent is not
    // destroyed inside this call.
    VornObject::notifyEvent(type, info);
    if (type == "SceneChanging" && parent)
        destruction.queue(parent);
}

ystr SceneSwitchDestructor::getClassName() const
{
    return "SceneSwitchDestructor";
}

const PropertyDescriptions& SceneSwitchDestructor::propertyDescriptions()
{
    static const PropertyDescriptions list =
        tarvoui::chainPropertyDescriptions(Object::propertyDescriptions(), {{"chapter", PropertyDescription::String}});
    return list;
}

PropertyDescriptions SceneSwitchDestructor::getPropertyDescriptions() const
{
    return propertyDescriptions();
}

ystr SceneSwitchDestructor::getProperty(const ystr& name) const
{
    if (name == "chapter")
        return chapter;
    return VornObject::getProperty(name);
}

bool SceneSwitchDestructor::setProperty(const ystr& name, const ystr& value)
{
    if (name == "chapter") {
        chapter = value;
        return true;
    }
    return VornObject::setProperty(name, value);
}

} // namespace vorn
