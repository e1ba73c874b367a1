#pragma once
// The debug cursor that lets a developer try two- and three-finger gestures with a mouse. The debug UI
// makes it as the cursor object while Alt is held in debug mode; its parent follows the mouse. While a
// button is held it reports to the UI root the mouse position and its mirror image through a centre
// point, and the centre itself while Control is held; Shift held while moving drags the centre. Every
// frame it draws a marker at each touch point.

#include <tarvoui/object.h>
#include <vtypes/vector2.h>
#include <yktypes/containers.h>

namespace vorn {

class MultiTouchDebugCursor : public tarvoui::Object {
public:
    // The centre starts in the middle of the UI root.
    MultiTouchDebugCursor(const ystr& name, vtypes::Rectangle rect);
    // Ends the touches it reported.
    ~MultiTouchDebugCursor() override;

    ystr getClassName() const override;
    void drawContent() override;

    // Starts (true) or ends (false) the emulated touches and reports them to the UI root.
    void updateTouches(bool active);
    // The parent's position, its mirror image through the centre, and the centre while Control is held.
    yarray<vtypes::Vector2> computeTouches();

    // The one cursor that exists, or null (also from the moment it is destroyed).
    static tarvoui::Watched<MultiTouchDebugCursor>& instance();

    vtypes::Vector2 mirrorCentre;
    vtypes::Vector2 lastParentPosition;
    bool touchActive = false;
    yarray<vtypes::Vector2> sentTouches;

private:
    vtypes::Vector2 parentPosition() const;
};

} // namespace vorn
