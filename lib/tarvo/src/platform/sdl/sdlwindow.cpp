#include "platform/sdl/sdlwindow.h"

#include "platform/sdl/sdlcursor.h"
#include "platform/sdl/sdlkeys.h"
#include "tarvo/rendersystem.h"
#include "tarvo/textureloader.h"
#include "tarvolog.h"
#include "yktypes/log.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tarvo {
namespace {

constexpr int KEY_RETURN = 0x0D;
constexpr int KEY_ALT = 0x12;
constexpr int KEY_F4 = 0x73;

// A touch sequence counts as a two-finger tap when exactly two fingers took part, it ended within
// this time and the fingers moved less than this (in fractions of the touch surface, summed).
constexpr std::uint32_t twoFingerTapMilliseconds = 500;
constexpr float twoFingerTapTravel = 0.05f;

// The bit of SDL's button in its button state; none for a button beyond it.
Uint32 buttonBit(Uint8 button) { return button >= 1 && button <= 32 ? Uint32(1) << (button - 1) : 0; }

SDL_Rect primaryDisplay() {
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) bounds = SDL_Rect{0, 0, 0, 0};
    return bounds;
}

}  // namespace

namespace sdl {
SDL_Window* sdlWindowOf(Window* window) {
    auto* sdlWindow = dynamic_cast<SdlWindow*>(window);
    return sdlWindow ? sdlWindow->getSdlWindow() : nullptr;
}

SDL_Rect fitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0 ||
        (pictureWidth == areaWidth && pictureHeight == areaHeight))
        return SDL_Rect{0, 0, std::max(areaWidth, 0), std::max(areaHeight, 0)};
    const double scale = std::min(double(areaWidth) / pictureWidth, double(areaHeight) / pictureHeight);
    const int w = std::clamp(static_cast<int>(std::lround(pictureWidth * scale)), 1, areaWidth);
    const int h = std::clamp(static_cast<int>(std::lround(pictureHeight * scale)), 1, areaHeight);
    return SDL_Rect{(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

std::vector<std::string> loadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* library, size_t, void* data) {
            if (library->dlpi_name && library->dlpi_name[0])
                static_cast<std::vector<std::string>*>(data)->emplace_back(library->dlpi_name);
            return 0;
        },
        &names);
    std::sort(names.begin(), names.end());
    return names;
}

void keepLibrariesLoadedSince(const std::vector<std::string>& before) {
    // The names are read first: the libraries are not opened while the loader's list is walked.
    for (const std::string& name : loadedLibraries()) {
        if (std::binary_search(before.begin(), before.end(), name)) continue;
        // Already loaded, it is only marked never to be unloaded.
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
    // One that cannot be opened by its name leaves its error in dlerror: it is not left for the next reader.
    dlerror();
}
}  // namespace sdl

SdlWindow::SdlWindow() {
    name = "SDL";
    cursorExtensions.push_back(".ani");
    cursorExtensions.push_back(".cur");
}

SdlWindow::~SdlWindow() { destroy(); }

bool SdlWindow::create(int width, int height, bool fullscreen, const ystr& title, const Options& options) {
    if (!Window::create(width, height, fullscreen, title, options)) return false;
    inputMode = MOUSE;

    // What SDL's video and the window bring in (the OpenGL library and its driver) stays loaded: see
    // sdl::keepLibrariesLoadedSince.
    const std::vector<std::string> librariesBefore = sdl::loadedLibraries();
    // A close request of the window is our quit request; SDL must not add a quit event of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        yktypes::Log::errorf(kLogTag, "Cannot create the window: %s", SDL_GetError());
        Window::destroy();
        return false;
    }
    videoStarted = true;

    // The default framebuffer of the OpenGL render system: no alpha channel, so that screenshots
    // of blended pixels read back opaque; the context itself is made by the render system.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED_DISPLAY(0), y = SDL_WINDOWPOS_CENTERED_DISPLAY(0);
    int frameWidth = width, frameHeight = height;
    if (fullscreen) {
        // Borderless and above the others over the whole display, which keeps its mode: the picture
        // is scaled to fit it.
        const SDL_Rect display = primaryDisplay();
        x = display.x;
        y = display.y;
        if (display.w > 0 && display.h > 0) {
            frameWidth = display.w;
            frameHeight = display.h;
        }
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    } else if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    clientWidth = width;
    clientHeight = height;
    handle = SDL_CreateWindow(title.c_str(), x, y, frameWidth, frameHeight, flags);
    if (!handle) {
        yktypes::Log::errorf(kLogTag, "Cannot create the window: %s", SDL_GetError());
        releaseHandle();
        Window::destroy();
        return false;
    }
    SDL_ShowWindow(handle);
    x11.attach(handle);
    windowManagerFullscreen = false;
    const char* driver = SDL_GetCurrentVideoDriver();
    globalPointer = driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "windows") == 0 ||
                               std::strcmp(driver, "cocoa") == 0);

    defaultCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    shownHidden = false;
    shownCursor = nullptr;
    animatedCursor = nullptr;
    altDown = pointerActive = twoFingerTapDown = minimized = false;
    sdlButtonsHeld = SDL_GetMouseState(nullptr, nullptr);
    pointerPlaceCurrent();
    hasInputFocus = true;
    mouseMoveCount = fingersDown = mostFingers = 0;
    lastWidth = getWidth();
    lastHeight = getHeight();
    lastFullscreen = fullscreen;
    lastCaption.clear();
    setCursorVisible(true);
    SDL_StartTextInput();
    sdl::keepLibrariesLoadedSince(librariesBefore);

    fpsCounter = options.fpsCounter;
    return true;
}

void SdlWindow::startTextInput() {
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

bool SdlWindow::destroy() {
    const bool wasCreated = Window::destroy();
    if (wasCreated) releaseHandle();
    return wasCreated;
}

void SdlWindow::releaseHandle() {
    x11.detach();
    if (handle) {
        SDL_DestroyWindow(handle);
        handle = nullptr;
    }
    if (!videoStarted) return;
    // Leaving the video subsystem frees every SDL cursor: let go of ours first.
    SdlCursor::releaseAll();
    if (defaultCursor) SDL_FreeCursor(defaultCursor);
    defaultCursor = shownCursor = nullptr;
    animatedCursor = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
}

void SdlWindow::setTitle(const ystr& newTitle) {
    if (!fpsCounter) {
        applyCaption(newTitle);
        title = newTitle;
        return;
    }
    const ystr caption = newTitle + ystr::format(" [FPS: %d]", fps);
    if (caption == lastCaption) return;
    lastCaption = caption;
    applyCaption(caption);
    title = newTitle;
}

void SdlWindow::applyCaption(const ystr& caption) {
    if (handle) SDL_SetWindowTitle(handle, caption.c_str());
}

int SdlWindow::getWidth() { return handle ? clientWidth : 0; }

int SdlWindow::getHeight() { return handle ? clientHeight : 0; }

SDL_Rect SdlWindow::pictureRect() const {
    int w = 0, h = 0;
    if (handle) SDL_GetWindowSize(handle, &w, &h);
    return sdl::fitPicture(clientWidth, clientHeight, w, h);
}

vtypes::Vector2 SdlWindow::toClient(int x, int y) const {
    const SDL_Rect picture = pictureRect();
    if (clientWidth <= 0 || clientHeight <= 0 || (picture.w == clientWidth && picture.h == clientHeight))
        return vtypes::Vector2(static_cast<float>(x - picture.x), static_cast<float>(y - picture.y));
    // The client pixel the window pixel shows.
    return vtypes::Vector2(std::floor(float(x - picture.x) * float(clientWidth) / float(picture.w)),
                           std::floor(float(y - picture.y) * float(clientHeight) / float(picture.h)));
}

bool SdlWindow::followFrameSize() {
    if (!handle || fullscreen || !options.resizable) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(handle, &w, &h);
    if (w == clientWidth && h == clientHeight) return false;
    clientWidth = w;
    clientHeight = h;
    return true;
}

void* SdlWindow::getNativeHandle() { return handle; }

void SdlWindow::flushFrame() {
    if (!handle || SDL_GL_GetCurrentWindow() != handle) return;
    // The frame shown holds everything drawn before it, merged draws still waiting included.
    if (renderSystem) renderSystem->flush();
    SDL_GL_SwapWindow(handle);
}

void SdlWindow::setResolution(int width, int height, bool toFullscreen) {
    if (!handle) return;
    if (toFullscreen == fullscreen && width == getWidth() && height == getHeight()) return;

    if (toFullscreen) {
        // The window covers the display; the picture of the asked size is scaled to fit it.
        const SDL_Rect display = primaryDisplay();
        SDL_SetWindowResizable(handle, SDL_FALSE);
        SDL_SetWindowBordered(handle, SDL_FALSE);
        SDL_SetWindowAlwaysOnTop(handle, SDL_TRUE);
        if (display.w > 0 && display.h > 0) SDL_SetWindowSize(handle, display.w, display.h);
        else SDL_SetWindowSize(handle, width, height);
        SDL_SetWindowPosition(handle, display.x, display.y);
    } else {
        SDL_SetWindowAlwaysOnTop(handle, SDL_FALSE);
        SDL_SetWindowBordered(handle, SDL_TRUE);
        SDL_SetWindowResizable(handle, options.resizable ? SDL_TRUE : SDL_FALSE);
        x11.leaveFullscreen();
        SDL_SetWindowSize(handle, width, height);
        // Leaving fullscreen centres the window; a windowed resize keeps its top-left corner.
        if (fullscreen) SDL_SetWindowPosition(handle, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    }
    clientWidth = width;
    clientHeight = height;
    SDL_ShowWindow(handle);
    if (toFullscreen) SDL_RaiseWindow(handle);
    pointerPlaceMayBeStale();

    fullscreen = toFullscreen;
    dispatchSizeChange(getWidth(), getHeight(), toFullscreen);
}

void SdlWindow::dispatchSizeChange(int width, int height, bool isFullscreen) {
    lastWidth = width;
    lastHeight = height;
    lastFullscreen = isFullscreen;
    Window::dispatchSizeChange(width, height, isFullscreen);
}

bool SdlWindow::processFrame() {
    sampleCursorPosition();
    pumpEvents();
    AsyncTextureLoader::update();
    const float timeDelta = measureTimeDelta();
    if (!focused) sleepMilliseconds(40);
    pumpEvents();
    const bool ok = runUpdate(timeDelta) && running;
    if (fpsCounter) setTitle(title);
    refreshCursor(false);
    return ok;
}

void SdlWindow::pumpEvents() {
    translateEvents();
    Window::pumpEvents();
}

int SdlWindow::translateEvents() {
    if (!handle) return 0;
    SDL_PumpEvents();
    SDL_Event events[maxEventsPerCheck];
    const int count = SDL_PeepEvents(events, maxEventsPerCheck, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    const PointerKnown before = pointerKnown;
    for (int i = 0; i < count; ++i) handleEvent(events[i]);
    // The window moved, or the pointer went or came back, with no pointer event after it: the frame's
    // sample, taken before, read the pointer as it was.
    if (pointerKnown != before || pointerKnown == PointerKnown::MaybeStale) sampleCursorPosition();
    return std::max(count, 0);
}

void SdlWindow::pointerPlaceMayBeStale() {
    // A pointer off the window stays off: the X server reports it coming back.
    if (pointerKnown != PointerKnown::Off) pointerKnown = PointerKnown::MaybeStale;
}

void SdlWindow::pointerPlaceCurrent() { pointerKnown = PointerKnown::FromSdl; }

void SdlWindow::askServerIfPointerPlaceStale() {
    if (pointerKnown != PointerKnown::MaybeStale) return;
    SDL_Point at{0, 0};
    bool overWindow = false;
    if (!x11.queryPointer(at.x, at.y, overWindow)) {
        pointerKnown = PointerKnown::FromSdl;
    } else if (overWindow) {
        pointerKnown = PointerKnown::Held;
        heldPointer = at;
    } else {
        // Beside the window, or under another window on top of it, where SDL may still have its
        // pointer focus: the desktop's pointer is read as it is.
        pointerKnown = PointerKnown::Off;
    }
}

void SdlWindow::followPointerCrossing(sdl::X11Window::Crossing crossing) {
    switch (crossing) {
    case sdl::X11Window::Crossing::Into:
        pointerKnown = PointerKnown::MaybeStale;
        break;
    case sdl::X11Window::Crossing::Out:
        // Another program holds the pointer now, wherever it goes meanwhile, or the window's own
        // drag ended with it beside the window or over another window on top.
        pointerKnown = PointerKnown::Off;
        break;
    case sdl::X11Window::Crossing::Other:
        break;
    }
}

void SdlWindow::pointerMoved() {
    // SDL reports the motion too, and so ends the hold, unless it goes to where SDL last had the
    // pointer: SDL takes that for no change, though its place there was stale. A pointer that was off
    // the window is back over it.
    if (pointerKnown == PointerKnown::Held || pointerKnown == PointerKnown::Off)
        pointerKnown = PointerKnown::MaybeStale;
}

std::optional<SDL_Point> SdlWindow::heldPlaceWhileSdlDiffers() const {
    if (pointerKnown != PointerKnown::Held) return std::nullopt;
    SDL_Point sdlPlace{0, 0};
    SDL_GetMouseState(&sdlPlace.x, &sdlPlace.y);
    // The pointer went to where SDL has it (it moved, or crossed into or out of the window there):
    // SDL's place and pointer focus are current.
    if (sdlPlace.x == heldPointer.x && sdlPlace.y == heldPointer.y) return std::nullopt;
    return heldPointer;
}

void SdlWindow::sampleCursorPosition() {
    if (!handle || scriptedPointer) return;
    // SDL's pointer state and focus follow the events it has taken from the system.
    SDL_PumpEvents();
    cursorPosition = pointerNow();
}

bool SdlWindow::pointerOffWindow() const {
    return globalPointer && (pointerKnown == PointerKnown::Off || SDL_GetMouseFocus() != handle);
}

vtypes::Vector2 SdlWindow::pointerNow() {
    askServerIfPointerPlaceStale();
    // At rest over the window, where SDL's place for it is stale: whatever SDL's pointer focus says,
    // as SDL drops it when a press finds that place outside the window.
    if (const std::optional<SDL_Point> resting = heldPlaceWhileSdlDiffers()) return toClient(resting->x, resting->y);
    if (!pointerOffWindow()) {
        // Over the window: SDL's place.
        SDL_Point at{0, 0};
        SDL_GetMouseState(&at.x, &at.y);
        return toClient(at.x, at.y);
    }
    // Off the window, the desktop's pointer as it is now.
    int x = 0, y = 0, windowX = 0, windowY = 0, w = 0, h = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(handle, &windowX, &windowY);
    SDL_GetWindowSize(handle, &w, &h);
    x -= windowX;
    y -= windowY;
    // Off the window yet within its area: another window on top has the pointer, or another program
    // holds it, and the game has none (it draws no cursor and hovers nothing there).
    if (x >= 0 && y >= 0 && x < w && y < h) return noPointer();
    return toClient(x, y);
}

vtypes::Vector2 SdlWindow::eventPosition(int x, int y, bool fromTouch) {
    if (scriptedPointer) return cursorPosition;
    // A touch's place is its own.
    if (fromTouch) return toClient(x, y);
    // Placed by SDL at its stale place for a pointer at rest over the window.
    askServerIfPointerPlaceStale();
    if (const std::optional<SDL_Point> resting = heldPlaceWhileSdlDiffers()) return toClient(resting->x, resting->y);
    // A pointer off the window is where the frame's sample found it: SDL reports its last motion
    // there at the window's edge, or where it went under another window.
    if (pointerOffWindow()) return cursorPosition;
    return toClient(x, y);
}

void SdlWindow::handleEvent(const SDL_Event& event) {
    if (!created) return;
    switch (event.type) {
    case SDL_QUIT:
        // A termination signal (SIGTERM, SIGINT): the process ends whatever the game answers. The
        // delegate still hears of it, so it can save before the end.
        dispatchQuitRequest(false);
        stopMainLoop();
        break;
    case SDL_WINDOWEVENT:
        if (handle && event.window.windowID == SDL_GetWindowID(handle)) handleWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
        if (const int key = sdl::virtualKey(event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod))
            handleKeyDown(key);
        break;
    case SDL_KEYUP:
        if (const int key = sdl::virtualKey(event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod))
            handleKeyUp(key);
        break;
    case SDL_TEXTINPUT:
        sdl::codePoints(event.text.text, [this](unsigned c) { enqueueKeyEvent(KeyEvent::Down, 0, c); });
        break;
    case SDL_MOUSEMOTION:
        if (!pointerActive) {
            if (mouseMoveCount >= 10) changeInputMode(MOUSE);
            else ++mouseMoveCount;
        } else {
            mouseMoveCount = 0;
        }
        // The pointer moved: SDL's place is where it is. SDL gives no movement to a motion of its own
        // making (the first after its pointer focus changed), which stays where the X server has the
        // pointer.
        if (event.motion.xrel != 0 || event.motion.yrel != 0) pointerPlaceCurrent();
        {
            // Each event carries where the pointer was then: a jump and a press in one frame act at
            // the place jumped to.
            const vtypes::Vector2 at =
                eventPosition(event.motion.x, event.motion.y, event.motion.which == SDL_TOUCH_MOUSEID);
            enqueueMouseEvent(MouseEvent::Move, at.x, at.y, MOUSE_BUTTON_NONE);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        const bool fromTouch = event.button.which == SDL_TOUCH_MOUSEID;
        if (!fromTouch) {
            if (down) sdlButtonsHeld |= buttonBit(event.button.button);
            else sdlButtonsHeld &= ~buttonBit(event.button.button);
        }
        handleMouseButton(event.button.button, event.button.x, event.button.y, fromTouch, down);
        break;
    }
    case SDL_MOUSEWHEEL:
        handleWheel(event.wheel);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        handleFinger(event.tfinger);
        break;
    case SDL_SYSWMEVENT:
        if (x11.isStateChange(event)) followWindowManagerState();
        else if (x11.isPointerMotion(event)) pointerMoved();
        else if (const std::optional<sdl::X11Window::Press> press = x11.buttonPress(event)) takePressSdlDrops(*press);
        else followPointerCrossing(x11.pointerCrossing(event));
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        // Drops are not taken, but the dropped name is ours to free.
        SDL_free(event.drop.file);
        break;
    default:
        break;
    }
}

void SdlWindow::handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        requestClose();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        pointerPlaceMayBeStale();
        setFocus(true, minimized);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        setFocus(false, minimized);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // A minimised window counts as unfocused; its size is not dispatched.
        setFocus(hasInputFocus, true);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        // A window restored after a minimise mostly has the size it had: the game hears only of a
        // size that changed.
        setFocus(hasInputFocus, false);
        followFrameSize();
        dispatchChangedSize();
        break;
    case SDL_WINDOWEVENT_ENTER:
        pointerPlaceMayBeStale();
        break;
    case SDL_WINDOWEVENT_MOVED:
        pointerPlaceMayBeStale();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        pointerPlaceMayBeStale();
        // The user resized the frame of a resizable window: sizes set by setResolution were
        // dispatched already. Any other window keeps its client size, its picture scaled to fit.
        if (!minimized) {
            followFrameSize();
            dispatchChangedSize();
        }
        break;
    default:
        break;
    }
}

void SdlWindow::dispatchChangedSize() {
    if (!fullscreen && (getWidth() != lastWidth || getHeight() != lastHeight || lastFullscreen))
        dispatchSizeChange(getWidth(), getHeight(), false);
}

void SdlWindow::followWindowManagerState() {
    const bool now = x11.isFullscreen();
    if (now == windowManagerFullscreen) return;
    windowManagerFullscreen = now;
    if (now == fullscreen) return;
    // The client keeps its size; the picture is scaled to the display, or back to the window.
    if (now) {
        windowedWidth = clientWidth;
        windowedHeight = clientHeight;
        setResolution(clientWidth, clientHeight, true);
    } else {
        setResolution(clientWidth, clientHeight, false);
    }
}

void SdlWindow::setFocus(bool inputFocus, bool isMinimized) {
    hasInputFocus = inputFocus;
    minimized = isMinimized;
    const bool nowFocused = inputFocus && !isMinimized;
    if (nowFocused != focused) dispatchFocusChange(nowFocused);
}

void SdlWindow::requestClose() {
    if (dispatchQuitRequest(true)) stopMainLoop();
}

void SdlWindow::handleKeyDown(int keyCode) {
    if (keyCode == KEY_ALT) {
        altDown = true;
    } else if (altDown && keyCode == KEY_F4) {
        requestClose();
        return;
    } else if (altDown && keyCode == KEY_RETURN) {
        toggleFullscreen();
        return;
    }
    enqueueKeyEvent(KeyEvent::Down, keyCode, 0);
}

void SdlWindow::handleKeyUp(int keyCode) {
    if (keyCode == KEY_ALT) altDown = false;
    enqueueKeyEvent(KeyEvent::Up, keyCode, 0);
}

void SdlWindow::handleMouseButton(Uint8 sdlButton, int x, int y, bool fromTouch, bool down) {
    int button = MOUSE_BUTTON_NONE;
    if (sdlButton == SDL_BUTTON_LEFT) button = MOUSE_BUTTON_LEFT;
    else if (sdlButton == SDL_BUTTON_RIGHT) button = MOUSE_BUTTON_RIGHT;
    else return;  // the middle and extra buttons are not translated

    pointerActive = down;
    if (down) mouseMoveCount = 0;
    const vtypes::Vector2 at = down ? eventPosition(x, y, fromTouch) : releasePosition(x, y, fromTouch);
    enqueueMouseEvent(down ? MouseEvent::Down : MouseEvent::Up, at.x, at.y, button);
    // Keep the pointer's events while a button is held, also outside the window.
    if (!fullscreen) SDL_CaptureMouse(down ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::takePressSdlDrops(const sdl::X11Window::Press& press) {
    // Its release went to another window: the focus left while the button was held, and SDL's hold of
    // the pointer with it. SDL reports the release of this press.
    if (sdlButtonsHeld & buttonBit(press.button)) handleMouseButton(press.button, press.x, press.y, false, true);
}

vtypes::Vector2 SdlWindow::releasePosition(int x, int y, bool fromTouch) {
    if (fromTouch || scriptedPointer) return eventPosition(x, y, fromTouch);
    // The window's hold of the pointer, or the X server's own while a button is held, brings it the
    // release wherever it was made. Made over another window on top, raised over the pointer at rest
    // or reached by a drag, it lands nowhere: the press ends without a click. Beside the window SDL
    // has the pointer where it is.
    SDL_Point now{0, 0};
    bool overWindow = false;
    if (x11.queryPointer(now.x, now.y, overWindow) && !overWindow) {
        int w = 0, h = 0;
        SDL_GetWindowSize(handle, &w, &h);
        if (now.x >= 0 && now.y >= 0 && now.x < w && now.y < h) {
            // Off the window until the X server reports the pointer back over it.
            pointerKnown = PointerKnown::Off;
            return noPointer();
        }
    }
    return eventPosition(x, y, fromTouch);
}

void SdlWindow::handleWheel(const SDL_MouseWheelEvent& event) {
    // Notches as Windows counts them (its delta / 120): forward and right are positive.
    float vertical = event.preciseY != 0.0f ? event.preciseY : static_cast<float>(event.y);
    float horizontal = event.preciseX != 0.0f ? event.preciseX : static_cast<float>(event.x);
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) {
        vertical = -vertical;
        horizontal = -horizontal;
    }
    const bool ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
    if (vertical != 0.0f) {
        if (ctrl) enqueueMouseEvent(MouseEvent::Scroll, -vertical, 0.0f, MOUSE_BUTTON_NONE);
        else enqueueMouseEvent(MouseEvent::Scroll, 0.0f, -vertical, MOUSE_BUTTON_NONE);
    }
    if (horizontal != 0.0f) {
        if (ctrl) enqueueMouseEvent(MouseEvent::Scroll, 0.0f, -horizontal, MOUSE_BUTTON_NONE);
        else enqueueMouseEvent(MouseEvent::Scroll, -horizontal, 0.0f, MOUSE_BUTTON_NONE);
    }
}

void SdlWindow::handleFinger(const SDL_TouchFingerEvent& event) {
    if (event.type == SDL_FINGERDOWN) {
        if (fingersDown == 0) {
            // A gesture begins: the pointer is active and the input is touch.
            pointerActive = true;
            changeInputMode(TOUCH);
            gestureStart = event.timestamp;
            gestureMoved = false;
            mostFingers = 0;
        }
        mostFingers = std::max(mostFingers, ++fingersDown);
    } else if (event.type == SDL_FINGERMOTION) {
        if (std::fabs(event.dx) + std::fabs(event.dy) > twoFingerTapTravel) gestureMoved = true;
    } else if (fingersDown > 0 && --fingersDown == 0) {
        if (mostFingers == 2 && !gestureMoved && event.timestamp - gestureStart <= twoFingerTapMilliseconds) {
            twoFingerTapDown = true;
            enqueueMouseEvent(MouseEvent::Down, cursorPosition.x, cursorPosition.y, MOUSE_BUTTON_TWO_FINGER_TAP);
        }
        // The gesture ends.
        if (twoFingerTapDown) {
            twoFingerTapDown = false;
            enqueueMouseEvent(MouseEvent::Up, cursorPosition.x, cursorPosition.y, MOUSE_BUTTON_TWO_FINGER_TAP);
        }
        pointerActive = false;
    }
}

bool SdlWindow::isCursorVisible() { return cursorVisible || !isCursorInside(); }

Cursor* SdlWindow::newCursor() { return new SdlCursor(); }

void SdlWindow::applyCursor() { refreshCursor(true); }

void SdlWindow::refreshCursor(bool force) {
    if (!handle) return;
    const bool hide = !isCursorVisible();
    auto* custom = dynamic_cast<SdlCursor*>(cursor);
    if (custom != animatedCursor) {
        animatedCursor = custom;
        animationStart = SDL_GetTicks64();
    }
    SDL_Cursor* wanted = defaultCursor;
    if (custom && custom->hasPictures()) {
        if (SDL_Cursor* c = custom->sdlCursorAt(SDL_GetTicks64() - animationStart)) wanted = c;
    }
    if (hide != shownHidden || force) {
        SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
        shownHidden = hide;
    }
    if (!hide && wanted && (wanted != shownCursor || force)) {
        SDL_SetCursor(wanted);
        shownCursor = wanted;
    }
}

}  // namespace tarvo
