/*
 * Passes the window's callbacks on to the UI root, and drops input while there is none. Each
 * callback runs inside guarded(), which turns an escaping engine error into the fatal report.
 * Mouse events go to the UI as pointer events and, unless it runs in the PC idiom, a pressed mouse
 * is also sent through onTouch as one finger, with the flag mousePressed() linking press, move and
 * release. onTouch converts window positions to UI positions. An input mode the UI cannot take yet
 * is kept in deferredInputMode and tried again from onUpdate, which also drives the update and
 * drawing of each frame.
 */
#include <vorn/engine/EventDelegate.h>

#include <vorn/debug/DebugUI.h>

#include <cmath>

#include <tarvo/rendersystem.h>
#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/FatalReport.h>
#include <vorn/ui/SceneZoomControl.h>
#include <vorn/ui/UI.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

namespace vorn {

namespace {

const char* const kLogTag = "vorn";
// The longest step, in seconds, that one frame may advance the UI: after a stall of 2 seconds it
// moves on by 0.1, so things run late instead of jumping.
constexpr float maxTimeDelta = 0.1f;

// Runs one callback; an engine error that escapes it ends the program through the fatal report.
template <class Body>
auto guarded(Body&& body) -> decltype(body())
{
    // The body's result is handed through, so the same template serves callbacks that return
    // nothing and those that return a bool. Exceptions of other types are not caught.
    try {
        return body();
    } catch (const yktypes::exception& e) {
        reportFatalException(e);
    }
}

// The debug overlay holds Alt for its multi-touch emulation.
bool debugAltKeyHeld()
{
    const DebugUI* overlay = getDebugUI();
    return overlay && overlay->altDown;
}

// The scene zoom control is in its two-finger state.
bool zoomControlPinching()
{
    // Without a UI or a zoom control this counts as not pinching, and mouse moves are sent as
    // touches as usual.
    const SceneZoomControl* zoom = ui() ? ui()->getZoomControl() : nullptr;
    return zoom && zoom->state == SceneZoomControl::Pinching;
}

} // namespace

// ---- mouse ----

void VornTarvoEventDelegate::sendMouseAsTouch(bool pressed)
{
    if (!ui() || ui()->getUIIdiom() == UIIdiomPc)
        return;
    // The list holds all fingers that are down, so an empty one reports the release. The position
    // is in window coordinates, which onTouch converts.
    yarray<vtypes::Vector2> touches;
    if (pressed && tarvo::window)
        touches.push_back(tarvo::window->getCursorPosition());
    onTouch(touches);
}

void VornTarvoEventDelegate::onMouseDown(int button)
{
    guarded([&] {
        if (!ui())
            return;
        ui()->onPointerPressed(0.0f, 0.0f, button);
        // While Alt is held the debug cursor reports its own set of touches; a single mouse touch
        // sent from here would replace it.
        if (!debugAltKeyHeld()) {
            mousePressed() = true;
            sendMouseAsTouch(true);
        }
    });
}

void VornTarvoEventDelegate::onMouseUp(int button)
{
    guarded([&] {
        if (!ui())
            return;
        ui()->onPointerReleased(0.0f, 0.0f, button);
        if (!debugAltKeyHeld()) {
            mousePressed() = false;
            sendMouseAsTouch(false);
        }
    });
}

void VornTarvoEventDelegate::onMouseCancel(int button)
{
    guarded([&] {
        if (ui())
            ui()->onPointerCanceled(button);
    });
}

void VornTarvoEventDelegate::onMouseMove()
{
    guarded([&] {
        if (!ui())
            return;
        ui()->onPointerMoved(0.0f, 0.0f);
        // A move counts as a touch only during a drag. During a pinch it is held back, since a
        // list with one finger would end the two-finger state.
        if (mousePressed() && !zoomControlPinching())
            sendMouseAsTouch(true);
    });
}

void VornTarvoEventDelegate::onMouseScroll(float x, float y)
{
    guarded([&] {
        if (ui())
            ui()->onScroll(x, y);
    });
}

// ---- keyboard ----

void VornTarvoEventDelegate::onKeyDown(int keyCode)
{
    guarded([&] {
        if (ui())
            ui()->onKeyDown(keyCode);
    });
}

void VornTarvoEventDelegate::onKeyUp(int keyCode)
{
    guarded([&] {
        if (ui())
            ui()->onKeyUp(keyCode);
    });
}

void VornTarvoEventDelegate::onChar(unsigned int charCode)
{
    guarded([&] {
        if (ui())
            ui()->onChar(charCode);
    });
}

// ---- touch ----

void VornTarvoEventDelegate::onTouch(const yarray<vtypes::Vector2>& touches)
{
    guarded([&] {
        if (!ui())
            return;
        yarray<vtypes::Vector2> converted = touches;
        const tarvoui::Container* root = ui()->getRootObject();
        const vtypes::Vector2 windowSize = tarvo::window ? tarvo::window->getSize() : vtypes::Vector2(0.0f, 0.0f);
        // Without a root or a window area the positions stay as the window gave them.
        if (root && windowSize.x > 0.0f && windowSize.y > 0.0f) {
            // Scales by the ratio of root to window and then adds the root's origin: with a window
            // 1600 wide and a root 800 wide starting at -50, x = 400 becomes 400 * 800 / 1600 - 50
            // = 150.
            const vtypes::Rectangle rect = root->getRect();
            for (vtypes::Vector2& point : converted)
                point = vtypes::Vector2(point.x * rect.w / windowSize.x + rect.x,
                                        point.y * rect.h / windowSize.y + rect.y);
        }
        ui()->onTouch(converted);
    });
}

// ---- frame ----

bool VornTarvoEventDelegate::onUpdate(float timeDelta)
{
    // Both paths give true; closing the window is decided in onQuit.
    return guarded([&] {
        if (!ui())
            return true;
        // The finite test is needed because NaN fails both comparisons and would slip through.
        // Infinity gives 0 here, not the upper limit.
        if (!std::isfinite(timeDelta) || timeDelta < 0.0f)
            timeDelta = 0.0f;
        else if (timeDelta > maxTimeDelta)
            timeDelta = maxTimeDelta;

        // Limits the retries to about one a second, so a UI that keeps refusing does not fill the
        // log every frame.
        inputModeRetryTimer -= timeDelta;
        if (inputModeRetryTimer < 0.0f) {
            inputModeRetryTimer = 1.0f;
            if (!deferredInputMode.empty()) {
                yktypes::Log::write(kLogTag, "Calling defered input mode changed event", 4);
                // Everything but "touch" is delivered as mouse, including the name "unknown".
                const tarvo::InputMode mode = deferredInputMode == "touch" ? tarvo::TOUCH : tarvo::MOUSE;
                // Cleared before the call because onInputModeChanged stores the name again when
                // the UI still refuses; clearing afterwards would lose it.
                deferredInputMode.clear();
                onInputModeChanged(mode);
            }
        }

        // Update comes before draw, so the frame shows the state just computed.
        ui()->update(timeDelta);
        ui()->draw();
        return true;
    });
}

// ---- system ----

bool VornTarvoEventDelegate::onQuit(bool canCancel)
{
    // Without a UI nobody can object, so the window may close.
    return guarded([&] { return ui() ? ui()->onWindowClose(canCancel) : true; });
}

void VornTarvoEventDelegate::onWindowSizeChanged(int width, int height, bool)
{
    guarded([&] {
        // The UI library, the viewport and the projection share this rectangle, so one UI unit
        // stays one window pixel. They are set even without a UI, so a size reported during
        // start-up is not lost to them.
        const vtypes::Rectangle rect(0.0f, 0.0f, float(width), float(height));
        tarvoui::setViewport(rect);
        if (tarvo::renderSystem) {
            tarvo::renderSystem->setViewport(rect);
            tarvo::renderSystem->setOrthoProjection(rect);
        }
        if (ui())
            ui()->onWindowSizeChanged(float(width), float(height));
        else
            yktypes::Log::write(kLogTag, "Ignoring onWindowSizeChanged call, ui is NULL", 4);
    });
}

void VornTarvoEventDelegate::onWindowFocusChanged(bool focused)
{
    guarded([&] {
        if (ui())
            ui()->onFocusChanged(focused);
    });
}

void VornTarvoEventDelegate::onInputModeChanged(tarvo::InputMode mode)
{
    guarded([&] {
        // Hover states follow the device at once, even when the UI puts the change off.
        tarvoui::setShowHoverStates(mode != tarvo::TOUCH);
        const ystr name = mode == tarvo::TOUCH ? "touch" : mode == tarvo::MOUSE ? "mouse" : "unknown";
        if (!ui()) {
            yktypes::Log::write(kLogTag,
                                "input mode changed: " + name + ". UI not initialised at this state, queing callback", 4);
            // Only the newest mode is kept; a later change overwrites it. onUpdate returns before
            // its retry while ui() is null, so the mode waits until there is a UI to take it.
            deferredInputMode = name;
        } else if (ui()->onInputModeChanged(mode)) {
            yktypes::Log::write(kLogTag, "input mode changed: " + name, 4);
        } else {
            yktypes::Log::write(kLogTag,
                                "input mode changed: " + name +
                                    ". Warning: UI didn't process the change at this time, defering call",
                                4);
            deferredInputMode = name;
        }
    });
}

void VornTarvoEventDelegate::onLowMemoryWarning()
{
    guarded([&] {
        if (ui())
            ui()->onLowMemoryWarning();
    });
}

} // namespace vorn
