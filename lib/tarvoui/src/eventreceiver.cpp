/*
 * Keeps a map from event names to handlers and turns triggers into calls queued on the dataset. A
 * trigger does not run the handler: it looks it up and hands it to the dataset's queue with the
 * arguments. The receiver owns its registered handlers, and each path that gives one up first
 * removes its queued calls and then releases it. Without a dataset handlers can still be
 * registered, but triggers find nothing to queue.
 */
#include "tarvoui/eventreceiver.h"

#include "tarvoui/dataset.h"
#include "tarvoui/tarvoui.h"

#include <yktypes/log.h>

namespace tarvoui {

EventReceiver::~EventReceiver() { deleteEvents(); }

void EventReceiver::deleteEvents() {
    // A dataset's own queue goes away with it; every other receiver leaves no call of a deleted
    // handler behind in its dataset's queue.
    Dataset* queueOwner = (dataset && static_cast<EventReceiver*>(dataset) != this) ? dataset : nullptr;
    for (auto& entry : events) {
        // The queue must be cleared before the release, because release may delete the handler
        // while the queue still refers to it.
        if (queueOwner)
            queueOwner->removeQueuedCallbacks(entry.second);
        Event::release(entry.second);
    }
    events.clear();
}

// Cancels the pending calls only; the handlers stay registered and can be triggered again.
void EventReceiver::dropQueuedCalls() {
    if (!dataset)
        return;
    for (auto& entry : events)
        dataset->removeQueuedCallbacks(entry.second);
}

void EventReceiver::notifyEvent(const ystr&, EventInfo*) {}

Event* EventReceiver::getEvent(const ystr& type) const {
    auto it = events.find(type);
    return it == events.end() ? nullptr : it->second;
}

// On success the receiver owns the handler; a null one is rejected with false. An event belongs
// under one name of one receiver, since each map entry is released separately.
bool EventReceiver::registerEvent(const ystr& type, Event* event) {
    if (!event)
        return false;
    ystr name = type;
    const ystr replacement = Event::replacementOfDeprecatedName(type);
    if (!replacement.empty()) {
        yktypes::Log::warnf(logTag, "The event '%s' is deprecated. Used '%s' instead.", type.c_str(),
                            replacement.c_str());
        name = replacement;
    }
    // Registering the same handler again must stop here, otherwise unregisterEvent would release
    // the object that is about to be stored.
    if (getEvent(name) == event)
        return true;
    unregisterEvent(name);
    events[name] = event;
    return true;
}

// Looks the name up as given, without translating deprecated names. Returns false if nothing was
// registered under it.
bool EventReceiver::unregisterEvent(const ystr& type) {
    auto it = events.find(type);
    if (it == events.end())
        return false;
    Event* event = it->second;
    events.erase(it);
    if (dataset)
        dataset->removeQueuedCallbacks(event);
    Event::release(event);
    return true;
}

// A non-null result also guarantees a dataset, which is why the triggerEvent overloads use it
// without a check of their own.
Event* EventReceiver::boundEventToQueue(const ystr& type) const {
    return dataset ? getEvent(type) : nullptr;
}

// True means that the call was queued, not that the handler has run.
bool EventReceiver::triggerEvent(const ystr& type, void* userData) {
    Event* event = boundEventToQueue(type);
    if (event)
        dataset->queueCall(event, this, userData);
    return event != nullptr;
}

bool EventReceiver::triggerEvent(const ystr& type, const ystr& string, void* userData) {
    Event* event = boundEventToQueue(type);
    if (event)
        dataset->queueCall(event, this, string, userData);
    return event != nullptr;
}

bool EventReceiver::triggerEvent(const ystr& type, int buttonCode, const ystr& string, void* userData) {
    Event* event = boundEventToQueue(type);
    if (event)
        dataset->queueCall(event, this, buttonCode, string, userData);
    return event != nullptr;
}

bool EventReceiver::triggerEvent(const ystr& type, int keyCode, vtypes::Vector2 position, const ystr& string,
                                 void* userData) {
    Event* event = boundEventToQueue(type);
    if (event)
        dataset->queueCall(event, this, keyCode, position, string, userData);
    return event != nullptr;
}

// The cursor position is read now, at the trigger, and not when the queued call is run.
bool EventReceiver::triggerEvent(const ystr& type, int keyCode, const ystr& string) {
    return EventReceiver::triggerEvent(type, keyCode, getCursorPosition(), string, nullptr);
}

bool EventReceiver::triggerEvent(const ystr& type, int keyCode) {
    return EventReceiver::triggerEvent(type, keyCode, getCursorPosition(), ystr(), nullptr);
}

}  // namespace tarvoui
