#pragma once
// Putting the screens' own objects into a host's tree and taking them out again.

#include <tarvoui/animator.h>
#include <tarvoui/dataset.h>
#include <tarvoui/object.h>
#include <tarvoui/watch.h>
#include <yktypes/containers.h>

#include <algorithm>

namespace kudrel::screenparts {

// Attaches child to parent and registers it in the parent's dataset; when the registration fails the
// child is detached again before the error passes on.
inline void attachAndRegister(tarvoui::Object* parent, tarvoui::Object* child)
{
    parent->attachChild(child);
    if (tarvoui::Dataset* owner = parent->getDataset()) {
        try {
            owner->registerObjects(child);
        } catch (...) {
            parent->detachChild(child);
            throw;
        }
    }
}

// Detaches an object from its parent and unregisters it (with what hangs below it) from its dataset.
inline void removeFromTree(tarvoui::Object* object)
{
    if (tarvoui::Object* parent = object->getParent())
        parent->detachChild(object);
    if (tarvoui::Dataset* owner = object->getDataset())
        owner->unregisterObjects(object);
}

// A screen shows the root of a dataset of its own; the root is detached before the screen leaves the
// host's dataset, so that it stays registered in (and owned by) its own dataset.
inline void releaseDatasetRoot(tarvoui::Object* screen, tarvoui::Dataset* own)
{
    tarvoui::Object* root = own ? own->getRoot() : nullptr;
    if (root && root->getParent() == screen)
        screen->detachChild(root);
}

// Detaches a part that owner made for itself (a slider's box or label) and deletes it unless a dataset
// still owns it, together with its own animators that no dataset owns. A part that is no longer among
// the owner's children is not touched: a dataset that frees its content cuts every object loose first
// and deletes the parts itself.
inline void releasePart(tarvoui::Object* owner, tarvoui::Object* part)
{
    if (!owner->childObjects.contains(part))
        return;
    owner->detachChild(part);
    if (part->getDataset())
        return;
    while (!part->childAnimators.empty()) {
        tarvoui::Animator* animator = part->childAnimators.front();
        part->detachChild(animator);
        if (!animator->getDataset())
            delete animator;
    }
    delete part;
}

// A slider keeps the parts it made (tarvoui::Kept): a script cannot destroy one while the slider stays.
// A part the engine destroyed all the same (its dataset unloading) reads as null and is let go of here.
template <class T>
void dropDestroyed(yarray<tarvoui::Kept<T>>& parts)
{
    parts.erase(std::remove_if(parts.begin(), parts.end(), [](const tarvoui::Kept<T>& part) { return !part; }),
                parts.end());
}

} // namespace kudrel::screenparts
