/*
 * Draws a list of coloured points as lines, either in separate pairs or as one connected strip.
 * Points come in through the "points" text property or addPoint, and each is stored with its
 * colour packed into a plain 32-bit word. drawContent converts those words to the render system's
 * own form on a copy, so the stored list is the same for the next draw.
 */
#include <vorn/objects/LineObject.h>

#include <tarvoui/property.h>
#include <yktypes/exceptions.h>
namespace vorn {
namespace {

// Red goes into the highest byte and alpha into the lowest: (255, 128, 0, 255) becomes 0xFF8000FF.
// wordColor undoes this, so the two must keep the same byte order.
std::uint32_t colorWord(const tarvo::Color& c)
{
    return std::uint32_t(c.r) << 24 | std::uint32_t(c.g) << 16 | std::uint32_t(c.b) << 8 | std::uint32_t(c.a);
}

tarvo::Color wordColor(std::uint32_t word)
{
    return tarvo::Color((word >> 24) & 0xFF, (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF);
}

} // namespace

LineObject::~LineObject() = default;

tarvoui::Object* LineObject::create(const ystr& name, vtypes::Rectangle rect)
{
    return new LineObject(name, rect);
}

ystr LineObject::getClassName() const
{
    return "LineObject";
}

tarvoui::PropertyDescriptions LineObject::getPropertyDescriptions() const
{
    using T = tarvoui::PropertyDescription;
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        Object::propertyDescriptions(), {{"points", T::String}, {"render_op", T::String}});
    return list;
}

ystr LineObject::getProperty(const ystr& name) const
{
    if (name == "points") {
        ystr text;
        for (size_t i = 0; i < points.size(); ++i)
            text += ystr::format(i == 0 ? "%f,%f" : ";%f,%f", points[i].x, points[i].y);
        return text;
    }
    if (name == "render_op") {
        if (renderOp == tarvo::RenderOperation::LineList)
            return "line_list";
        if (renderOp == tarvo::RenderOperation::LineStrip)
            return "line_strip";
        return "";
    }
    return Object::getProperty(name);
}

bool LineObject::setProperty(const ystr& name, const ystr& value)
{
    // Replaces the whole list. Each new point takes a copy of the object's colour as it is at this
    // moment.
    if (name == "points") {
        points.clear();
        // These outlive each pass of the loop, while left and right do not: "1,2;x;5,6" gives
        // (1,2), (1,2) and (5,6).
        ystr x, y;
        for (const ystr& part : value.split(";", -1, false)) {
            ystr left, right;
            // A part without "," repeats the previous part's point.
            if (part.split(",", left, right)) {
                x = left;
                y = right;
            }
            addPoint(tarvoui::propertytext::toFloat(x), tarvoui::propertytext::toFloat(y), color);
        }
        return true;
    }
    // An unknown value throws before renderOp is touched, so the previous mode stays in force.
    if (name == "render_op") {
        if (value == "line_list")
            renderOp = tarvo::RenderOperation::LineList;
        else if (value == "line_strip")
            renderOp = tarvo::RenderOperation::LineStrip;
        else
            throw yktypes::exception("LineObject: invalid render op '" + value + "'", __FILE__, __LINE__);
        return true;
    }
    return Object::setProperty(name, value);
}

void LineObject::addPoint(float x, float y, const tarvo::Color& pointColor)
{
    tarvo::ColoredVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.z = 0.0f;
    vertex.color = colorWord(pointColor);
    points.push_back(vertex);
}

void LineObject::drawContent()
{
    if (points.empty())
        return;
    // The render system takes its own colour words.
    yarray<tarvo::ColoredVertex> native(points);
    for (tarvo::ColoredVertex& vertex : native)
        vertex.color = tarvo::renderSystem->getNativeColorUInt(wordColor(vertex.color));
    tarvo::renderSystem->renderColored(renderOp, native.data(), int(native.size()));
}

} // namespace vorn
