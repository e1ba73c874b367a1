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
