#pragma once
// The interfaces through which the window hands frames and input to the application.
//
// The application implements them (usually all in one object) and stores its pointers in the
// window's delegate fields after the window was created. Every default implementation logs, at
// debug level, that the event was not implemented and returns a neutral result.

#include <yktypes/containers.h>
#include <vtypes/vector2.h>

namespace tarvo {

// How the player is currently driven; other values print as UNDEFINED.
enum InputMode : int {
    MOUSE = 0,
    TOUCH = 1,
    CONTROLLER = 2,
};

class UpdateDelegate {
public:
    virtual ~UpdateDelegate() = default;
    // Called once per frame with the (clamped) time step in seconds; false ends the main loop.
    virtual bool onUpdate(float timeDelta);
};

class KeyboardDelegate {
public:
    virtual ~KeyboardDelegate() = default;
    // Key codes are Win32 virtual-key codes; a typed character arrives as one Unicode code point,
    // above the basic plane as well.
    virtual void onKeyDown(int keyCode);
    virtual void onKeyUp(int keyCode);
    virtual void onChar(unsigned int charCode);
};

class MouseDelegate {
public:
    virtual ~MouseDelegate() = default;
    // Buttons: 1 left, 2 right, 7 two-finger tap. The position is the window's cursor position.
    virtual void onMouseDown(int button);
    virtual void onMouseUp(int button);
    virtual void onMouseCancel(int button);
    virtual void onMouseMove();
    // Scroll amounts in wheel notches.
    virtual void onMouseScroll(float x, float y);
};

class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;
    // The whole current touch set, by touch index.
    virtual void onTouch(const yarray<vtypes::Vector2>& touches);
};

class SystemDelegate {
public:
    virtual ~SystemDelegate() = default;
    // A close request; return false to refuse it (only honoured when canCancel is set).
    virtual bool onQuit(bool canCancel);
    virtual void onWindowSizeChanged(int width, int height, bool fullscreen);
    virtual void onWindowFocusChanged(bool focused);
    virtual void onInputModeChanged(InputMode mode);
    virtual void onVirtualKeyboardChanged(bool visible, float heightRatio);
    virtual void onLowMemoryWarning();
};

class ControllerDelegate {
public:
    virtual ~ControllerDelegate() = default;
    virtual void onControllerButtonDown(int button);
    virtual void onControllerButtonUp(int button);
    virtual void onControllerAxis(int axis, float value);
};

}  // namespace tarvo
