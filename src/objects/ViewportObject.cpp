/*
 * Keeps a viewport as fractions of an object's size, holds back input and time while the session
 * is not ready for them, and limits where a zoomed scene may be placed. Viewport property writes
 * pass through setViewport, which keeps the rectangle inside 0..1. In developer mode update can
 * add a ViewportDebugObject child, which reads the fractions from its parent and paints the areas
 * inside and outside the viewport. The zoom functions at the end read the same fractions from the
 * engine's viewport.
 */
#include <vorn/objects/ViewportObject.h>

#include <algorithm>
#include <memory>

#include <tarvoui/dataset.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Scene.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>

namespace vorn {

using tarvoui::PropertyDescription;
using tarvoui::PropertyDescriptions;
namespace propertytext = tarvoui::propertytext;

namespace {

// Bands and stripes of one debug drawing at most: an object of absurd (or infinite) size draws the
// first ones instead of hanging.
constexpr int kMaxStripes = 1 << 14;

// The value clamped to 0..limit; what is not a number becomes 0.
float clampFraction(float value, float limit)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value > limit ? limit : value;
}

} // namespace

// ---- VornViewportObject ----

tarvoui::Object* VornViewportObject::create(const ystr& name, vtypes::Rectangle rect)
{
    return new VornViewportObject(name, rect);
}

ystr VornViewportObject::getClassName() const
{
    return "VornViewportObject";
}

const PropertyDescriptions& VornViewportObject::propertyDescriptions()
{
    static const PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        Object::propertyDescriptions(),
        {{"viewport_x", PropertyDescription::Float}, {"viewport_y", PropertyDescription::Float},
         {"viewport_w", PropertyDescription::Float}, {"viewport_h", PropertyDescription::Float},
         {"viewport", PropertyDescription::String}, {"debug", PropertyDescription::Bool}});
    return list;
}

PropertyDescriptions VornViewportObject::getPropertyDescriptions() const
{
    return propertyDescriptions();
}

ystr VornViewportObject::getProperty(const ystr& name) const
{
    if (name == "viewport_x")
        return propertytext::fromFloat(viewport.x);
    if (name == "viewport_y")
        return propertytext::fromFloat(viewport.y);
    if (name == "viewport_w")
        return propertytext::fromFloat(viewport.w);
    if (name == "viewport_h")
        return propertytext::fromFloat(viewport.h);
    if (name == "viewport")
        return ystr::format("%f,%f,%f,%f", viewport.x, viewport.y, viewport.w, viewport.h);
    if (name == "debug")
        return propertytext::fromBool(debug);
    return PausableObject::getProperty(name);
}

bool VornViewportObject::setProperty(const ystr& name, const ystr& value)
{
    // Only a view of the current values. setViewport takes its numbers by value, so it can
    // overwrite the rectangle while these are its arguments.
    const vtypes::Rectangle& v = viewport;
    if (name == "viewport_x") {
        setViewport(propertytext::toFloat(value), v.y, v.w, v.h);
        return true;
    }
    if (name == "viewport_y") {
        setViewport(v.x, propertytext::toFloat(value), v.w, v.h);
        return true;
    }
    if (name == "viewport_w") {
        setViewport(v.x, v.y, propertytext::toFloat(value), v.h);
        return true;
    }
    if (name == "viewport_h") {
        setViewport(v.x, v.y, v.w, propertytext::toFloat(value));
        return true;
    }
    if (name == "viewport") {
        // Four numbers or nothing changes; the name is still handled.
        const yarray<ystr> parts = value.split(',');
        // Parsed into a local array first, so a bad third number cannot leave the first two
        // applied.
        float numbers[4];
        if (parts.size() != 4)
            return true;
        for (int i = 0; i < 4; ++i)
            if (!parts[i].parseFloat(numbers[i]))
                return true;
        setViewport(numbers[0], numbers[1], numbers[2], numbers[3]);
        return true;
    }
    if (name == "debug") {
        debug = propertytext::toBool(value);
        return true;
    }
    return PausableObject::setProperty(name, value);
}

void VornViewportObject::setViewport(float x, float y, float w, float h)
{
    viewport.x = clampFraction(x, 1.0f);
    viewport.y = clampFraction(y, 1.0f);
    viewport.w = clampFraction(w, 1.0f - viewport.x);
    viewport.h = clampFraction(h, 1.0f - viewport.y);
}

void VornViewportObject::update(float dt)
{
    // Loading stops time here as well as a pause, which is why this calls Object::update directly
    // and not the PausableObject version. The update still runs, with a step of zero.
    const bool still = session().paused || (scriptHost() && scriptHost()->isLoading());
    Object::update(still ? 0.0f : dt);
    if (!scriptHost() || !scriptHost()->isDeveloperMode())
        return;
    if (debug && tarvoui::getDrawDebugOutlines()) {
        if (debugObject || !dataset)
            return;
        // The unique_ptr owns the child until registerObjects has returned, so an exception there
        // does not leak it.
        std::unique_ptr<ViewportDebugObject> child(
            new ViewportDebugObject(name + "/debug", vtypes::Rectangle(0.0f, 0.0f, rect.w, rect.h)));
        // The overlay covers the whole object, so it must not take part in hit testing. The high
        // z-order puts it over its siblings, and the four anchors tie it to the parent's edges.
        child->hitTest = HIT_TEST_DISABLED_RECURSIVE;
        child->setZOrder(10000000);
        child->anchorLeft = child->anchorRight = child->anchorTop = child->anchorBottom = true;
        dataset->registerObjects(child.get());
        debugObject = child.release();
        attachChild(debugObject.get());
    } else if (ViewportDebugObject* child = debugObject) {
        // The member is cleared first; the local pointer still names the child for the destroy
        // call.
        debugObject.reset();
        if (child->getDataset())
            child->getDataset()->destroyObjects(child);
    }
}

bool VornViewportObject::inputBlocked()
{
    return session().sceneLocked || session().pendingTransition;
}

bool VornViewportObject::onMouseDown(int keyCode)
{
    if (inputBlocked())
        return true;
    return PausableObject::onMouseDown(keyCode);
}

bool VornViewportObject::onMouseUp(int keyCode)
{
    // Releases are also held back while the scene is being dragged, so letting go at the end of a
    // drag does not reach the base handler.
    if (inputBlocked() || (scriptHost() && scriptHost()->isDraggingScene()))
        return true;
    return PausableObject::onMouseUp(keyCode);
}

bool VornViewportObject::onMouseMove()
{
    if (inputBlocked())
        return false;
    return PausableObject::onMouseMove();
}

// ---- ViewportDebugObject ----

ViewportDebugObject::ViewportDebugObject(const ystr& name, vtypes::Rectangle rect) : Object(name, rect)
{
    // Room for 341 rectangles of six vertices each before the list has to grow.
    vertices.reserve(2048);
}

ystr ViewportDebugObject::getClassName() const
{
    return "ViewportDebugObject";
}

// Appends two triangles that share the diagonal from (x, y) to (x + w, y + h). Depth and colour
// come from the template; only x and y are replaced.
void ViewportDebugObject::addRect(float x, float y, float w, float h, const tarvo::ColoredVertex& vertexTemplate)
{
    const float corners[6][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x + w, y + h}, {x, y + h}, {x, y}};
    for (const auto& corner : corners) {
        tarvo::ColoredVertex vertex = vertexTemplate;
        vertex.x = corner[0];
        vertex.y = corner[1];
        vertices.push_back(vertex);
    }
}

void ViewportDebugObject::drawDebug()
{
    tarvo::RenderSystem* rs = tarvo::renderSystem;
    // The fractions belong to the parent, so under any other kind of parent there is nothing to
    // draw.
    const auto* viewportObject = dynamic_cast<const VornViewportObject*>(parent);
    vertices.clear();
    if (!rs || !viewportObject)
        return;

    const vtypes::Rectangle D = getDrawRect();
    const float X = D.x, Y = D.y, W = D.w, H = D.h;
    const vtypes::Rectangle fractions = viewportObject->getViewport();
    const float VX = fractions.x * W + X;
    const float VY = fractions.y * H + Y;
    const float VW = fractions.w * W;
    const float VH = fractions.h * H;

    // An odd number of stripes about 20 pixels wide across the viewport.
    const double stripes = VW > 0.0f ? std::min(double(VW) / 20.0, 1e9) : 0.0;
    const int n = int(stripes);
    // Takes the count down to an odd number, so stripes and gaps alternate and both edges end on a
    // stripe. A width of 200 gives n = 10, m = 9 and s of about 22.2; a width of 220 gives n = 11
    // and again m = 9. Below 40 pixels m is negative, and s falls back to 20.
    const int m = n - n % 2 - 1;
    const float s = m >= 1 ? VW / float(m) : 20.0f;

    tarvo::ColoredVertex vertex;
    vertex.z = 0.0f;
    if (VX != X || VY != Y || VW != W || VH != H) {
        vertex.color = rs->getNativeColorUInt(tarvo::Color(255, 204, 0, 40));
        // Counted, not summed: a far-off band still moves on when 2s is below the float spacing.
        for (int band = 0; band < kMaxStripes; ++band) {
            const float y = Y + float(band) * 2.0f * s;
            if (!(y < Y + H - s))
                break;
            // A band wholly above or below the viewport is drawn in one piece. Others are cut
            // around it: a left part, a right part, and the slices that stick out above or below.
            // With VY = 50 and a band from 40 to 60, the slice above is 10 high.
            if (VY >= y + s || y >= VY + VH) {
                addRect(X, y, W, s, vertex);
                continue;
            }
            addRect(X, y, VX - X, s, vertex);
            addRect(VX + VW, y, W - (VX - X) - VW, s, vertex);
            if (VY > y)
                addRect(VX, y, VW, VY - y, vertex);
            if (VY + VH < y + s)
                addRect(VX, VY + VH, VW, y + s - VY - VH, vertex);
        }
    }

    vertex.color = rs->getNativeColorUInt(tarvo::Color(255, 31, 0, 40));
    for (int stripe = 1; stripe < kMaxStripes; ++stripe) {
        const float x = VX + float(stripe) * 2.0f * s;
        // Stops short of the right border, which is drawn separately. With m = 9 the stripes fill
        // columns 2, 4 and 6, since column 8 fails the test 8 < 7.5.
        if (!(x < VX + VW - 1.5f * s))
            break;
        addRect(x, VY + s, s, VH - 2.0f * s, vertex);
    }
    // The frame: top and bottom take the full width, and the sides are shortened by s at each end
    // so the translucent corners are not painted twice.
    addRect(VX, VY, VW, s, vertex);
    addRect(VX, VY + VH - s, VW, s, vertex);
    addRect(VX, VY + s, s, VH - 2.0f * s, vertex);
    addRect(VX + VW - s, VY + s, s, VH - 2.0f * s, vertex);

    rs->renderColored(tarvo::RenderOperation::TriangleList, vertices.data(), int(vertices.size()));
}

// ---- the zoomed scene ----

vtypes::Rectangle getEngineViewportFractions()
{
    const auto* viewport = dynamic_cast<const VornViewportObject*>(engineViewport().get());
    // The cast gives null both for a missing viewport and for one of another class; either way the
    // whole area counts as the viewport.
    return viewport ? viewport->getViewport() : vtypes::Rectangle(0.0f, 0.0f, 1.0f, 1.0f);
}

// Clamps the position so that, at scale s, the viewport shows only scene content that lay within
// it at scale 1. For a size and root width of 1000, s = 2 and a view from 0.25 to 0.75, x stays
// between -750 and -250. The scale itself is not applied here.
void setZoomedSceneRootPosition(float s, float x, float y)
{
    tarvoui::Object* root = activeScene() && engineViewport() ? activeScene()->getRootObject() : nullptr;
    if (!root)
        return;
    const vtypes::Vector2 size = engineViewport()->getSize();
    const vtypes::Rectangle view = getEngineViewportFractions();
    const float w = root->getWidth();
    const float h = root->getHeight();
    x = std::min(x, -size.x * view.x * (s - 1.0f));
    y = std::min(y, -size.y * view.y * (s - 1.0f));
    const float right = (view.x + view.w) * size.x - w * s * (view.x + view.w);
    const float bottom = (view.y + view.h) * size.y - h * s * (view.y + view.h);
    // Applied after the upper limit, so this one wins when the scaled root is too small to satisfy
    // both.
    if (x < right)
        x = right;
    if (y < bottom)
        y = bottom;
    // A running move or scale would go on changing the root after the position is set.
    if (root->isAnimated()) {
        root->stopMove();
        root->stopScale();
    }
    root->setPosition(x, y);
}

} // namespace vorn
