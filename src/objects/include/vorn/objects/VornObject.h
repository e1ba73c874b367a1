#pragma once
// The engine's own object classes beside the framework's widgets: the common base, the object whose
// subtree stands still during a pause, the item-receiver marker, the draggable container, the delayed
// call, and the two destructors that remove their parent. Objects never delete themselves or their
// parents inside an update or a notification: they queue an ObjectDestructorEvent on a dataset, which
// runs at that dataset's queued-event step.

#include <tarvoui/container.h>
#include <tarvoui/event.h>
#include <tarvoui/object.h>
#include <vtypes/vector2.h>
#include <yktypes/ystr.h>

namespace vorn {

class Chapter;

class VornObject : public tarvoui::Object {
public:
    using Object::Object;
    ~VornObject() override;
    ystr getClassName() const override;
};

// Updates its subtree with a time step of 0 while the session is paused.
class PausableObject : public tarvoui::Object {
public:
    using Object::Object;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);
    ystr getClassName() const override;
    void update(float dt) override;
};

// Marks the objects that take an inventory item dropped on them outside the viewport.
class ItemReceiver : public tarvoui::Container {
public:
    using Container::Container;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);
    ystr getClassName() const override;
};

// A container the player drags by pressing on one of its children. It raises "BeginDrag",
// "UpdatePosition" (then the handler moves it; without one it follows the pointer) and "EndDrag".
// Its class name stays the container's.
class DraggableContainer : public tarvoui::Container {
public:
    using Container::Container;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    static const tarvoui::PropertyDescriptions& propertyDescriptions();
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float dt) override;
    using Object::isPointInside;
    // A visible, hit-testable child with some alpha holds the point; the container's own area does not count.
    bool isPointInside(float x, float y) override;

    bool isDragging() const { return dragging; }

private:
    bool draggable = true;
    bool dragging = false;
    bool wasPressed = false;
    vtypes::Vector2 dragOffset;
    vtypes::Vector2 newPosition;

    void endDrag();
};

// Destroys the object named by its event record through that object's dataset.
class ObjectDestructorEvent : public tarvoui::Event {
public:
    void execute(tarvoui::EventInfo* info) override;
};

// The destruction an object has queued: the event, owned, and the dataset whose queue holds it. Dropping
// it takes the waiting entries out of that queue first, so a queue never refers to a deleted event; an
// event that is running when it is dropped is deleted when its call returns.
class QueuedDestruction {
public:
    QueuedDestruction() = default;
    ~QueuedDestruction() { drop(); }
    QueuedDestruction(const QueuedDestruction&) = delete;
    QueuedDestruction& operator=(const QueuedDestruction&) = delete;

    // Queues the destruction of target on its dataset; a queued one before is dropped. Without a
    // dataset nothing is queued.
    void queue(tarvoui::Object* target);
    void drop();
    ObjectDestructorEvent* getEvent() const { return event; }

private:
    ObjectDestructorEvent* event = nullptr;
    tarvoui::Dataset* queuedOn = nullptr;
};

// The common part of DelayedCall and ObjectDestructor: the "delay" property, counted down by the
// subclass's update, and the destruction it queues once the delay has passed (dropped when the
// object goes first). No factory type of its own.
class DelayedObject : public VornObject {
public:
    using VornObject::VornObject;
    ~DelayedObject() override;

    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    static const tarvoui::PropertyDescriptions& propertyDescriptions();
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;

    float getDelay() const { return delay; }
    void setDelay(float seconds) { delay = seconds; }

protected:
    void releaseForDeferredDeletion() override;
    // Takes dt off the delay; true on the one update in which it falls below 0. A delay below 0
    // already stays as it is.
    bool countDown(float dt);

    QueuedDestruction destruction;

private:
    float delay = 0.0f;
};

// Raises "callback" once, after `delay` seconds of updates, then destroys itself.
class DelayedCall : public DelayedObject {
public:
    using DelayedObject::DelayedObject;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    ystr getClassName() const override;
    void update(float dt) override;
};

// Destroys its parent (and so itself) after `delay` seconds of updates.
class ObjectDestructor : public DelayedObject {
public:
    using DelayedObject::DelayedObject;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    ystr getClassName() const override;
    void update(float dt) override;
};

// Destroys its parent when a scene switch begins ("SceneChanging").
class SceneSwitchDestructor : public VornObject {
public:
    using VornObject::VornObject;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);
    ~SceneSwitchDestructor() override;

    void notifyEvent(const ystr& type, tarvoui::EventInfo* info) override;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    static const tarvoui::PropertyDescriptions& propertyDescriptions();
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;

protected:
    void releaseForDeferredDeletion() override;

private:
    ystr chapter;
    QueuedDestruction destruction;
};

// The object's dataset as a chapter, or null when it has none or it is another kind of dataset.
Chapter* getObjectChapter(const tarvoui::BaseObject* object);

} // namespace vorn
