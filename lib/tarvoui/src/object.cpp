#include "tarvoui/object.h"

#include "tarvoui/animator.h"
#include "tarvoui/dataset.h"
#include "tarvoui/exceptions.h"

namespace tarvoui {

Object::Object(const ystr& name, vtypes::Rectangle rect) : BaseObject(name), rect(rect) {}

Object::~Object() {
    deleteEvents();
    if (isFocused())
        dataset->removeFocus();  // hides the virtual keyboard; no handler is left to hear "FocusLost"
}

ystr Object::getClassName() const { return "Object"; }

Object* Object::create(const ystr& name, vtypes::Rectangle rect) { return new Object(name, rect); }

bool Object::isFocused() const { return dataset && dataset->getFocusedObject() == this; }

void Object::setFocused(bool focused) {
    if (!dataset)
        return;
    if (focused)
        dataset->setFocusedObject(this);
    else if (isFocused())
        dataset->removeFocus();
}

void Object::clearChildUnderCursor() {}

void Object::attachChild(BaseObject* child) {
    if (child->parent)
        throw _ObjectHasParentException(child->getName(), getName(), __FILE__, __LINE__);
    if (Object* object = dynamic_cast<Object*>(child)) {
        childObjects.push_back(object);
        sortChildren();
    } else if (Animator* animator = dynamic_cast<Animator*>(child)) {
        childAnimators.push_back(animator);
    }
    child->parent = this;
    child->notifyEvent(Event::AttachedToObject, nullptr);
}

void Object::detachChild(BaseObject* child) {
    if (child->parent != this)
        throw _ObjectNotChildException(child->getName(), getName(), __FILE__, __LINE__);
    child->notifyEvent(Event::DetachedFromObject, nullptr);
    if (Object* object = dynamic_cast<Object*>(child))
        childObjects.remove(object);
    else if (Animator* animator = dynamic_cast<Animator*>(child))
        childAnimators.remove(animator);
    child->parent = nullptr;
}

void Object::attachAndRegisterChild(BaseObject* child) {
    attachChild(child);
    if (dataset)
        dataset->registerObjects(child);
}

void Object::destroyChildren() {
    if (!dataset)
        return;
    while (!childAnimators.empty())
        dataset->destroyObjects(childAnimators.front());
    while (!childObjects.empty())
        dataset->destroyObjects(childObjects.front());
}

}  // namespace tarvoui
