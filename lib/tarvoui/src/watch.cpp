/*
 * Keeps an intrusive doubly linked list of watches on an object, so that releaseWatches can clear
 * the links pointing to it. Watches that carry a keeper let findKeptPart report a part of a tree
 * that is still held from outside what is to be destroyed.
 */
#include "tarvoui/watch.h"

#include "tarvoui/baseobject.h"

namespace tarvoui {

void WatchLink::link(BaseObject* object, void* typedObject) {
    // Relinking to the same object returns early and keeps the old typed pointer.
    if (object == target)
        return;
    unlink();
    if (!object)
        return;
    target = object;
    typed = typedObject;
    next = object->watches;
    if (next)
        next->prev = this;
    object->watches = this;
}

void WatchLink::unlink() {
    if (!target)
        return;
    // Without a prev this is the head, so the object's own pointer moves on.
    if (prev)
        prev->next = next;
    else
        target->watches = next;
    if (next)
        next->prev = prev;
    prev = next = nullptr;
    target = nullptr;
    typed = nullptr;
}

void BaseObject::releaseWatches() {
    while (watches) {
        WatchLink* watch = watches;
        watches = watch->next;
        watch->prev = watch->next = nullptr;
        // With target cleared, a later unlink does nothing.
        watch->target = nullptr;
        watch->typed = nullptr;
    }
}

ystr KeptBy::describe() const {
    if (const BaseObject* holder = object.get())
        return words + " '" + holder->getFullName() + "'";
    return words;
}

namespace {

// The holder object goes with what is destroyed: it is root (unless only the children go) or lies under it.
bool destroyedAlong(const BaseObject* holder, const BaseObject* root, bool childrenOnly) {
    if (!holder)
        return false;
    // Objects under root go in either mode; root itself stays when just its children go.
    return (holder == root && !childrenOnly) || holder->isDescendantOf(root);
}

const KeptBy* keeperThatStays(const BaseObject* part, const BaseObject* root, bool childrenOnly) {
    for (const WatchLink* watch = part->firstWatch(); watch; watch = watch->nextWatch())
        if (const KeptBy* by = watch->keptBy())
            if (!destroyedAlong(by->object.get(), root, childrenOnly))
                return by;
    return nullptr;
}

}  // namespace

KeptPart findKeptPart(const BaseObject* root, bool childrenOnly) {
    if (!root)
        return {};
    // A surviving root may be kept, so it is not examined.
    if (!childrenOnly)
        if (const KeptBy* by = keeperThatStays(root, root, childrenOnly))
            return {root, by};
    for (const BaseObject* part : root->getDescendants())
        if (const KeptBy* by = keeperThatStays(part, root, childrenOnly))
            return {part, by};
    return {};
}

}  // namespace tarvoui
