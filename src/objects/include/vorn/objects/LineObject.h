#pragma once
// A polyline, or a set of separate segments, through points given as text: drawn in the object's own
// space in the colour each point had when it was added. It takes no input.

#include <cstdint>

#include <tarvo/color.h>
#include <tarvo/rendersystem.h>
#include <tarvoui/object.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace vorn {

class LineObject : public tarvoui::Object {
public:
    using Object::Object;
    ~LineObject() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    // "points": "x,y;x,y;..." with "%f"; "render_op": "line_list" or "line_strip".
    ystr getProperty(const ystr& name) const override;
    // Setting "points" replaces every point, in the object's current colour; a part without "," repeats
    // the previous part's point. An unknown "render_op" throws and keeps the operation.
    bool setProperty(const ystr& name, const ystr& value) override;
    void drawContent() override;

    // Appends the point (x, y) in the colour given.
    void addPoint(float x, float y, const tarvo::Color& color);

    // The points: x, y, z (0) and the colour as r<<24 | g<<16 | b<<8 | a.
    yarray<tarvo::ColoredVertex> points;
    tarvo::RenderOperation renderOp = tarvo::RenderOperation::LineList;
};

} // namespace vorn
