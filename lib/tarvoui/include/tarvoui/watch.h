#pragma once
// Holding a UI object across frames: Watched and Kept.
//
// A script may destroy any object of a tree (object.destroy, object.destroyChildren), and a dataset
// deletes all of its objects when it unloads. Code that keeps a pointer to an object beyond the call
// that found it (a member, a global, a list) keeps it in one of two forms, never as a raw pointer:
//
// - Watched<T>, for what someone else made and handed over (a label a game binds, a bullet pane): it
//   reads like a pointer and becomes null as soon as the object is destroyed, whichever way: by
//   Dataset::destroyObjects or Object::destroyChildren (also during an update or input pass, where the
//   object itself is deleted only when the pass ends: it reads as null from the moment it is
//   destroyed), by its dataset's unload, or by being deleted. The holder tests it where it uses it;
//   when it is null, the holder lets go (shows no label) and carries on. Binding again is assigning
//   again.
//
//       tarvoui::Watched<tarvoui::Label> label;       // member
//       label = dataset->tryGetObject<...>(...);      // bind
//       if (label) label->setText(...);               // each use
//
// - Kept<T>, for a part the holder made itself and cannot do without (a pane's container, a list's
//   scroll area, the engine's roots): a Watched that also names its holder, in the holder's own words
//   ("the inventory pane", "the engine") and, when the holder is itself an object, by that object. The
//   script functions that destroy objects ask findKeptPart first and refuse, with an error naming the
//   part and its holder, to destroy a kept part or an ancestor of one; destroyChildren is refused the
//   same way for a kept part among the descendants. When the holder object is itself among what is
//   destroyed, nothing is refused: the parts go with their holder. A holder that is no object (a scene,
//   a debug tab) gives no holder object and is never destroyed along with its parts. The engine's own
//   code may still destroy a kept part (its holder's teardown, a dataset unloading): the Kept then
//   becomes null like any Watched, so a holder still tests it where a teardown can come first.
//
//       tarvoui::Kept<tarvoui::Object> container{"the inventory pane", this};  // member of the pane
//       container = made;                                                       // keeps it
//
// Both copy and move like pointers (a copy watches the same object; a copy of a Kept keeps it for the
// same holder) and leave the object's list of watches when they die or are assigned another object.
// Reading one costs what reading a pointer does: no look-up by name. A look-up by name that runs every
// frame uses the non-throwing form (Dataset::tryGetObject) and treats a missing object as let go.
//
// The UI runs on one thread: watches are neither made nor read on others.

#include <yktypes/ystr.h>

#include <utility>

namespace tarvoui {

class BaseObject;
struct KeptBy;

// The link of one watch in its object's list (see BaseObject::releaseWatches). Not used on its own.
class WatchLink {
public:
    WatchLink(const WatchLink&) = delete;
    WatchLink& operator=(const WatchLink&) = delete;

    // The object watched; null when none is or it was destroyed.
    BaseObject* watchedObject() const { return target; }
    // The holder that keeps the object; null for a plain watch.
    const KeptBy* keptBy() const { return holder; }
    // The next watch on the same object.
    const WatchLink* nextWatch() const { return next; }

protected:
    WatchLink() = default;
    ~WatchLink() { unlink(); }
    // Leaves the current object's list and joins object's (null: none); typed is the same object as
    // the watch's class, read without a conversion (so without the class's definition).
    void link(BaseObject* object, void* typed);
    void linkAs(const WatchLink& other) { link(other.target, other.typed); }
    void unlink();

    BaseObject* target = nullptr;
    void* typed = nullptr;
    const KeptBy* holder = nullptr;

private:
    friend class BaseObject;
    WatchLink* prev = nullptr;
    WatchLink* next = nullptr;
};

template <class T>
class Watched : public WatchLink {
public:
    Watched() = default;
    Watched(T* object) { link(object, object); }
    Watched(const Watched& other) : WatchLink() { linkAs(other); }
    Watched(Watched&& other) noexcept : WatchLink() {
        linkAs(other);
        other.unlink();
    }
    Watched& operator=(const Watched& other) {
        if (this != &other)
            linkAs(other);
        return *this;
    }
    Watched& operator=(Watched&& other) noexcept {
        if (this != &other) {
            linkAs(other);
            other.unlink();
        }
        return *this;
    }
    Watched& operator=(T* object) {
        link(object, object);
        return *this;
    }

    T* get() const { return static_cast<T*>(typed); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() { unlink(); }
};

// Who keeps a kept part: the holder's words and, for a holder that is an object, that object.
struct KeptBy {
    ystr words;
    Watched<BaseObject> object;
    // The words, then the holder object's full name in quotes when there is one: "the inventory pane
    // 'ui.inventory'".
    ystr describe() const;
};

template <class T>
class Kept : public Watched<T> {
public:
    explicit Kept(const ystr& holderWords, BaseObject* holderObject = nullptr) : by{holderWords, holderObject} {
        this->holder = &by;
    }
    Kept(T* object, const ystr& holderWords, BaseObject* holderObject = nullptr) : Kept(holderWords, holderObject) {
        this->link(object, object);
    }
    Kept(const Kept& other) : Watched<T>(other), by(other.by) { this->holder = &by; }
    Kept(Kept&& other) noexcept : Watched<T>(std::move(other)), by(other.by) { this->holder = &by; }
    Kept& operator=(const Kept& other) {
        Watched<T>::operator=(other);
        by = other.by;
        return *this;
    }
    Kept& operator=(Kept&& other) noexcept {
        by = other.by;
        Watched<T>::operator=(std::move(other));
        return *this;
    }
    // Keeps another object for the same holder.
    Kept& operator=(T* object) {
        this->link(object, object);
        return *this;
    }

    const KeptBy& keeper() const { return by; }

private:
    KeptBy by;
};

// What destroying root would take from a holder that stays: the first kept part, found walking root
// (left out with childrenOnly, as destroyChildren leaves it) and its descendants in order, whose
// holder object is not among them. part is null when there is none.
struct KeptPart {
    const BaseObject* part = nullptr;
    const KeptBy* by = nullptr;
};
KeptPart findKeptPart(const BaseObject* root, bool childrenOnly);

}  // namespace tarvoui
