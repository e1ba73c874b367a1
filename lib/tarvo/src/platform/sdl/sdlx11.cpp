#include "platform/sdl/sdlx11.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XI2.h>
#endif

namespace tarvo::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

struct X11Window::X11 {
    Display* display = nullptr;
    ::Window window = 0;
    Atom state = None;
    Atom fullscreen = None;
    int input2 = 0;  // the major opcode of XInput, whose events SDL reads when the server has it
};

void X11Window::attach(SDL_Window* window) {
    detach();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    x11 = new X11;
    x11->display = info.info.x11.display;
    x11->window = info.info.x11.window;
    x11->state = XInternAtom(x11->display, "_NET_WM_STATE", False);
    x11->fullscreen = XInternAtom(x11->display, "_NET_WM_STATE_FULLSCREEN", False);
    int firstEvent = 0, firstError = 0;
    if (!XQueryExtension(x11->display, "XInputExtension", &x11->input2, &firstEvent, &firstError)) x11->input2 = 0;
    // SDL selects property changes on its windows; their X11 events reach us as SDL_SYSWMEVENT.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11Window::detach() {
    if (!x11) return;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    delete x11;
    x11 = nullptr;
}

namespace {

// The X11 event an SDL event carries, if any.
const XEvent* x11Event(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return nullptr;
    return &event.syswm.msg->msg.x11.event;
}

}  // namespace

bool X11Window::isStateChange(const SDL_Event& event) const {
    const XEvent* x = x11 ? x11Event(event) : nullptr;
    return x && x->type == PropertyNotify && x->xproperty.window == x11->window && x->xproperty.atom == x11->state;
}

X11Window::Crossing X11Window::pointerCrossing(const SDL_Event& event) const {
    const XEvent* x = x11 ? x11Event(event) : nullptr;
    if (!x || (x->type != EnterNotify && x->type != LeaveNotify) || x->xcrossing.window != x11->window)
        return Crossing::Other;
    if (x->type == EnterNotify) return Crossing::Into;
    // A grab on the window itself, the window's own while a button is held, starts with the pointer
    // in it and crosses nothing; one that takes the pointer out of it is another program's. As the
    // window's own ends, the pointer leaves the window when it is elsewhere by then.
    if (x->xcrossing.mode == NotifyGrab || x->xcrossing.mode == NotifyUngrab) return Crossing::Out;
    return Crossing::Other;
}

bool X11Window::isPointerMotion(const SDL_Event& event) const {
    const XEvent* x = x11 ? x11Event(event) : nullptr;
    if (!x) return false;
    if (x->type == MotionNotify) return x->xmotion.window == x11->window;
    // SDL selects XInput 2 motion on its own windows only.
    return x->type == GenericEvent && x11->input2 != 0 && x->xcookie.extension == x11->input2 &&
           x->xcookie.evtype == XI_Motion;
}

std::optional<X11Window::Press> X11Window::buttonPress(const SDL_Event& event) const {
    const XEvent* x = x11 ? x11Event(event) : nullptr;
    if (!x || x->type != ButtonPress || x->xbutton.window != x11->window) return std::nullopt;
    // Buttons 4 to 7 are the wheels' notches; the extra buttons follow them, and SDL numbers them
    // after its middle and right ones.
    const unsigned button = x->xbutton.button;
    if (button == 0 || (button >= Button4 && button <= 7)) return std::nullopt;
    const Uint8 sdlButton = button > 7 ? Uint8(button - 8 + SDL_BUTTON_X1) : Uint8(button);
    return Press{sdlButton, x->xbutton.x, x->xbutton.y};
}

bool X11Window::isFullscreen() const {
    if (!x11) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x11->display, x11->window, x11->state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &remaining, &data) != Success)
        return false;
    bool found = false;
    if (data && type == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == x11->fullscreen;
    }
    if (data) XFree(data);
    return found;
}

void X11Window::leaveFullscreen() const {
    if (!isFullscreen()) return;
    // Window managers take the request as a client message to the root window.
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = x11->window;
    request.xclient.message_type = x11->state;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 0;  // remove
    request.xclient.data.l[1] = long(x11->fullscreen);
    request.xclient.data.l[3] = 1;  // from an application
    XSendEvent(x11->display, DefaultRootWindow(x11->display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(x11->display);
}

bool X11Window::queryPointer(int& x, int& y, bool& overWindow) const {
    overWindow = false;
    if (!x11) return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned mask = 0;
    if (XQueryPointer(x11->display, x11->window, &root, &child, &rootX, &rootY, &x, &y, &mask) != True) return false;
    // The window the pointer is in, from the root down: each level names its child under the
    // pointer, the topmost there. The windows on the way are other clients' (a window manager's
    // frame, a window on top), which may go at any moment: a request about one that went fails, and
    // its error, fatal by default, is taken here. Earlier requests' errors are left to the handler.
    XSync(x11->display, False);
    const auto previousHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    constexpr int deepestLevel = 16;  // the tree may change meanwhile
    ::Window under = root;
    for (int level = 0; level < deepestLevel && under != None && under != x11->window; ++level) {
        ::Window levelRoot = 0, next = None;
        int levelX = 0, levelY = 0;
        if (XQueryPointer(x11->display, under, &levelRoot, &next, &rootX, &rootY, &levelX, &levelY, &mask) != True)
            next = None;  // gone, or the pointer went to another screen
        under = next;
    }
    XSetErrorHandler(previousHandler);
    overWindow = under == x11->window;
    return true;
}

#else

struct X11Window::X11 {};
void X11Window::attach(SDL_Window*) {}
void X11Window::detach() {}
bool X11Window::isStateChange(const SDL_Event&) const { return false; }
X11Window::Crossing X11Window::pointerCrossing(const SDL_Event&) const { return Crossing::Other; }
bool X11Window::isPointerMotion(const SDL_Event&) const { return false; }
std::optional<X11Window::Press> X11Window::buttonPress(const SDL_Event&) const { return std::nullopt; }
bool X11Window::isFullscreen() const { return false; }
void X11Window::leaveFullscreen() const {}
bool X11Window::queryPointer(int&, int&, bool& overWindow) const {
    overWindow = false;
    return false;
}

#endif

}  // namespace tarvo::sdl
