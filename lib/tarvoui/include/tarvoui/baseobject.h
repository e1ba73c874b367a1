#pragma once
// The named node of a UI tree: name, tag, enabled flag, z-order, parent, child objects and child
// animators, the dataset it belongs to, and properties read and written by name as text.
//
// Children are attached and detached by the visible object (Object::attachChild, detachChild). The
// dataset owns registered objects and animators and deletes them; a BaseObject never deletes its
// children.
//
// Code that keeps an object across frames holds it through a Watched or a Kept (tarvoui/watch.h):
// the object lists them and nulls them when it is destroyed.

#include <tarvoui/eventreceiver.h>
#include <tarvoui/property.h>
#include <tarvoui/watch.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {

class Animator;
class Dataset;
class Object;

class BaseObject : public EventReceiver {
public:
    explicit BaseObject(const ystr& name);
    ~BaseObject() override;

    virtual ystr getClassName() const;
    virtual Dataset* getDataset() const;
    virtual bool isAnimated() const;
    virtual bool isWaitingAnimation() const;
    virtual PropertyDescriptions getPropertyDescriptions() const;
    // "" for a name no class in the chain knows.
    virtual ystr getProperty(const ystr& name) const;
    // False when no class in the chain knows the name.
    virtual bool setProperty(const ystr& name, const ystr& value);
    // Sets a number (or boolean) property from a number without its text: the state and notifications
    // setProperty gives for the number written as "%.14g" (propertytext's *FromNumber). False, with
    // nothing set, when the class reads that name as text only or the number must be read as text; the
    // caller then calls setProperty. A class that takes a name in setProperty before its base does
    // overrides this too when the base handles that name here.
    virtual bool setNumberProperty(const ystr& name, double value);
    // Updates the children (a copy of the list): child objects first, then child animators.
    virtual void update(float timeDelta);

    // BaseObject's own list: "name", "tag", "full_name", "enabled", "zorder".
    static const PropertyDescriptions& propertyDescriptions();

    const ystr& getName() const { return name; }
    const ystr& getTag() const { return tag; }
    Object* getParent() const { return parent; }
    bool isEnabled() const { return enabled; }
    int getZOrder() const { return zOrder; }

    // The dataset's name, "." and the name when the object is in a dataset, else the name.
    ystr getFullName() const;
    // This object and every ancestor are enabled.
    bool isDerivedEnabled() const;
    // other is found walking up from this object's parent; false for null.
    bool isDescendantOf(const BaseObject* other) const;
    // The child objects followed by the child animators.
    yarray<BaseObject*> getChildren() const;
    // getChildren, then each child object's own descendants in order.
    yarray<BaseObject*> getDescendants() const;
    // Puts the child objects in their order, bottom to top: by band, then, among the children of band
    // 0, by ascending z-order. The children of a higher band keep the order in which they were
    // attached, the latest on top, whatever their z-orders. Children that compare equal keep their
    // order. True when a child moved.
    bool sortChildren();

    // What setProperty("enabled") and setProperty("zorder") do.
    void setEnabled(bool value);
    void setZOrder(int value);

    // An update or input pass over a tree. While one runs, objects that are destroyed (by a handler,
    // a callback object, an animator) are taken out of their tree and dataset at once but deleted when
    // the outermost pass ends, so that the pass never reaches freed memory; it skips them instead.
    class Pass {
    public:
        Pass() { ++depth; }
        ~Pass() {
            if (--depth == 0 && !doomed.empty())
                deleteDoomed();
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        static bool running() { return depth > 0; }

    private:
        friend class BaseObject;
        static void deleteDoomed();
        inline static int depth = 0;
        inline static yarray<BaseObject*> doomed;
    };
    // Deletes the object now, or, while a pass runs, marks it destroyed, drops its handlers and their
    // queued calls, cuts it from its dataset and deletes it at the end of the pass. The caller has
    // already taken it out of its tree and its dataset's registry.
    static void dispose(BaseObject* object);
    // Destroyed during the running pass and waiting for its end: not updated, not offered input.
    bool isDestroyed() const { return destroyed; }
    // The first of the watches on this object (Watched, Kept); each links the next.
    const WatchLink* firstWatch() const { return watches; }

    ystr name;
    ystr tag;
    Object* parent = nullptr;
    yarray<Object*> childObjects;
    yarray<Animator*> childAnimators;
    bool enabled = true;
    int zOrder = 0;
    // Where the object lies among its siblings before its z-order is looked at: 0 for every object a
    // script or a dataset makes. The program that owns the tree sets a higher band on the layers of
    // its own that stay above everything of band 0 (see sortChildren), before it attaches them.
    // Scripts neither see nor set it, and the z-order a script reads is never changed by it.
    int band = 0;

protected:
    // Moves one child object to the place sortChildren would give it, in one pass over the list when
    // the others are in their order (as attaching and setZOrder keep them), else by sorting them all.
    // True when it moved.
    bool placeChild(const BaseObject* child);
    // What an object gives up when it is disposed of during a pass: its handlers here, its focus and
    // cursor cache in Object. Afterwards it has no dataset.
    virtual void releaseForDeferredDeletion();

private:
    friend class WatchLink;
    bool destroyed = false;
    WatchLink* watches = nullptr;
    // Nulls every watch on the object: it is destroyed (disposed of during a pass) or being deleted.
    void releaseWatches();
    void appendDescendants(yarray<BaseObject*>& list) const;
};

}  // namespace tarvoui
