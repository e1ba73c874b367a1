// The SDL window: the one application window on this platform. It opens an OpenGL-capable SDL
// window, switches between windowed and borderless fullscreen, keeps the caption, and translates
// SDL events into the base class's event queues with the key codes, character codes, buttons and
// wheel signs of Windows messages.
//
// The client size (getWidth, getHeight) is the size the application asked for. A fullscreen window
// covers the whole display whatever that size, and a window that cannot be resized keeps it when
// the window manager gives the frame another size: the picture is then shown scaled to fit and
// centred in the window (the render system draws it so, see sdl::fitPicture), and pointer positions
// are mapped back through that scale into client pixels.
//
// Internal to the library: the OpenGL render system reaches the SDL window through sdlWindowOf.
#pragma once

#include "platform/sdl/sdlx11.h"
#include "tarvo/window.h"

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvo {

class SdlCursor;

class SdlWindow : public Window {
public:
    // At most this many SDL events are taken per event check, so a flood cannot starve a frame.
    static constexpr int maxEventsPerCheck = 100;

    SdlWindow();
    ~SdlWindow() override;

    bool create(int width, int height, bool fullscreen, const ystr& title, const Options& options) override;
    bool destroy() override;
    void setTitle(const ystr& title) override;
    bool isCursorVisible() override;
    using Window::setResolution;
    void setResolution(int width, int height, bool fullscreen) override;
    int getWidth() override;
    int getHeight() override;
    // The SDL_Window.
    void* getNativeHandle() override;
    // Shows the finished frame: swaps the OpenGL buffers when the render system's context is
    // current on this window (the render system's presentFrame calls it).
    void flushFrame() override;
    bool processFrame() override;
    // Takes at most maxEventsPerCheck SDL events into the queues, then dispatches the queues.
    void pumpEvents() override;
    Cursor* newCursor() override;
    void applyCursor() override;
    void dispatchSizeChange(int width, int height, bool fullscreen) override;
    // Turns SDL's text input on again when something turned it off; it is on from creation, as
    // Windows delivers characters always.
    void startTextInput() override;

    SDL_Window* getSdlWindow() const { return handle; }
    // Where the picture of the client size lies in the window, in window pixels.
    SDL_Rect pictureRect() const;
    // A position in window pixels as a position in client pixels.
    vtypes::Vector2 toClient(int x, int y) const;

    // Translates one SDL event, as the window procedure of Windows translates one message.
    void handleEvent(const SDL_Event& event);

protected:
    // Takes at most maxEventsPerCheck pending SDL events and translates them; returns how many.
    int translateEvents();
    // Reads the pointer position in client pixels (also outside the window) into cursorPosition;
    // nothing while the pointer is scripted.
    virtual void sampleCursorPosition();
    // Gives the caption to SDL.
    virtual void applyCaption(const ystr& caption);

private:
    void handleWindowEvent(const SDL_WindowEvent& event);
    void handleKeyDown(int keyCode);
    void handleKeyUp(int keyCode);
    // A press or release of SDL's button at (x, y) in window pixels.
    void handleMouseButton(Uint8 sdlButton, int x, int y, bool fromTouch, bool down);
    // A press the X server delivered to the window: taken when SDL drops it, as it does for a button
    // it still counts held.
    void takePressSdlDrops(const sdl::X11Window::Press& press);
    // Where a release lands: where the pointer is, or nowhere when it is over another window on top.
    vtypes::Vector2 releasePosition(int x, int y, bool fromTouch);
    void handleWheel(const SDL_MouseWheelEvent& event);
    void handleFinger(const SDL_TouchFingerEvent& event);
    void requestClose();
    void setFocus(bool hasInputFocus, bool minimized);
    // Shows what isCursorVisible and the cursor ask for, touching SDL only when that changed;
    // also steps an animated cursor. `force` applies it even when nothing seems changed.
    void refreshCursor(bool force);
    void releaseHandle();
    // The position a pointer event of the window reports, in client pixels: SDL's (x, y) for it,
    // unless SDL's place for the pointer is stale or the pointer is off the window; a scripted
    // pointer stays where its list put it.
    vtypes::Vector2 eventPosition(int x, int y, bool fromTouch);
    // The pointer as the window has it now, in client pixels (also outside the window).
    vtypes::Vector2 pointerNow();
    // SDL's place for the pointer over the window may have gone stale: the window moved or changed
    // size, fullscreen went on or off, the focus came back. A pointer off the window stays off.
    void pointerPlaceMayBeStale();
    // SDL's place is where the pointer is: it moved. Nothing held.
    void pointerPlaceCurrent();
    // After a change that may have made SDL's place stale, asks the X server once where the pointer
    // is (round trips): it holds the place when the pointer is over the window itself, and the
    // pointer is off the window when it is not.
    void askServerIfPointerPlaceStale();
    // The X server reported the pointer moving over the window: a held answer may no longer hold,
    // and a pointer that was off the window is back.
    void pointerMoved();
    // Follows a crossing of the pointer that SDL does not follow: the pointer went out of the window
    // as a grab began or ended (it is off the window until it comes back), or it came back (SDL's
    // place may be stale).
    void followPointerCrossing(sdl::X11Window::Crossing crossing);
    // Whether the pointer is off the window (beside it, under another window on top, or held by
    // another program), on a driver that reports it there: as the X server last had it, or as SDL's
    // pointer focus has it.
    bool pointerOffWindow() const;
    // Compares two places: the X server's held answer, and SDL's place for the pointer (which may be
    // stale). While they differ, the held answer, in window pixels: the pointer is there, over the
    // window, whatever SDL's place and pointer focus say. None when nothing is held, or SDL has the
    // pointer at the held place; SDL's place and pointer focus then tell where it is.
    std::optional<SDL_Point> heldPlaceWhileSdlDiffers() const;
    // A resizable windowed client takes the size of its frame; true when that changed the size.
    bool followFrameSize();
    // Dispatches the windowed client size when it differs from the size last dispatched.
    void dispatchChangedSize();
    // The window manager put the window into fullscreen or took it out: the window follows, as it
    // does when the player switches with Alt+Enter.
    void followWindowManagerState();

    SDL_Window* handle = nullptr;
    int clientWidth = 0, clientHeight = 0;  // the size the application sees
    SDL_Cursor* defaultCursor = nullptr;
    ystr lastCaption;
    bool fpsCounter = false;
    bool videoStarted = false;
    bool globalPointer = false;  // the driver reports the pointer outside the window too

    // What the pointer shows now: hidden, or this SDL cursor.
    bool shownHidden = false;
    SDL_Cursor* shownCursor = nullptr;
    Cursor* animatedCursor = nullptr;      // the custom cursor whose animation runs
    std::uint64_t animationStart = 0;      // SDL ticks when it was set

    // Input state kept across events, as the Windows window procedure keeps it.
    bool altDown = false;
    bool pointerActive = false;
    int mouseMoveCount = 0;
    bool twoFingerTapDown = false;
    bool hasInputFocus = true;
    bool minimized = false;
    // The pointer's buttons SDL counts held (SDL_BUTTON of each), as its button events tell; a touch's
    // are not among them. SDL counts a button held until it reports its release, and drops a press of
    // one it counts held as no change: the X server's report of that press comes before SDL's events
    // of it, when SDL's count is still this one.
    Uint32 sdlButtonsHeld = 0;
    int lastWidth = 0, lastHeight = 0;     // the size last dispatched
    bool lastFullscreen = false;
    sdl::X11Window x11;  // the window manager's fullscreen, the X server's pointer
    bool windowManagerFullscreen = false;  // the window manager's fullscreen state last read
    // SDL places a button, and the motion it makes up when its pointer focus changes, where the
    // pointer last moved over the window; after a change that hears of no motion (the window moved
    // or changed size under a pointer at rest) that place is one in the window of before. When it
    // lies outside the window as it is now, SDL also drops its pointer focus at a press there, though
    // the pointer never left. The X server is then asked once, and its answer holds until SDL reports
    // the pointer moving, or has it where the answer has it. SDL drops a motion to the place where it
    // last had the pointer as no change: the X server's own report of a motion over the window, while
    // an answer is held, has the X server asked again.
    // SDL keeps its pointer focus when a grab takes the pointer out of the window: another program's,
    // or the window's own as a drag ends over another window on top, within the window's area. The
    // pointer is then off the window, as it is when the X server answers that it is not over the
    // window, until the X server reports it coming back (crossing into the window, or moving over it)
    // or SDL reports it moving.
    enum class PointerKnown {
        FromSdl,     // SDL's place and pointer focus tell where the pointer is
        MaybeStale,  // SDL's place may be stale: ask the X server when the place is next needed
        Held,        // over the window at heldPointer, while SDL's place differs from it
        Off,         // off the window, whatever SDL's pointer focus says
    };
    PointerKnown pointerKnown = PointerKnown::FromSdl;
    SDL_Point heldPointer{0, 0};  // the X server's answer for Held, in window pixels

    // The touch gesture under way: fingers down now and at most, when it began, how far it moved.
    int fingersDown = 0;
    int mostFingers = 0;
    std::uint32_t gestureStart = 0;
    bool gestureMoved = false;
};

namespace sdl {
// The SDL window of a window made by this platform, or null (for the OpenGL render system).
SDL_Window* sdlWindowOf(Window* window);
// The largest rectangle with the picture's proportions that fits in the area, centred in it, in
// whole pixels; the whole area when the picture has its size (or either is empty).
SDL_Rect fitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);
// The names of the libraries loaded now, sorted (the program itself has no name and is not among them).
std::vector<std::string> loadedLibraries();
// Keeps the libraries loaded since `before` (from loadedLibraries) loaded for the rest of the process.
// The window calls it for what SDL's video and the window have brought in, the render system for what
// its OpenGL context has: SDL unloads the OpenGL library with its last OpenGL window, and with it the
// driver (Mesa's EGL or GLX vendor library, its DRI driver, LLVM), whose allocations for the life of
// the process are held only by the driver's own data. Unloaded, they would be lost to the process
// (and, having no module left to be named by, reported as leaks by the sanitizers' check at exit),
// and a window made again would load and set up the whole driver anew. Only those: the libraries the
// program loads for itself (a game's Lua C modules, the sound back ends) go when it lets them go.
void keepLibrariesLoadedSince(const std::vector<std::string>& before);
}  // namespace sdl

}  // namespace tarvo
