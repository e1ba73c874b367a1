#pragma once
// A receiver of named events: a table from event name to handler. Raising an event (triggerEvent)
// queues the handler with a new EventInfo on the receiver's dataset; the dataset's event step runs it.
// notifyEvent is the immediate hook through which the framework reports its own state changes.
//
// A class that overrides one triggerEvent form should add `using EventReceiver::triggerEvent;`.
//
// EventForwarder gives a part that an object carries (its button part, its text part) the six forms,
// each raising the event on the carrier's receiver; the carrier's own overrides therefore apply.

#include <tarvoui/event.h>
#include <vtypes/vector2.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {

class Animator;
class BaseObject;
class Dataset;
class Object;

// Byte order of event names, as std::string compares them. Names are short and mostly differ in
// their first bytes: an inline loop beats a call to memcmp for each node of the table.
struct EventNameLess {
    bool operator()(const ystr& a, const ystr& b) const noexcept {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        const unsigned char* p = reinterpret_cast<const unsigned char*>(a.data());
        const unsigned char* q = reinterpret_cast<const unsigned char*>(b.data());
        for (std::size_t i = 0; i < common; ++i)
            if (p[i] != q[i])
                return p[i] < q[i];
        return a.size() < b.size();
    }
};

class EventReceiver {
public:
    EventReceiver() = default;
    EventReceiver(const EventReceiver&) = delete;
    EventReceiver& operator=(const EventReceiver&) = delete;
    // Deletes the bound events, first dropping their queued calls from the dataset's queue.
    virtual ~EventReceiver();

    virtual void notifyEvent(const ystr& type, EventInfo* args);
    // Each form returns false and queues nothing when no handler is bound under type or the receiver
    // has no dataset to queue on.
    virtual bool triggerEvent(const ystr& type, void* userData);
    virtual bool triggerEvent(const ystr& type, const ystr& string, void* userData);
    virtual bool triggerEvent(const ystr& type, int buttonCode, const ystr& string, void* userData);
    virtual bool triggerEvent(const ystr& type, int keyCode, vtypes::Vector2 position, const ystr& string,
                              void* userData);
    // These two take the position from the framework's cursor.
    virtual bool triggerEvent(const ystr& type, int keyCode, const ystr& string);
    virtual bool triggerEvent(const ystr& type, int keyCode);

    // Binds event under type (a deprecated name is replaced by its current one, with a warning) and
    // takes it over; a handler bound before under that name is deleted. Null: false.
    bool registerEvent(const ystr& type, Event* event);
    // Drops the queued calls of the handler, deletes it; false when nothing is bound under type.
    bool unregisterEvent(const ystr& type);
    // The handler bound under type, or null.
    Event* getEvent(const ystr& type) const;

    // The dataset whose queue receives this receiver's events; null until registered in one.
    Dataset* dataset = nullptr;
    // Event name (compared byte by byte) to its handler; owned.
    ymap<ystr, Event*, EventNameLess> events;

    // This receiver as each of the framework's receiver classes (null where it is not one), found by
    // a run-time type test on first use and kept: the class of an object does not change.
    struct TypedViews {
        BaseObject* baseObject = nullptr;
        Object* object = nullptr;
        Animator* animator = nullptr;
        Dataset* dataset = nullptr;
    };
    const TypedViews& getTypedViews() { return typedViewsKnown ? typedViews : findTypedViews(); }

protected:
    // Unbinds and deletes every handler, dropping their queued calls first.
    void deleteEvents();

private:
    friend class Dataset;
    // Removes the queued calls of every bound handler from the dataset's queue (a receiver that
    // leaves its dataset takes its pending calls with it).
    void dropQueuedCalls();

    TypedViews typedViews;
    bool typedViewsKnown = false;
    const TypedViews& findTypedViews();

    // The handler to queue for type: null when none is bound or there is no dataset.
    Event* boundEventToQueue(const ystr& type) const;
};

class EventForwarder {
public:
    // The carrier is only stored: a carrier passes itself while it is being constructed.
    explicit EventForwarder(EventReceiver* carrier) : carrier(carrier) {}
    virtual ~EventForwarder() = default;

    // Virtual, like the receiver's own: a carrier class that overrides a form overrides it for both
    // bases with one function, so a call through either base reaches it. Such an override raises the
    // event through EventReceiver's form, never through these (they lead back to the carrier).
    virtual bool triggerEvent(const ystr& type, void* userData) { return carrier->triggerEvent(type, userData); }
    virtual bool triggerEvent(const ystr& type, const ystr& string, void* userData) {
        return carrier->triggerEvent(type, string, userData);
    }
    virtual bool triggerEvent(const ystr& type, int buttonCode, const ystr& string, void* userData) {
        return carrier->triggerEvent(type, buttonCode, string, userData);
    }
    virtual bool triggerEvent(const ystr& type, int keyCode, vtypes::Vector2 position, const ystr& string,
                              void* userData) {
        return carrier->triggerEvent(type, keyCode, position, string, userData);
    }
    virtual bool triggerEvent(const ystr& type, int keyCode, const ystr& string) {
        return carrier->triggerEvent(type, keyCode, string);
    }
    virtual bool triggerEvent(const ystr& type, int keyCode) { return carrier->triggerEvent(type, keyCode); }

private:
    EventReceiver* carrier;
};

}  // namespace tarvoui
