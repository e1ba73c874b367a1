#pragma once
// The frame of a scrolling view: it holds one scroll area and up to two scroll bars as ordinary
// children. The children link themselves here when they are attached, so that they find one another.

#include <tarvoui/object.h>

namespace tarvoui {

class ScrollArea;
class ScrollBarH;
class ScrollBarV;

class Container : public Object {
public:
    Container(const ystr& name, vtypes::Rectangle rect);
    ~Container() override;
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new Container(name, rect); }

    ystr getClassName() const override;

    // Links set and cleared by the children themselves; the container neither owns nor creates them,
    // and watches them: a child destroyed during a pass reads as gone at once.
    Watched<ScrollArea> scrollArea;
    Watched<ScrollBarH> scrollBarH;
    Watched<ScrollBarV> scrollBarV;
};

}  // namespace tarvoui
