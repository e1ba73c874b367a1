/*
 * Supplies the bodies of the delegate classes' event methods for updates, keyboard, mouse, touch,
 * system and controller input. Each one passes its own name to a shared helper that writes a debug
 * line, and does nothing else with the event. The two that return a value give a fixed answer.
 */
#include <tarvo/delegates.h>

#include <yktypes/log.h>

#include "tarvolog.h"

namespace tarvo {

namespace {

void notImplemented(const char* operation) {
    // The ystr comes first because two plain C strings can't be joined with +. For onTouch the
    // line reads "Event onTouch() was not implemented."
    yktypes::Log::debug(kLogTag, ystr("Event ") + operation + "() was not implemented.");
}

}  // namespace

bool UpdateDelegate::onUpdate(float) {
    notImplemented("onUpdate");
    // Always false, whatever time is passed in.
    return false;
}

void KeyboardDelegate::onKeyDown(int) { notImplemented("onKeyDown"); }
void KeyboardDelegate::onKeyUp(int) { notImplemented("onKeyUp"); }
void KeyboardDelegate::onChar(unsigned int) { notImplemented("onChar"); }

void MouseDelegate::onMouseDown(int) { notImplemented("onMouseDown"); }
void MouseDelegate::onMouseUp(int) { notImplemented("onMouseUp"); }
void MouseDelegate::onMouseCancel(int) { notImplemented("onMouseCancel"); }
void MouseDelegate::onMouseMove() { notImplemented("onMouseMove"); }
void MouseDelegate::onMouseScroll(float, float) { notImplemented("onMouseScroll"); }

void TouchDelegate::onTouch(const yarray<vtypes::Vector2>&) { notImplemented("onTouch"); }

bool SystemDelegate::onQuit(bool) {
    notImplemented("onQuit");
    // True here, unlike onUpdate; the argument has no influence.
    return true;
}
void SystemDelegate::onWindowSizeChanged(int, int, bool) { notImplemented("onWindowSizeChanged"); }
void SystemDelegate::onWindowFocusChanged(bool) { notImplemented("onWindowFocusChanged"); }
void SystemDelegate::onInputModeChanged(InputMode) { notImplemented("onInputModeChanged"); }
void SystemDelegate::onVirtualKeyboardChanged(bool, float) { notImplemented("onVirtualKeyboardChanged"); }
void SystemDelegate::onLowMemoryWarning() { notImplemented("onLowMemoryWarning"); }

void ControllerDelegate::onControllerButtonDown(int) { notImplemented("onControllerButtonDown"); }
void ControllerDelegate::onControllerButtonUp(int) { notImplemented("onControllerButtonUp"); }
void ControllerDelegate::onControllerAxis(int, float) { notImplemented("onControllerAxis"); }

}  // namespace tarvo
