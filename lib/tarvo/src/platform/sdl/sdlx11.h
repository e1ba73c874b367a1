// The window manager's side of fullscreen on X11. A window manager puts a window into fullscreen
// through the window's _NET_WM_STATE property (its own key binding, a title bar menu, wmctrl), and
// only resizes the frame when the window lets it: for a window of a fixed size it moves the window
// to the display's corner and leaves the rest of the display empty. SDL tells nothing of that state
// but a move, so the window reads the property itself and covers the display as its own fullscreen
// does.
#pragma once

#include <SDL.h>

namespace tarvo::sdl {

class WindowManagerState {
public:
    WindowManagerState() = default;
    WindowManagerState(const WindowManagerState&) = delete;
    WindowManagerState& operator=(const WindowManagerState&) = delete;
    ~WindowManagerState() { detach(); }

    // Follows the window's state when it is an X11 window; on any other driver it does nothing,
    // and the SDL events that carry X11 events stay off.
    void attach(SDL_Window* window);
    void detach();

    // Whether the event is a change of the window's _NET_WM_STATE; the event is read at once, as
    // SDL reuses its storage at the next event check.
    bool isStateChange(const SDL_Event& event) const;
    // Whether the window manager holds the window in fullscreen now.
    bool isFullscreen() const;
    // Asks the window manager to take the window out of its fullscreen, when it holds it there.
    void leaveFullscreen() const;

private:
    struct X11;
    X11* x11 = nullptr;
};

}  // namespace tarvo::sdl
