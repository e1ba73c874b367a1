// What the window asks of X11 itself, past SDL.
//
// The window manager's side of fullscreen. A window manager puts a window into fullscreen through
// the window's _NET_WM_STATE property (its own key binding, a title bar menu, wmctrl), and only
// resizes the frame when the window lets it: for a window of a fixed size it moves the window to the
// display's corner and leaves the rest of the display empty. SDL tells nothing of that state but a
// move, so the window reads the property itself and covers the display as its own fullscreen does.
//
// The pointer's place. SDL places a button, and the motion it makes up when the pointer's focus
// changes, where the pointer last moved over the window; a window that moves under a pointer at rest
// (leaving fullscreen does) hears of no motion, so that place stays one in the window of before.
// The X server knows where the pointer is, but each question is a round trip to it (one across the
// network on a remote display): the window asks only when SDL's place can have gone stale, and keeps
// the answer until the pointer moves. SDL takes no place from the pointer crossing into the window,
// and keeps its pointer focus when another program's grab takes the pointer away: after another
// program (a menu, a screenshot tool, the window manager's window menu) held the pointer, SDL still
// has it where it was before, wherever the pointer went meanwhile. SDL also keeps it when the
// window's own drag ends over another window on top, within the window's area. The window hears of
// those crossings from the X server itself: the pointer is not the game's until it comes back over
// the window, and then the X server is asked where it is.
//
// The pointer's buttons. SDL drops a press of a button it counts held as no change; it counts one held
// until it hears of its release, which goes to another window when the focus left the window while the
// button was held (SDL lets go of its hold of the pointer with the focus). The window hears of each
// press the X server delivers to it, and so of those SDL drops.
#pragma once

#include <SDL.h>

#include <optional>

namespace tarvo::sdl {

class X11Window {
public:
    X11Window() = default;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;
    ~X11Window() { detach(); }

    // Follows the window when it is an X11 window; on any other driver it does nothing, and the
    // SDL events that carry X11 events stay off.
    void attach(SDL_Window* window);
    void detach();

    // Whether the event is a change of the window's _NET_WM_STATE; the event is read at once, as
    // SDL reuses its storage at the next event check.
    bool isStateChange(const SDL_Event& event) const;
    // Whether the window manager holds the window in fullscreen now.
    bool isFullscreen() const;
    // Asks the window manager to take the window out of its fullscreen, when it holds it there.
    void leaveFullscreen() const;

    // The pointer crossing the window's border, as far as SDL's place and pointer focus are
    // concerned.
    enum class Crossing {
        Other,  // no crossing, or one SDL follows itself
        Into,   // into the window, by any mode: SDL takes no place from it
        Out,    // out of it as another program's grab begins, or as the window's own ends: SDL keeps
                // its pointer focus, also where the pointer lies within the window's area
    };
    Crossing pointerCrossing(const SDL_Event& event) const;
    // Whether the event is a motion of the pointer over the window (a core one, or one of XInput 2,
    // which SDL reads when the server has it and which tells no place once SDL has read it).
    bool isPointerMotion(const SDL_Event& event) const;
    // A press of a pointer button delivered to the window by the X server: the button as SDL numbers
    // it, and where the pointer was, in window pixels. None for any other event, a wheel's notch
    // included.
    struct Press {
        Uint8 button;
        int x, y;
    };
    std::optional<Press> buttonPress(const SDL_Event& event) const;

    // Where the pointer is now, in window pixels from the window's top-left corner (also outside
    // the window), and whether it is over the window itself: not beside it, nor over another window
    // on top of it. False when the window is no X11 window or the pointer is on another screen.
    // Round trips to the X server: one for the place, and one for each level of windows from the
    // root down to the window under the pointer (a window manager's frame adds one).
    bool queryPointer(int& x, int& y, bool& overWindow) const;

private:
    struct X11;
    X11* x11 = nullptr;
};

}  // namespace tarvo::sdl
