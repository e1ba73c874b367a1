#pragma once
// Two small objects: a rectangle filled with the object's colour, and an object whose drawing and update
// are plain functions, for code that draws or animates inside the tree without a class of its own.

#include <tarvoui/object.h>

namespace tarvoui {

// Fills its rectangle with its derived colour; it is not dimmed while disabled.
class ColoredQuad : public Object {
public:
    ColoredQuad(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {}
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ColoredQuad(name, rect); }
    ystr getClassName() const override;
    void drawContent() override;
};

class CallbackObject : public Object {
public:
    using DrawCallback = void (*)(CallbackObject* object);
    using UpdateCallback = void (*)(float timeDelta);

    CallbackObject(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {}
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new CallbackObject(name, rect); }
    ystr getClassName() const override;
    // The update callback, then the object's own update (children and animators).
    void update(float timeDelta) override;
    // The draw callback only; the children are drawn as for any object.
    void drawContent() override;

    DrawCallback drawCallback = nullptr;
    UpdateCallback updateCallback = nullptr;
};

}  // namespace tarvoui
