#pragma once
// Event handlers, the argument record of one queued call, and the event names.

#include <tarvoui/watch.h>
#include <vtypes/vector2.h>
#include <yktypes/ystr.h>

#include <type_traits>

namespace tarvoui {

class Animator;
class BaseObject;
class Dataset;
class EventReceiver;
class Object;

// The argument record of one queued call. The queue entry owns it and deletes it after the call.
struct EventInfo {
    // The typed views (baseObject, object, animator, dataset) are filled by a run-time type test of
    // the receiver.
    EventInfo(EventReceiver* receiver, int keyCode, vtypes::Vector2 position, const ystr& string, void* userData);
    EventInfo(EventReceiver* receiver, int buttonCode, const ystr& string, void* userData);
    EventInfo(EventReceiver* receiver, const ystr& string, void* userData);
    EventInfo(EventReceiver* receiver, void* userData);
    // receiver, baseObject and object are the object, without a type test.
    EventInfo(Object* object, const ystr& string);
    explicit EventInfo(Object* object);
    // receiver and dataset are the dataset.
    explicit EventInfo(Dataset* dataset);

    EventReceiver* receiver = nullptr;
    BaseObject* baseObject = nullptr;
    Object* object = nullptr;
    Animator* animator = nullptr;
    Dataset* dataset = nullptr;
    vtypes::Vector2 position;
    ystr string;
    int keyCode = 0;
    int buttonCode = 0;
    void* userData = nullptr;

private:
    void setTypedViews(EventReceiver* receiver);
};

// A handler bound to an event name. The receiver it is bound to owns it.
class Event {
public:
    virtual ~Event() = default;
    virtual void execute(EventInfo* args) = 0;
    // A queued call of this handler is running now.
    bool isRunning() const { return runningCalls > 0; }

    static const ystr RegisteredInDataset;
    static const ystr UnregisteredFromDataset;
    static const ystr AttachedToObject;
    static const ystr DetachedFromObject;
    static const ystr MouseDown;
    static const ystr MouseUp;
    static const ystr MouseMove;
    static const ystr MouseScroll;
    static const ystr MouseCancel;
    static const ystr Click;
    static const ystr KeyDown;
    static const ystr KeyUp;
    static const ystr ButtonDown;
    static const ystr ButtonUp;
    static const ystr ButtonTrigger;
    static const ystr EnabledChanged;
    static const ystr Resized;
    static const ystr FocusGained;
    static const ystr FocusLost;
    static const ystr HoverStarted;
    static const ystr HoverFinished;
    static const ystr TextChanged;
    static const ystr TextKeyChanged;
    static const ystr LocalizationChanged;
    static const ystr SubmitEditText;
    static const ystr ScrollSkinChanged;
    static const ystr SetProgressValue;
    static const ystr DelayExpired;

    // The current name for a deprecated one, or "" when the name is not deprecated.
    static ystr replacementOfDeprecatedName(const ystr& name);

    // What an owner does with a handler it lets go (a receiver its bound handlers, an object an event
    // it queued itself): deleted at once, or after its running call. Null does nothing.
    static void release(Event* event);

private:
    friend class Dataset;
    friend class EventReceiver;

    // Runs execute. A handler may end its own binding while it runs (destroy its receiver, unbind or
    // replace itself): it is then deleted when execute returns, not under its own feet.
    void run(EventInfo* args);

    int runningCalls = 0;
    bool released = false;
};

// Calls a plain function with the record.
class CallbackEvent : public Event {
public:
    using Function = void (*)(EventInfo*);
    explicit CallbackEvent(Function function) : function(function) {}
    void execute(EventInfo* args) override { function(args); }

private:
    Function function;
};

// Calls a member function of one object with the record. An object of a tree is watched: the handler
// may be bound on another object that outlives it (a pane's handlers on the game's arrows), and once
// the object is destroyed the handler does nothing. The watch protects the call, not the member while
// it runs: a member that runs a game's script, which may destroy the object, copies what it needs of
// the object before the script runs, or re-checks a watch of the object after it.
template <class T>
class MemberCallbackEvent : public Event {
public:
    using Member = void (T::*)(EventInfo*);
    MemberCallbackEvent(T* object, Member member) : object(object), member(member) {}
    void execute(EventInfo* args) override {
        if (T* target = object)
            (target->*member)(args);
    }

private:
    std::conditional_t<std::is_base_of_v<BaseObject, T>, Watched<T>, T*> object;
    Member member;
};

}  // namespace tarvoui
