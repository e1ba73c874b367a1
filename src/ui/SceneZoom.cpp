// The scene zoom: the zoom limit, the clamped position of a zoomed scene's root, the gesture state's
// handlers, edge panning and the scripts' zoom onto a point.

#include <vorn/ui/SceneZoomControl.h>

#include <algorithm>
#include <cmath>

#include <tarvo/systeminfo.h>
#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/objects/ViewportObject.h>
#include <vorn/ui/UI.h>

namespace vorn {

namespace {

// Wheel steps and the threshold at which a zoom change counts as zooming in.
constexpr float kWheelFactor = 1.1f;
constexpr float kZoomInRatio = 0.99999f;
// A drag begins past this fraction of the viewport object's diagonal.
constexpr float kDragFraction = 0.01f;
// Edge panning works in this outer fraction of the window.
constexpr float kEdgeBand = 0.02f;

tarvoui::Object* sceneRoot()
{
    return activeScene() && engineViewport() ? activeScene()->getRootObject() : nullptr;
}

float length(const vtypes::Vector2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The viewport object's diagonal.
float viewportDiagonal()
{
    return length(engineViewport()->getSize());
}

bool isWithin(const tarvoui::Object* object, const tarvoui::Object* ancestor)
{
    for (; object; object = object->getParent())
        if (object == ancestor)
            return true;
    return false;
}

// The window's cursor in the UI root object's space.
vtypes::Vector2 pointerInRootSpace()
{
    const vtypes::Vector2 cursor = tarvo::window ? tarvo::window->getCursorPosition() : vtypes::Vector2(0, 0);
    const tarvoui::Container* root = ui() ? ui()->getRootObject() : nullptr;
    const vtypes::Vector2 windowSize = tarvo::window ? tarvo::window->getSize() : vtypes::Vector2(0, 0);
    if (!root || windowSize.x <= 0.0f || windowSize.y <= 0.0f)
        return cursor;
    const vtypes::Rectangle rect = root->getRect();
    return vtypes::Vector2(cursor.x * rect.w / windowSize.x + rect.x, cursor.y * rect.h / windowSize.y + rect.y);
}

// The interface's object under a point of the UI root object's space is the scene's: the viewport
// object or something in it, and for the mouse also the bare UI root.
bool sceneHit(const vtypes::Vector2& point, bool mouse)
{
    tarvoui::Container* root = ui() ? ui()->getRootObject() : nullptr;
    if (!root)
        return false;
    const tarvoui::Object* under = root->getChildUnderPoint(point * root->getScale());
    return under && (isWithin(under, engineViewport()) || (mouse && under == root));
}

void stopAnimations(tarvoui::Object* root)
{
    if (root->isAnimated()) {
        root->stopMove();
        root->stopScale();
    }
}

// Sets the root's scale from s0 to s1 and moves it: zooming in keeps the scene point at `from` (in the
// viewport object's space) under `to`; zooming out keeps the relative scroll position on each axis.
void applyZoom(tarvoui::Object* root, float s0, float s1, const vtypes::Vector2& to, const vtypes::Vector2& from)
{
    const float r = s1 / s0;
    const vtypes::Vector2 P = root->getPosition();
    stopAnimations(root);
    root->setScale(s1, s1);
    if (r >= kZoomInRatio) {
        setZoomedSceneRootPosition(s1, to.x - (from.x - P.x) * r, to.y - (from.y - P.y) * r);
        return;
    }
    if (s1 == 1.0f) {
        root->setPosition(0.0f, 0.0f);
        return;
    }
    const vtypes::Vector2 size = root->getSize();
    const vtypes::Vector2 view = engineViewport()->getSize();
    // An axis whose scroll range is empty keeps its coordinate; the clamp below settles it.
    auto keepFraction = [&](float p, float extent, float viewExtent) {
        const float denominator = extent * s0 - viewExtent;
        return denominator != 0.0f ? p + extent * (s0 - s1) * -p / denominator : p;
    };
    setZoomedSceneRootPosition(s1, keepFraction(P.x, size.x, view.x), keepFraction(P.y, size.y, view.y));
}

} // namespace

void panZoomedSceneAtEdges(float dt)
{
    tarvoui::Object* root = sceneRoot();
    if (!root || !ui() || !tarvo::window)
        return;
    const float s = root->getScale().x;
    if (!(s > 1.0f) || !(getMaxZoomScale() > 1.0f) || ui()->getUIIdiom() != UIIdiomPc)
        return;
    const vtypes::Vector2 windowSize = tarvo::window->getSize();
    if (windowSize.x <= 0.0f || windowSize.y <= 0.0f)
        return;
    const vtypes::Vector2 cursor = tarvo::window->getCursorPosition();
    // The game has no pointer (a controller drives it, or another window covers the pointer): no edge
    // is pointed at.
    if (cursor == tarvo::Window::noPointer())
        return;
    const vtypes::Vector2 view = engineViewport()->getSize();
    const vtypes::Vector2 start = root->getPosition();
    vtypes::Vector2 P = start;
    // One viewport size per second at the very edge, linearly less towards the band's inner side.
    auto pan = [dt](float& p, float fraction, float extent) {
        fraction = std::min(1.0f, std::max(0.0f, fraction));
        if (fraction < kEdgeBand)
            p += extent * dt * (kEdgeBand - fraction) / kEdgeBand;
        else if (fraction > 1.0f - kEdgeBand)
            p -= extent * dt * (fraction - (1.0f - kEdgeBand)) / kEdgeBand;
    };
    pan(P.x, cursor.x / windowSize.x, view.x);
    pan(P.y, cursor.y / windowSize.y, view.y);
    if (P.x != start.x || P.y != start.y)
        setZoomedSceneRootPosition(s, P.x, P.y);
}

void focusScenePoint(bool byDistance, float x, float y, float speed, float scale)
{
    tarvoui::Object* root = sceneRoot();
    if (!root)
        return;
    const float s = root->getScale().x;
    float S = s;
    if (scale >= 0.0f)
        S = scale < 1.0f ? 1.0f : std::min(scale, getMaxZoomScale());
    if (byDistance && speed < 0.0f)
        speed = viewportDiagonal();
    if (s <= 1.0f && S == s)
        return;
    const vtypes::Vector2 view = engineViewport()->getSize();
    vtypes::Vector2 T(-x * S + view.x / 2.0f, -y * S + view.y / 2.0f);
    T.x = std::max(std::min(T.x, 0.0f), view.x - root->getWidth() * S);
    T.y = std::max(std::min(T.y, 0.0f), view.y - root->getHeight() * S);
    const float D = length(T - root->getPosition());
    root->stopMove();
    root->stopScale();
    float rate = speed;
    if (byDistance)
        rate = D == 0.0f ? 1.0f : speed / D;
    root->move(T.x, T.y, rate);
    if (S != s)
        root->scale(S, S, rate);
}

bool pointListsDiffer(const yarray<vtypes::Vector2>& a, const yarray<vtypes::Vector2>& b)
{
    if (a.size() != b.size())
        return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return true;
    return false;
}

// ---- gestures ----

void SceneZoomControl::startDrag()
{
    state = Dragging;
    if (!ui())
        return;
    ui()->leftPointerPressed = false;
    if (tarvoui::Container* root = ui()->getRootObject())
        root->onMouseCancel(1);
}

void SceneZoomControl::dragTo(float s, const vtypes::Vector2& target, const vtypes::Vector2& pointer)
{
    tarvoui::Object* root = sceneRoot();
    setZoomedSceneRootPosition(s, target.x, target.y);
    // On a clamped axis the anchor stays: the scene follows again once the pointer comes back.
    if (root->getX() == target.x)
        panStart.x = pointer.x;
    if (root->getY() == target.y)
        panStart.y = pointer.y;
}

void SceneZoomControl::onPointerPressed()
{
    if (getMaxZoomScale() == 1.0f)
        return;
    pressed = true;
    tarvoui::Object* root = sceneRoot();
    const vtypes::Vector2 p = pointerInRootSpace();
    if (root && sceneHit(p, true) && root->getScale().x > 1.0f) {
        panStart = p;
        state = Pressed;
    }
}

void SceneZoomControl::onPointerMoved()
{
    tarvoui::Object* root = sceneRoot();
    if (!root || !pressed || state == Pinching || getMaxZoomScale() == 1.0f)
        return;
    const vtypes::Vector2 p = pointerInRootSpace();
    if (!sceneHit(p, true))
        return;
    if (state == Pressed && length(p - panStart) > kDragFraction * viewportDiagonal())
        startDrag();
    if (state == Dragging)
        dragTo(root->getScale().x, root->getPosition() + (p - panStart), p);
}

void SceneZoomControl::onScroll(float dx, float dy)
{
    tarvoui::Object* root = sceneRoot();
    if (!root)
        return;
    const float M = getMaxZoomScale();
    if (M == 1.0f)
        return;
    const vtypes::Vector2 p = pointerInRootSpace();
    if (state != Dragging && !sceneHit(p, true))
        return;
    pressed = false;
    const vtypes::Vector2 q = engineViewport()->transformToLocalSpace(p, engineViewport());
    state = Pinching;
    float f = 1.0f;
    if (dx > 0.0f || dy > 0.0f)
        f = 1.0f / kWheelFactor;
    else if (dx < 0.0f || dy < 0.0f)
        f = kWheelFactor;
    const float s0 = root->getScale().y;
    if (!(s0 > 0.0f))
        return; // a root scaled to nothing shows no scene to zoom
    applyZoom(root, s0, std::min(M, std::max(1.0f, s0 * f)), q, q);
}

void SceneZoomControl::onTouch(const yarray<vtypes::Vector2>& touches)
{
    pressed = false;
    tarvoui::Object* root = sceneRoot();
    if (!root)
        return;
    const yarray<vtypes::Vector2> L = engineViewport()->transformToLocalSpace(touches, engineViewport());
    if (!touches.empty() && state != Dragging) {
        vtypes::Vector2 centroid(0.0f, 0.0f);
        for (const vtypes::Vector2& touch : touches)
            centroid += touch;
        centroid = centroid / float(touches.size());
        if (!sceneHit(centroid, false)) {
            lastTouches = L;
            return;
        }
    }
    const float M = getMaxZoomScale();
    if (M == 1.0f)
        return;
    const size_t n = L.size();
    const size_t m = lastTouches.size();
    const float s = root->getScale().x;

    if (n == 2 && m < 2) {
        state = Pinching;
        lastTouches = L;
    } else if (state == Pinching) {
        if (n == 1) {
            panStart = L[0];
            state = Dragging;
        } else if (n != 2) {
            state = Idle;
        }
    } else if (state == Idle && n == 1 && m == 0 && s > 1.0f) {
        state = Pressed;
        panStart = L[0];
    } else if ((state == Pressed || state == Dragging) && n != 1) {
        state = Idle;
    } else if (state == Pressed && length(L[0] - panStart) > kDragFraction * viewportDiagonal()) {
        startDrag();
    }

    if (state == Pinching && n >= 2 && m >= 2 && pointListsDiffer(L, lastTouches)) {
        const float previousSpan = length(lastTouches[1] - lastTouches[0]);
        // A step from two fingers on one spot has no ratio: it is skipped.
        if (previousSpan > 0.0f && s > 0.0f) {
            float f = length(L[1] - L[0]) / previousSpan;
            const float c = pinchFullSpanInches;
            const float viewHeight = engineViewport()->getHeight();
            const float dpi = tarvo::systemInfo.displayDpi;
            if (tarvo::window && viewHeight > 0.0f && dpi > 0.0f) {
                const float inches = length(touches[1] - touches[0]) * (tarvo::window->getHeight() / viewHeight) / dpi;
                if (inches < c)
                    f = (f - 1.0f) * (inches * 0.98f / c + 0.02f) + 1.0f;
            }
            const vtypes::Vector2 centre = (L[0] + L[1]) / 2.0f;
            const vtypes::Vector2 previousCentre = (lastTouches[0] + lastTouches[1]) / 2.0f;
            applyZoom(root, s, std::min(M, std::max(1.0f, s * f)), centre, previousCentre);
        }
    }
    if (state == Dragging && n >= 1)
        dragTo(s, root->getPosition() + (L[0] - panStart), L[0]);
    lastTouches = L;
}

} // namespace vorn
