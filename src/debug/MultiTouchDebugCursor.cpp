/*
 * Turns one pointer position into two or three simulated touches for the UI. The parent's position
 * is the first touch, its reflection through mirrorCentre the second, and Control adds the centre
 * itself. updateTouches starts or ends the touch, while drawContent recomputes the points on each
 * draw, passes them on during an active touch and paints a square at each.
 */
#include <vorn/debug/MultiTouchDebugCursor.h>

#include <tarvo/color.h>
#include <tarvo/rendersystem.h>
#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/tarvoui.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/ui/SceneZoomControl.h>
#include <vorn/ui/UI.h>

namespace vorn {

MultiTouchDebugCursor::MultiTouchDebugCursor(const ystr& name, vtypes::Rectangle rect) : Object(name, rect)
{
    if (ui() && ui()->getRootObject())
        mirrorCentre = ui()->getRootObject()->getSize() * 0.5f;
    instance() = this;
}

MultiTouchDebugCursor::~MultiTouchDebugCursor()
{
    // An empty list ends the touch, so destroying the cursor in mid-drag leaves no simulated
    // fingers down.
    if (touchActive && ui())
        ui()->onTouch(yarray<vtypes::Vector2>());
}

ystr MultiTouchDebugCursor::getClassName() const
{
    return "MultiTouchDebugCursor";
}

vtypes::Vector2 MultiTouchDebugCursor::parentPosition() const
{
    return parent ? parent->getPosition() : vtypes::Vector2(0.0f, 0.0f);
}

yarray<vtypes::Vector2> MultiTouchDebugCursor::computeTouches()
{
    const vtypes::Vector2 p = parentPosition();
    yarray<vtypes::Vector2> touches;
    touches.push_back(p);
    // Point reflection, 2 * centre - p: with the centre at (500, 400) and p at (600, 450), the
    // second touch is (400, 350).
    touches.push_back(vtypes::Vector2(2.0f * mirrorCentre.x - p.x, 2.0f * mirrorCentre.y - p.y));
    DebugUI* flags = getDebugUI();
    if (flags && flags->ctrlDown)
        touches.push_back(mirrorCentre);
    return touches;
}

void MultiTouchDebugCursor::updateTouches(bool active)
{
    touchActive = active;
    const yarray<vtypes::Vector2> touches = active ? computeTouches() : yarray<vtypes::Vector2>();
    if (ui())
        ui()->onTouch(touches);
    sentTouches = touches;
}

void MultiTouchDebugCursor::drawContent()
{
    if (tarvo::window)
        tarvoui::setCursorPosition(tarvoui::transformWindowPoint(tarvo::window->getCursorPosition()));
    const vtypes::Vector2 p = parentPosition();
    DebugUI* flags = getDebugUI();
    // Moving the centre by the parent's own step shifts the reflection by that step too, so both
    // fingers travel in parallel at a fixed distance.
    if (flags && flags->shiftDown) {
        mirrorCentre.x += p.x - lastParentPosition.x;
        mirrorCentre.y += p.y - lastParentPosition.y;
    }
    const float side = ui() && ui()->getRootObject() ? ui()->getRootObject()->getWidth() / 50.0f : 0.0f;

    const yarray<vtypes::Vector2> touches = computeTouches();
    // Every frame of a drag reports the points where they are now.
    if (touchActive && ui() && pointListsDiffer(touches, sentTouches))
        ui()->onTouch(touches);

    if (tarvo::renderSystem) {
        for (std::size_t k = 0; k < touches.size(); ++k) {
            // Vertices are relative to the parent, hence the subtraction of p; half a side centres
            // the square on its touch.
            const float x = touches[k].x - p.x - side / 2.0f;
            const float y = touches[k].y - p.y - side / 2.0f;
            const tarvo::PlainVertex square[4] = {{x, y, 0.0f}, {x + side, y, 0.0f}, {x, y + side, 0.0f},
                                                  {x + side, y + side, 0.0f}};
            // Yellow, orange, then red.
            const auto green = static_cast<unsigned char>((255 - 127 * int(k)) & 0xFF);
            tarvo::renderSystem->renderPlainTinted(tarvo::RenderOperation::TriangleStrip, square, 4,
                                                   tarvo::Color(255, green, 0, 200));
            tarvo::renderSystem->drawRect(vtypes::Rectangle(x, y, side, side), tarvo::Color(0, 0, 0, 255));
        }
    }
    // Stored with Shift up as well, so pressing Shift later adds only the movement since the
    // previous draw.
    lastParentPosition = p;
}

} // namespace vorn
