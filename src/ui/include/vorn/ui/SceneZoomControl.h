#pragma once
// Scene zoom: a scene whose table sets `__maxZoomScale` can be magnified. The zoom is the active
// scene's root object's scale and its position inside the engine viewport object. The UI root owns one
// SceneZoomControl holding the gesture state: it hears pointer presses, moves and wheel turns in the
// pc idiom and touch lists in every idiom, and zooms with the wheel about the pointer, pinches with two
// fingers and drags the zoomed scene with the mouse or one finger. The free functions pan the zoomed
// scene at the window's edges once a frame and zoom onto a point for the scripts. The zoom limit is the
// scene's (getMaxZoomScale), the clamped position of the zoomed root the viewport object's
// (setZoomedSceneRootPosition).

#include <vtypes/vector2.h>
#include <yktypes/containers.h>

namespace vorn {

class SceneZoomControl {
public:
    enum State { Idle = 0, Pressed = 1, Dragging = 2, Pinching = 3 };

    // A mouse press: remembered as the start of a drag when it lands on the zoomed scene.
    void onPointerPressed();
    // A mouse move while pressed: a drag once past one hundredth of the viewport diagonal, which
    // cancels the press in the interface tree; then the scene follows the pointer.
    void onPointerMoved();
    // A wheel turn over the scene: zooms by 1.1 per step about the scene point under the pointer.
    void onScroll(float dx, float dy);
    // A touch list in the UI root object's space: two fingers pinch, one finger drags.
    void onTouch(const yarray<vtypes::Vector2>& touches);

    // Finger spans below this many inches damp a pinch.
    float pinchFullSpanInches = 3.0f;
    int state = Idle;
    // The previous touch list in the viewport object's local space.
    yarray<vtypes::Vector2> lastTouches;
    // The drag anchor: where the pointer or first finger was when the scene last followed it.
    vtypes::Vector2 panStart;
    // A mouse press is in progress.
    bool pressed = false;

private:
    // Moves the root towards target at scale s; the anchor follows on each axis the root reached.
    void dragTo(float s, const vtypes::Vector2& target, const vtypes::Vector2& pointer);
    // The press becomes a drag: the interface tree's press is cancelled, so no click comes of it.
    void startDrag();
};

// The per-frame edge scroll in the pc idiom: with the pointer in the window's outer 2%, the zoomed
// scene moves towards that edge, one viewport size per second at the very edge.
void panZoomedSceneAtEdges(float dt);
// Animates the active scene's root so the root-space point (x, y) comes to the viewport's middle as
// far as the scene's edges allow, zoomed to scale (below 0: kept; clamped to [1, limit]). With
// byDistance, speed is in units per second (below 0: the viewport diagonal per second); without, it is
// the animation rate.
void focusScenePoint(bool byDistance, float x, float y, float speed, float scale);
// The lists differ in length or in any point.
bool pointListsDiffer(const yarray<vtypes::Vector2>& a, const yarray<vtypes::Vector2>& b);

} // namespace vorn
