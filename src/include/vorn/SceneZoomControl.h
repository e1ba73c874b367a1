#pragma once
// The scene zoom's gesture state, owned by the UI root. Its gestures (wheel and pinch zoom, dragging
// the zoomed scene, edge panning) come with the scene zoom; until then it holds the state others read.

#include <vtypes/vector2.h>
#include <yktypes/containers.h>

class SceneZoomControl {
public:
    enum State { Idle = 0, Pressed = 1, Dragging = 2, Pinching = 3 };

    // Finger spans below this many inches damp a pinch.
    float pinchFullSpanInches = 3.0f;
    int state = Idle;
    yarray<vtypes::Vector2> lastTouches;
    vtypes::Vector2 panStart;
    bool pressed = false;
};

// The zoom limit of the active scene: its table's "__maxZoomScale" read as a number (0 when it does not
// read as one), 1 when it has none. Read again on every call.
float getMaxZoomScale();
// Moves the active scene's root, zoomed to scale s, to (x, y) as far as the zoomed scene still covers
// the viewport object's viewport; stops the root's move and scale animations first.
void setZoomedSceneRootPosition(float s, float x, float y);
