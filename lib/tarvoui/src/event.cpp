/*
 * Defines the event name strings, the life cycle of a handler, and the argument record handed to
 * it. A handler runs through run, which counts active calls, while release deletes it at once or
 * leaves the deletion to the last active call, so a handler can be released from inside its own
 * execution. EventInfo carries the receiver together with pointers to its concrete kinds. Those
 * pointers come either from the constructor's argument type or from the views the receiver stores
 * about itself.
 */
#include "tarvoui/event.h"

#include "tarvoui/animator.h"
#include "tarvoui/dataset.h"
#include "tarvoui/object.h"

namespace tarvoui {

// Handlers are looked up by these strings. The right-hand column of the table in
// replacementOfDeprecatedName repeats some of them as literals, so a value changed here has to
// change there too.
const ystr Event::RegisteredInDataset = "RegisteredInDataset";
const ystr Event::UnregisteredFromDataset = "UnregisteredFromDataset";
const ystr Event::AttachedToObject = "AttachedToObject";
const ystr Event::DetachedFromObject = "DetachedFromObject";
const ystr Event::MouseDown = "MouseDown";
const ystr Event::MouseUp = "MouseUp";
const ystr Event::MouseMove = "MouseMove";
const ystr Event::MouseScroll = "MouseScroll";
const ystr Event::MouseCancel = "MouseCancel";
const ystr Event::Click = "Click";
const ystr Event::KeyDown = "KeyDown";
const ystr Event::KeyUp = "KeyUp";
const ystr Event::ButtonDown = "ButtonDown";
const ystr Event::ButtonUp = "ButtonUp";
const ystr Event::ButtonTrigger = "ButtonTrigger";
const ystr Event::EnabledChanged = "EnabledChanged";
const ystr Event::Resized = "Resized";
const ystr Event::FocusGained = "FocusGained";
const ystr Event::FocusLost = "FocusLost";
const ystr Event::HoverStarted = "HoverStarted";
const ystr Event::HoverFinished = "HoverFinished";
const ystr Event::TextChanged = "TextChanged";
const ystr Event::TextKeyChanged = "TextKeyChanged";
const ystr Event::LocalizationChanged = "LocalizationChanged";
const ystr Event::SubmitEditText = "SubmitEditText";
const ystr Event::ScrollSkinChanged = "ScrollSkinChanged";
const ystr Event::SetProgressValue = "SetProgressValue";
const ystr Event::DelayExpired = "DelayExpired";

// The local guard raises runningCalls before execute and lowers it on every way out, including an
// exception. Nested runs of one handler count up, for example to 2, and only the outermost guard
// brings the count back to 0 and may delete the object. Nothing may touch the members after the
// guard is gone.
void Event::run(EventInfo* args) {
    struct Running {
        Event* event;
        explicit Running(Event* event) : event(event) { ++event->runningCalls; }
        ~Running() {
            if (--event->runningCalls == 0 && event->released)
                delete event;
        }
    } running(this);
    execute(args);
}

// Takes over the caller's ownership, so the pointer must not be used afterwards. Null is ignored.
void Event::release(Event* event) {
    if (!event)
        return;
    if (event->runningCalls > 0)
        event->released = true;
    else
        delete event;
}

// Exact match against the old names; "Submit" gives "SubmitEditText". An empty result means that
// the name is not deprecated. No replacement is itself listed as an old name, so one lookup is
// enough.
ystr Event::replacementOfDeprecatedName(const ystr& name) {
    static const char* const table[][2] = {
        {"RegisterInDataset", "RegisteredInDataset"},
        {"UnregisterFromDataset", "UnregisteredFromDataset"},
        {"AttachToObject", "AttachedToObject"},
        {"DetachFromObject", "DetachedFromObject"},
        {"OnEnableChanged", "EnabledChanged"},
        {"GainFocus", "FocusGained"},
        {"LoseFocus", "FocusLost"},
        {"onTextChanged", "TextChanged"},
        {"onTextKeyChanged", "TextKeyChanged"},
        {"onLocalizationChanged", "LocalizationChanged"},
        {"Submit", "SubmitEditText"},
        {"SkinChange", "ScrollSkinChanged"},
        {"Set", "SetProgressValue"},
        {"OnDelayEnd", "DelayExpired"},
    };
    for (const auto& entry : table)
        if (name == entry[0])
            return entry[1];
    return "";
}

EventInfo::EventInfo(EventReceiver* receiver, int keyCode, vtypes::Vector2 position, const ystr& string,
                     void* userData)
    : position(position), string(string), keyCode(keyCode), userData(userData) {
    setTypedViews(receiver);
}

EventInfo::EventInfo(EventReceiver* receiver, int buttonCode, const ystr& string, void* userData)
    : string(string), buttonCode(buttonCode), userData(userData) {
    setTypedViews(receiver);
}

EventInfo::EventInfo(EventReceiver* receiver, const ystr& string, void* userData) : string(string), userData(userData) {
    setTypedViews(receiver);
}

EventInfo::EventInfo(EventReceiver* receiver, void* userData) : userData(userData) { setTypedViews(receiver); }

// The argument type already proves the views, so these constructors fill them directly and need no
// lookup through the receiver.
EventInfo::EventInfo(Object* object, const ystr& string)
    : receiver(object), baseObject(object), object(object), string(string) {}

EventInfo::EventInfo(Object* object) : receiver(object), baseObject(object), object(object) {}

EventInfo::EventInfo(Dataset* dataset) : receiver(dataset), dataset(dataset) {}

void EventInfo::setTypedViews(EventReceiver* r) {
    receiver = r;
    if (!r)
        return;
    const EventReceiver::TypedViews& views = r->getTypedViews();
    baseObject = views.baseObject;
    object = views.object;
    animator = views.animator;
    dataset = views.dataset;
}

// The casts see the type the object has at the time of the call. Inside a base class constructor
// or destructor the derived part does not count, and the views stored then would be null for it.
const EventReceiver::TypedViews& EventReceiver::findTypedViews() {
    typedViews.baseObject = dynamic_cast<BaseObject*>(this);
    typedViews.object = dynamic_cast<Object*>(this);
    typedViews.animator = dynamic_cast<Animator*>(this);
    typedViews.dataset = dynamic_cast<Dataset*>(this);
    typedViewsKnown = true;
    return typedViews;
}

}  // namespace tarvoui
