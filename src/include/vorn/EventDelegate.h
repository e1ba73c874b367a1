#pragma once
// The engine's side of the window: frames, input and system events go to the UI root.

#include <tarvo/delegates.h>

class VornTarvoEventDelegate : public tarvo::UpdateDelegate,
                               public tarvo::KeyboardDelegate,
                               public tarvo::MouseDelegate,
                               public tarvo::TouchDelegate,
                               public tarvo::SystemDelegate {
public:
    // One frame: the UI root's update, then its draw. An engine error ends in the fatal report.
    bool onUpdate(float timeDelta) override;
    bool onQuit(bool canCancel) override;
};

// The one delegate, made the window's delegate by start-up.
extern VornTarvoEventDelegate eventDelegate;
