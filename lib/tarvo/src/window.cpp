/*
 * Runs a window's frame loop and passes input from queues to delegates. The enqueue methods only
 * store events; pumpEvents hands them on once a frame, before the update, in a fixed order: keys,
 * mouse, touch, controller buttons, controller axes. Touches also feed the mouse queue until a
 * second finger joins. The loop presents after each frame and ends when the update returns false
 * or stopMainLoop clears the running flag. Destroying the window drops its delegates and pending
 * events. The free functions at the end work on the global window and have no effect while it is
 * null.
 */
#include <tarvo/window.h>

#include "tarvolog.h"

#include <tarvo/cursor.h>
#include <tarvo/rendersystem.h>
#include <tarvo/systeminfo.h>
#include <tarvo/textureloader.h>
#include <yktypes/log.h>
#include <yktypes/stream.h>

#include <cmath>
#include <thread>
#include <chrono>

namespace tarvo {

namespace {

// Two thirds of a display axis: the windowed size used when a fullscreen window leaves fullscreen.
int twoThirds(float value) {
    // The factor lies slightly above two thirds, so truncation does not lose a pixel on exact
    // multiples: 1080 gives 720, not 719.
    return static_cast<int>(value * 0.6666667f);
}

const char* inputModeName(int mode) {
    switch (mode) {
        case MOUSE: return "MOUSE";
        case TOUCH: return "TOUCH";
        case CONTROLLER: return "CONTROLLER";
        default: return "UNDEFINED";
    }
}

// Typed characters arrive as code points; surrogates and values above U+10FFFF are none.
bool isPrintableChar(unsigned int charCode) {
    // Control codes such as Tab (9), Enter (13) and Delete (127) can still be key events but never
    // become text.
    if (charCode < 32 || charCode == 127) return false;
    if ((charCode >= 0xD800 && charCode <= 0xDFFF) || charCode > 0x10FFFF) return false;
    return charCode < 0xE000 || charCode > 0xF8FF;  // the private-use area carries no text
}

}  // namespace

Window* window = nullptr;

Window::Window() = default;

Window::~Window() {
    // After an explicit destroy the created flag is already false, so this second call does
    // nothing.
    Window::destroy();
}

bool Window::create(int width, int height, bool fullscreenMode, const ystr& windowTitle, const Options& windowOptions) {
    // A second create without a destroy in between is refused before any field changes.
    if (created) return false;
    fullscreen = fullscreenMode;
    title = windowTitle;
    options = windowOptions;
    yktypes::Log::writef(kLogTag, "Creating window: '%s' (%d, %d) %s, '%s', (options: %s)", name.c_str(), width, height,
                         fullscreen ? "fullscreen" : "windowed", title.c_str(), getOptionsText().c_str());
    created = true;
    if (options.hotkeyFullscreen) {
        // A window that starts fullscreen has no windowed size to return to, so one is derived
        // from the display: 1920 x 1080 gives 1280 x 720. toggleFullscreen reads these fields, and
        // it returns early without the hotkey option.
        if (fullscreen) {
            const vtypes::Vector2 display = getSystemInfo().displayResolution;
            windowedWidth = twoThirds(display.x);
            windowedHeight = twoThirds(display.y);
        } else {
            windowedWidth = width;
            windowedHeight = height;
        }
    }
    resetFrameState();
    return true;
}

bool Window::destroy() {
    if (!created) return false;
    yktypes::Log::writef(kLogTag, "Destroying window '%s'.", name.c_str());
    created = false;
    resetFrameState();
    // With the delegates null, later dispatch calls fall through their null checks, and a quit
    // request is answered with true.
    updateDelegate = nullptr;
    keyboardDelegate = nullptr;
    mouseDelegate = nullptr;
    touchDelegate = nullptr;
    controllerDelegate = nullptr;
    systemDelegate = nullptr;
    keyEvents.clear();
    mouseEvents.clear();
    touchEvents.clear();
    controllerButtonEvents.clear();
    controllerAxisEvents.clear();
    touches.clear();
    controllerEmulationKeys.clear();
    return true;
}

// Both create and destroy call this. The cursor pointer is only cleared here; the Cursor itself is
// not deleted.
void Window::resetFrameState() {
    fps = 0;
    fpsCount = 0;
    fpsTimer = 0.0f;
    fpsResolution = 0.5f;
    multiTouchActive = false;
    cursor = nullptr;
    virtualKeyboardVisible = false;
    virtualKeyboardHeightRatio = 0.0f;
    inputMode = MOUSE;
}

void Window::prepareShutdown() {}

void Window::setTitle(const ystr& newTitle) {
    title = newTitle;
}

bool Window::isCursorVisible() {
    return cursorVisible;
}

void Window::setCursorVisible(bool visible) {
    cursorVisible = visible;
    applyCursor();
}

void Window::setCursor(Cursor* newCursor) {
    cursor = newCursor;
    applyCursor();
}

bool Window::isCursorInside() {
    // The right and bottom edges are exclusive: in a window 800 wide, x = 799.5 is inside and x =
    // 800 is not.
    return cursorPosition.x >= 0.0f && cursorPosition.x < static_cast<float>(getWidth()) && cursorPosition.y >= 0.0f &&
           cursorPosition.y < static_cast<float>(getHeight());
}

void Window::setResolution(int, int, bool) {
    yktypes::Log::warnf(kLogTag, "setResolution() is not available in '%s'.", name.c_str());
}

void Window::setResolution(int width, int height) {
    setResolution(width, height, fullscreen);
}

void Window::toggleFullscreen() {
    if (!options.hotkeyFullscreen) return;
    // The current size is saved before leaving windowed mode, so that the next toggle can ask for
    // it again.
    if (!fullscreen) {
        windowedWidth = getWidth();
        windowedHeight = getHeight();
    }
    setResolution(windowedWidth, windowedHeight, !fullscreen);
}

bool Window::processFrame() {
    AsyncTextureLoader::update();
    // Time is measured before the sleep, so the 40 ms pause falls into the next frame's
    // measurement. The pause holds an unfocused window to at most 25 frames a second.
    const float timeDelta = measureTimeDelta();
    if (!focused) sleepMilliseconds(40);
    pumpEvents();
    const bool ok = runUpdate(timeDelta);
    // The flag is read after events and update have run, so stopMainLoop called from a delegate
    // takes effect in this frame.
    return ok && running;
}

void Window::pumpEvents() {
    // The queue is drained until empty, so a key event that a handler enqueues is still dispatched
    // in this frame.
    while (!keyEvents.empty()) {
        const KeyEvent event = keyEvents.pop();
        dispatchKeyEvent(event.type, event.keyCode, event.charCode);
    }

    vtypes::Vector2 scroll(0.0f, 0.0f);
    while (!mouseEvents.empty()) {
        const MouseEvent event = mouseEvents.pop();
        // A scroll event carries offsets rather than a position, and a cancel must not move the
        // pointer. For the others the position is stored before dispatch, because the button and
        // move callbacks receive no coordinates.
        if (event.type != MouseEvent::Cancel && event.type != MouseEvent::Scroll) {
            cursorPosition = vtypes::Vector2(event.x, event.y);
        }
        if (event.type == MouseEvent::Scroll) {
            scroll += vtypes::Vector2(event.x, event.y);
            // Looking at the next event merges a run of scrolls into one call: (0,1), (0,1), (0,2)
            // arrive as (0,4). Any other event in between ends the run, so the order relative to
            // clicks is kept.
            if (mouseEvents.empty() || mouseEvents.front().type != MouseEvent::Scroll) {
                dispatchMouseEvent(event.type, scroll.x, scroll.y, event.button);
                scroll = vtypes::Vector2(0.0f, 0.0f);
            }
        } else if (event.type == MouseEvent::Move) {
            // Only the last of consecutive moves is dispatched; the skipped ones have already
            // updated cursorPosition.
            if (mouseEvents.empty() || mouseEvents.front().type != MouseEvent::Move) {
                dispatchMouseEvent(event.type, event.x, event.y, event.button);
            }
        } else {
            dispatchMouseEvent(event.type, event.x, event.y, event.button);
        }
    }

    while (!touchEvents.empty()) {
        const yarray<vtypes::Vector2> set = touchEvents.pop();
        dispatchTouchEvent(set);
    }
    while (!controllerButtonEvents.empty()) {
        const ControllerButtonEvent event = controllerButtonEvents.pop();
        dispatchControllerButtonEvent(event.type, event.button);
    }
    while (!controllerAxisEvents.empty()) {
        const ControllerAxisEvent event = controllerAxisEvents.pop();
        dispatchControllerAxisEvent(event.type, event.axis, event.value);
    }
}

void Window::stopMainLoop() {
    running = false;
}

void Window::showVirtualKeyboard() {}

void Window::hideVirtualKeyboard() {}

void Window::startTextInput() {}

ystr Window::findCursorFile(const ystr& cursorName) {
    // The order of the extensions is their priority, since the first existing file wins. An empty
    // result means none was found, which loadCursor tests for.
    for (const ystr& extension : cursorExtensions) {
        const ystr file = cursorName + extension;
        if (yktypes::Resource::exists(file)) return file;
    }
    return ystr();
}

ystr Window::getParam(const ystr&) {
    return ystr();
}

void Window::setParam(const ystr&, const ystr&) {}

void Window::dispatchMouseEvent(int type, float x, float y, int button) {
    if (!mouseDelegate) return;
    switch (type) {
        case MouseEvent::Down: mouseDelegate->onMouseDown(button); break;
        case MouseEvent::Up: mouseDelegate->onMouseUp(button); break;
        case MouseEvent::Cancel: mouseDelegate->onMouseCancel(button); break;
        case MouseEvent::Move: mouseDelegate->onMouseMove(); break;
        case MouseEvent::Scroll: mouseDelegate->onMouseScroll(x, y); break;
        default: break;
    }
}

void Window::dispatchKeyEvent(int type, int keyCode, unsigned int charCode) {
    // Both -1 and 0 mean no key. Such an event can still carry text: key 0 with character 'a'
    // skips the key callbacks and reaches onChar alone.
    if (keyCode == -1) keyCode = 0;
    if (keyboardDelegate && keyCode != 0) {
        if (type == KeyEvent::Down) {
            keyboardDelegate->onKeyDown(keyCode);
        } else if (type == KeyEvent::Up) {
            keyboardDelegate->onKeyUp(keyCode);
        }
        // A mapped key produces its controller button event in addition to the key event, after
        // it.
        const auto emulated = controllerEmulationKeys.find(keyCode);
        if (emulated != controllerEmulationKeys.end()) {
            dispatchControllerButtonEvent(type != KeyEvent::Down ? ControllerButtonEvent::Up : ControllerButtonEvent::Down,
                                          emulated->second);
        }
    }
    if (type == KeyEvent::Down && keyboardDelegate && isPrintableChar(charCode)) {
        keyboardDelegate->onChar(charCode);
    }
}

void Window::dispatchTouchEvent(const yarray<vtypes::Vector2>& set) {
    if (touchDelegate) touchDelegate->onTouch(set);
}

void Window::dispatchControllerButtonEvent(int type, int button) {
    if (!controllerDelegate || button == 0) return;
    if (type == ControllerButtonEvent::Down) {
        controllerDelegate->onControllerButtonDown(button);
    } else if (type == ControllerButtonEvent::Up) {
        controllerDelegate->onControllerButtonUp(button);
    }
}

void Window::dispatchControllerAxisEvent(int, int axis, float value) {
    if (controllerDelegate) controllerDelegate->onControllerAxis(axis, value);
}

bool Window::dispatchQuitRequest(bool canCancel) {
    return systemDelegate ? systemDelegate->onQuit(canCancel) : true;
}

void Window::dispatchFocusChange(bool isFocused) {
    focused = isFocused;
    yktypes::Log::writef(kLogTag, "Window %s", focused ? "gained focus." : "lost focus.");
    if (systemDelegate) systemDelegate->onWindowFocusChanged(focused);
}

void Window::dispatchActivityChange(bool) {
    yktypes::Log::warn(kLogTag, name + " does not implement activity change events!");
}

void Window::dispatchVirtualKeyboardChange(bool visible, float heightRatio) {
    virtualKeyboardVisible = visible;
    virtualKeyboardHeightRatio = heightRatio;
    if (systemDelegate) systemDelegate->onVirtualKeyboardChanged(visible, heightRatio);
}

void Window::dispatchLowMemoryWarning() {
    if (systemDelegate) systemDelegate->onLowMemoryWarning();
}

void Window::enqueueKeyEvent(int type, int keyCode, unsigned int charCode) {
    keyEvents.emplace(type, keyCode, charCode);
}

void Window::enqueueMouseEvent(int type, float x, float y, int button) {
    mouseEvents.emplace(type, x, y, button);
}

// The index is a position in `touches`. Removing a touch shifts the later ones down by one, so the
// caller's indices must follow that numbering.
void Window::enqueueTouchEvent(int type, float x, float y, int index) {
    const int count = static_cast<int>(touches.size());
    const bool inSet = index >= 0 && index < count;
    switch (type) {
        case TOUCH_DOWN:
            // A press for an index already in the set is ignored. A larger index is not kept as
            // given: the touch goes to the end of the list.
            if (index < count) return;
            touches.push_back(vtypes::Vector2(x, y));
            break;
        case TOUCH_UP:
            if (!inSet) return;
            touches.removeAt(index);
            break;
        case TOUCH_CANCEL:
            if (!inSet) return;
            touches.removeAt(index);
            if (touches.empty()) multiTouchActive = false;
            return;
        case TOUCH_MOVE:
            if (!inSet) return;
            touches[index] = vtypes::Vector2(x, y);
            break;
        default:
            return;  // not a touch type: nothing to record or emulate
    }

    // A single touch acts as the left mouse button. Its type is passed on unchanged, so the touch
    // constants for down, up and move must equal the matching MouseEvent values.
    if (!multiTouchActive) {
        if (touches.size() <= 1) {
            enqueueMouseEvent(type, x, y, MOUSE_BUTTON_LEFT);
        } else {
            // `count` is the size before this event, so 1 here means a second finger has just
            // landed and the press begun by the first must be cancelled. Example: down, second
            // down, up, up gives mouse Down and Cancel, then nothing, because emulation resumes
            // only once the set is empty.
            if (count == 1) enqueueMouseEvent(MouseEvent::Cancel, x, y, MOUSE_BUTTON_LEFT);
            multiTouchActive = true;
        }
    } else {
        multiTouchActive = !touches.empty();
    }

    // Only the latest touch set of a frame is dispatched.
    touchEvents.clear();
    touchEvents.push(touches);
}

void Window::enqueueControllerEvent(int type, int button) {
    controllerButtonEvents.emplace(type, button);
}

void Window::enqueueControllerAxisEvent(int type, int axis, float value) {
    controllerAxisEvents.emplace(type, axis, value);
}

void Window::runMainLoop() {
    fps = 0;
    fpsCount = 0;
    fpsTimer = 0.0f;
    running = true;
    // The body runs at least once, and the last frame is presented even when processFrame asked to
    // stop. The flag is set just above, so a stopMainLoop call made before the loop starts has no
    // effect.
    do {
        if (!processFrame()) running = false;
        if (renderSystem) renderSystem->presentFrame();
    } while (running);
}

bool Window::runUpdate(float timeDelta) {
    // A limit of zero or below switches the clamp off. The frame rate below is computed from the
    // clamped value.
    if (timeDeltaMaxLimit > 0.0f && timeDelta >= timeDeltaMaxLimit) timeDelta = timeDeltaMaxLimit;

    fpsTimer += timeDelta;
    if (fpsTimer > 0.0f) {
        ++fpsCount;
        // The rate is averaged over at least fpsResolution seconds: with deltas of 0.125 and a
        // resolution of 0.5, the fourth frame gives 4 / 0.5 = 8.
        if (fpsTimer >= fpsResolution) {
            fps = static_cast<int>(static_cast<float>(fpsCount) / fpsTimer);
            fpsTimer = 0.0f;
            fpsCount = 0;
        }
    } else {
        fps = 0;
        fpsCount = 0;
    }

    // The delegate's answer decides whether the main loop goes on. Without a delegate the frame is
    // only cleared and the loop continues.
    if (updateDelegate) return updateDelegate->onUpdate(timeDelta);
    if (renderSystem) renderSystem->clear(true, false);
    return true;
}

float Window::measureTimeDelta() {
    const double now = currentTimeMilliseconds();
    timer.timeDelta = static_cast<float>((now - timer.lastTime) * 0.001);
    // The last time is renewed even while unfocused, so the first focused frame does not count the
    // whole time away.
    timer.lastTime = now;
    timer.currentTime = now;
    if (!focused) return 0.0f;
    // A long stall must not make the update jump: 2 s is passed on as 0.05, while 0.4 s stays as
    // it is. timer.timeDelta keeps the raw value.
    if (timer.timeDelta > 0.5f) return 0.05f;
    return timer.timeDelta;
}

void Window::dispatchSizeChange(int width, int height, bool fullscreenMode) {
    yktypes::Log::writef(kLogTag, "Setting window resolution: (%d,%d); fullscreen: %s", width, height,
                         fullscreenMode ? "yes" : "no");
    // The render system changes first, so a delegate reacting to the new size runs after that
    // change.
    if (renderSystem) renderSystem->changeResolution(width, height, fullscreenMode);
    if (systemDelegate) systemDelegate->onWindowSizeChanged(width, height, fullscreenMode);
}

Cursor* Window::newCursor() {
    yktypes::Log::warnf(kLogTag, "Cursors are not available in '%s'.", name.c_str());
    return nullptr;
}

void Window::applyCursor() {}

vtypes::Vector2 Window::getSize() {
    return vtypes::Vector2(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
}

ystr Window::getOptionsText() const {
    return options.resizable ? ystr("resizable") : ystr("none");
}

double Window::currentTimeMilliseconds() {
    return timer.getTime();
}

void Window::sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Window::changeInputMode(int mode) {
    // The translation is applied once, not chained, and before the comparison, so a mode
    // translated to the current one causes no notification.
    const auto translated = inputModeTranslations.find(mode);
    if (translated != inputModeTranslations.end()) mode = translated->second;
    if (mode == inputMode) return;
    inputMode = static_cast<InputMode>(mode);
    yktypes::Log::writef(kLogTag, "Changing Input Mode to: %s", inputModeName(mode));
    if (mode == CONTROLLER) cursorPosition = noPointer();
    if (systemDelegate) systemDelegate->onInputModeChanged(inputMode);
}

void setInputMode(int mode) {
    if (window) window->changeInputMode(mode);
}

void setFullscreen(bool fullscreen) {
    if (!window) return;
    const vtypes::Vector2 display = getSystemInfo().displayResolution;
    // Adding 0.5 before floor rounds to the nearest pixel: 1365.6 becomes 1366, and windowed mode
    // then takes 910.
    int width = static_cast<int>(std::floor(display.x + 0.5f));
    int height = static_cast<int>(std::floor(display.y + 0.5f));
    if (!fullscreen) {
        width = twoThirds(static_cast<float>(width));
        height = twoThirds(static_cast<float>(height));
    }
    window->setResolution(width, height, fullscreen);
    window->fullscreen = fullscreen;
}

// The caller receives the cursor and must pass it to setCursor to use it; the window does not
// store it here. Null means no window, no matching file, no cursor from newCursor or a failed
// load, and in the last case the object is deleted first.
Cursor* loadCursor(const ystr& cursorName) {
    if (!window) return nullptr;
    const ystr file = window->findCursorFile(cursorName);
    if (file.empty()) return nullptr;
    Cursor* result = window->newCursor();
    if (result && !result->load(file)) {
        delete result;
        return nullptr;
    }
    return result;
}

}  // namespace tarvo
