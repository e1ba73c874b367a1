#pragma once
// The engine's side of the window: frames, input and system events go to the UI root.
//
// Every call does nothing while no UI exists (a frame and a close request then answer true), and an
// engine error that escapes the UI ends in the fatal report. Mouse input also becomes touch input
// when the interface idiom is not the pc one; a change of input mode that the UI cannot take yet is
// kept and delivered by a later frame.

#include <tarvo/delegates.h>
#include <yktypes/ystr.h>

namespace vorn {

class VornTarvoEventDelegate : public tarvo::MouseDelegate,
                               public tarvo::KeyboardDelegate,
                               public tarvo::TouchDelegate,
                               public tarvo::UpdateDelegate,
                               public tarvo::SystemDelegate {
public:
    void onMouseDown(int button) override;
    void onMouseUp(int button) override;
    void onMouseCancel(int button) override;
    void onMouseMove() override;
    void onMouseScroll(float x, float y) override;

    void onKeyDown(int keyCode) override;
    void onKeyUp(int keyCode) override;
    void onChar(unsigned int charCode) override;

    // Window positions, converted into the space of the UI's root object.
    void onTouch(const yarray<vtypes::Vector2>& touches) override;

    // One frame: the UI's update with the time step (at most 0.1 s; a negative or non-finite step
    // counts as 0), then its draw. A deferred input mode is retried once a second.
    bool onUpdate(float timeDelta) override;

    bool onQuit(bool canCancel) override;
    // Sets the framework's and the render system's viewport and projection, then tells the UI.
    void onWindowSizeChanged(int width, int height, bool fullscreen) override;
    void onWindowFocusChanged(bool focused) override;
    // Hover looks follow the mode; a mode the UI refuses, or gets before it exists, is deferred.
    void onInputModeChanged(tarvo::InputMode mode) override;
    void onLowMemoryWarning() override;

    // Counts down to the next delivery of a deferred input mode.
    float inputModeRetryTimer = 1.0f;
    // "mouse", "touch" or "unknown" while a mode change still has to reach the UI; else empty.
    ystr deferredInputMode;

private:
    // A touch list of the cursor position (pressed) or an empty one, unless the idiom is pc.
    void sendMouseAsTouch(bool pressed);
};

// The live engine's delegate, made the window's delegate by start-up.
VornTarvoEventDelegate& eventDelegate();

// A mouse button is down, as the mouse-as-touch conversion sees it.
bool& mousePressed();

} // namespace vorn
