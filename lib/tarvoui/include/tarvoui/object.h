#pragma once
// The visible node of a UI tree, base of every widget and of the engine's objects.

#include <tarvoui/baseobject.h>
#include <vtypes/rectangle.h>

namespace tarvoui {

class Object : public BaseObject {
public:
    Object(const ystr& name, vtypes::Rectangle rect);
    // Drops the queued calls of its events and gives up the dataset's focus; children are untouched.
    ~Object() override;

    ystr getClassName() const override;

    virtual bool isFocused() const;
    // True takes the dataset's focus; false gives it up when this object holds it.
    virtual void setFocused(bool focused);
    virtual void clearChildUnderCursor();

    // An Object or an Animator; a child that already has a parent throws _ObjectHasParentException.
    void attachChild(BaseObject* child);
    // A child of another parent throws _ObjectNotChildException.
    void detachChild(BaseObject* child);
    // attachChild, then the own dataset's registerObjects.
    void attachAndRegisterChild(BaseObject* child);
    // Destroys the child animators, then the child objects, through the dataset.
    void destroyChildren();

    static Object* create(const ystr& name, vtypes::Rectangle rect);

    vtypes::Rectangle rect;
};

}  // namespace tarvoui
