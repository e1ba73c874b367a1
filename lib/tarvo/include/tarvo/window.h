#pragma once
// The platform-neutral application window: main loop, input event queues and delegate dispatch.
//
// A platform window (the SDL window) derives from tarvo::Window. It only appends records to the
// event queues (enqueue*) and calls the immediate dispatchers (focus, size, quit, ...); the queues
// are dispatched by pumpEvents at fixed points of the frame, on the main thread, in this order:
// keys, mouse, touch, controller buttons, controller axes.
//
// Derived classes that override one setResolution overload should add `using Window::setResolution;`.

#include <tarvo/delegates.h>
#include <tarvo/timer.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>
#include <vtypes/vector2.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace tarvo {

class Cursor;

// Mouse button codes shared by the mouse records and the delegates.
enum MouseButton : int {
    MOUSE_BUTTON_NONE = 0,
    MOUSE_BUTTON_LEFT = 1,
    MOUSE_BUTTON_RIGHT = 2,
    MOUSE_BUTTON_TWO_FINGER_TAP = 7,
};

struct KeyEvent {
    enum Type : int { Down = 0, Up = 1 };
    KeyEvent(int type, int keyCode, unsigned int charCode) : type(type), keyCode(keyCode), charCode(charCode) {}
    int type;
    int keyCode;            // Win32 virtual-key code, 0 for none (-1 is read as 0)
    unsigned int charCode;  // Unicode code point of a typed character, 0 for none
};

struct MouseEvent {
    enum Type : int { Down = 0, Up = 1, Cancel = 2, Move = 3, Scroll = 4 };
    MouseEvent(int type, float x, float y, int button) : type(type), x(x), y(y), button(button) {}
    int type;
    float x;  // a position in client pixels, or the scroll amount in notches for Scroll
    float y;
    int button;
};

struct ControllerButtonEvent {
    enum Type : int { Down = 0, Up = 1 };
    ControllerButtonEvent(int type, int button) : type(type), button(button) {}
    int type;
    int button;
};

struct ControllerAxisEvent {
    ControllerAxisEvent(int type, int axis, float value) : type(type), axis(axis), value(value) {}
    int type;  // passed along, not interpreted
    int axis;
    float value;
};

// Touch types for enqueueTouchEvent.
enum TouchType : int {
    TOUCH_DOWN = 0,
    TOUCH_UP = 1,
    TOUCH_CANCEL = 2,
    TOUCH_MOVE = 3,
};

// A first-in first-out queue of event records. Records appended while the queue is being drained
// are drained in the same pass; the storage is reused from frame to frame.
template <typename T>
class EventQueue {
public:
    bool empty() const { return head == items.size(); }
    std::size_t size() const { return items.size() - head; }
    const T& front() const { return items[head]; }
    void push(const T& item) { items.push_back(item); }
    void push(T&& item) { items.push_back(std::move(item)); }
    // Appends a record built in place from its fields.
    template <typename... Args>
    void emplace(Args&&... args) {
        items.emplace_back(std::forward<Args>(args)...);
    }
    // Removes the front record and returns it.
    T pop() {
        T item = std::move(items[head]);
        if (++head == items.size()) {
            items.clear();
            head = 0;
        }
        return item;
    }
    void clear() {
        items.clear();
        head = 0;
    }

private:
    std::vector<T> items;
    std::size_t head = 0;
};

class Window {
public:
    struct Options {
        bool resizable = false;         // the frame can be resized and maximised
        bool fpsCounter = false;        // the caption shows the frame rate
        bool hotkeyFullscreen = false;  // Alt+Enter and toggleFullscreen switch fullscreen/windowed
    };

    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    virtual bool create(int width, int height, bool fullscreen, const ystr& title, const Options& options);
    virtual bool destroy();
    // Called first by tarvo::destroy.
    virtual void prepareShutdown();
    virtual void setTitle(const ystr& title);
    virtual bool isCursorVisible();
    virtual void setCursorVisible(bool visible);
    // The cursor is not owned; null shows the system arrow.
    virtual void setCursor(Cursor* cursor);
    virtual bool isCursorInside();
    // A pointer position far off the client area: where the pointer is when the game has none (a
    // controller drives the game, or another window covers the pointer).
    static vtypes::Vector2 noPointer() { return vtypes::Vector2(-10000.0f, -10000.0f); }
    virtual void setResolution(int width, int height, bool fullscreen);
    virtual void setResolution(int width, int height);
    virtual void toggleFullscreen();
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual void* getNativeHandle() = 0;
    // Shows the finished frame; called by the render system's presentFrame.
    virtual void flushFrame() = 0;
    // One frame step; false ends the main loop.
    virtual bool processFrame();
    // Dispatches every queued record.
    virtual void pumpEvents();
    virtual void stopMainLoop();
    virtual void showVirtualKeyboard();
    virtual void hideVirtualKeyboard();
    // Makes sure typed text arrives as character events (a text field asks for it when it takes the
    // focus). Windows that always deliver characters do nothing.
    virtual void startTextInput();
    // The resource name of the cursor file for name (name + the first extension that exists), or "".
    virtual ystr findCursorFile(const ystr& name);
    virtual ystr getParam(const ystr& key);
    virtual void setParam(const ystr& key, const ystr& value);

    virtual void dispatchMouseEvent(int type, float x, float y, int button);
    virtual void dispatchKeyEvent(int type, int keyCode, unsigned int charCode);
    virtual void dispatchTouchEvent(const yarray<vtypes::Vector2>& touches);
    virtual void dispatchControllerButtonEvent(int type, int button);
    virtual void dispatchControllerAxisEvent(int type, int axis, float value);
    virtual bool dispatchQuitRequest(bool canCancel);
    virtual void dispatchFocusChange(bool focused);
    virtual void dispatchActivityChange(bool active);
    virtual void dispatchVirtualKeyboardChange(bool visible, float heightRatio);
    virtual void dispatchLowMemoryWarning();

    virtual void enqueueKeyEvent(int type, int keyCode, unsigned int charCode);
    virtual void enqueueMouseEvent(int type, float x, float y, int button);
    // Keeps the touch set (type: TouchType, index: the touch's position in the set) and emulates
    // the mouse with single touches.
    virtual void enqueueTouchEvent(int type, float x, float y, int index);
    virtual void enqueueControllerEvent(int type, int button);
    virtual void enqueueControllerAxisEvent(int type, int axis, float value);

    // Runs frames until the update delegate returns false or stopMainLoop is called.
    virtual void runMainLoop();
    virtual bool runUpdate(float timeDelta);
    // The time step for this frame: 0 when unfocused, 0.05 after a step above 0.5 s, else the step.
    virtual float measureTimeDelta();
    virtual void dispatchSizeChange(int width, int height, bool fullscreen);
    // A new platform cursor object, or null where cursors are not available.
    virtual Cursor* newCursor();
    virtual void applyCursor();

    vtypes::Vector2 getCursorPosition() const { return cursorPosition; }
    // Input played from a list rather than a person: the pointer is where the last queued pointer
    // record put it and stays there, as the platform's own pointer, which the list never moves, is
    // no longer read each frame.
    void setScriptedPointer(bool scripted) { scriptedPointer = scripted; }
    bool isPointerScripted() const { return scriptedPointer; }
    // Switches the input mode (after translation), logging the change and telling the system
    // delegate; does nothing for the current mode.
    void changeInputMode(int mode);
    vtypes::Vector2 getSize();
    // "resizable" when that option is set, else "none".
    ystr getOptionsText() const;

    const ystr& getName() const { return name; }
    const ystr& getTitle() const { return title; }
    const Options& getOptions() const { return options; }
    bool isCreated() const { return created; }
    bool isFullscreen() const { return fullscreen; }
    bool isFocused() const { return focused; }
    bool isRunning() const { return running; }
    int getFps() const { return fps; }
    InputMode getInputMode() const { return inputMode; }
    Cursor* getCursor() const { return cursor; }
    const yarray<vtypes::Vector2>& getTouches() const { return touches; }
    bool isMultiTouchActive() const { return multiTouchActive; }
    bool isVirtualKeyboardVisible() const { return virtualKeyboardVisible; }
    float getVirtualKeyboardHeightRatio() const { return virtualKeyboardHeightRatio; }
    const yarray<ystr>& getCursorExtensions() const { return cursorExtensions; }

    // Requested input modes that have an entry here are replaced by the entry's value.
    ymap<int, int> inputModeTranslations;
    // Keys that also act as controller buttons: key code to controller button code.
    ymap<int, int> controllerEmulationKeys;

    // Set by the application after create; not owned, null when unset.
    UpdateDelegate* updateDelegate = nullptr;
    KeyboardDelegate* keyboardDelegate = nullptr;
    MouseDelegate* mouseDelegate = nullptr;
    TouchDelegate* touchDelegate = nullptr;
    ControllerDelegate* controllerDelegate = nullptr;
    SystemDelegate* systemDelegate = nullptr;

protected:
    // The clock and the sleep of the frame step; a headless test replaces them to step exactly.
    virtual double currentTimeMilliseconds();
    virtual void sleepMilliseconds(int milliseconds);

    // Clears the frame-rate, touch, cursor, virtual keyboard and input-mode state.
    void resetFrameState();

    bool created = false;
    ystr name = "Generic";
    ystr title;
    bool fullscreen = true;
    Options options;
    bool focused = true;
    bool running = true;
    int windowedWidth = 0;
    int windowedHeight = 0;
    int fps = 0;
    int fpsCount = 0;
    float fpsTimer = 0.0f;
    float fpsResolution = 0.5f;
    float timeDeltaMaxLimit = 0.2f;
    vtypes::Vector2 cursorPosition{0.0f, 0.0f};
    bool scriptedPointer = false;
    Cursor* cursor = nullptr;
    bool cursorVisible = true;
    bool virtualKeyboardVisible = false;
    float virtualKeyboardHeightRatio = 0.0f;
    InputMode inputMode = MOUSE;
    yarray<ystr> cursorExtensions;
    bool multiTouchActive = false;
    yarray<vtypes::Vector2> touches;
    EventQueue<KeyEvent> keyEvents;
    EventQueue<MouseEvent> mouseEvents;
    EventQueue<yarray<vtypes::Vector2>> touchEvents;
    EventQueue<ControllerButtonEvent> controllerButtonEvents;
    EventQueue<ControllerAxisEvent> controllerAxisEvents;
    Timer timer;

    friend void setInputMode(int mode);
    friend void setFullscreen(bool fullscreen);
};

// The one window, made by tarvo::createWindow and deleted by tarvo::destroy; null otherwise.
extern Window* window;

// Switches the global window's input mode (after inputModeTranslations), logging the change and
// telling the system delegate; nothing happens when the mode is already current.
void setInputMode(int mode);
// Fullscreen at the display size, or windowed at two thirds of it, on the global window.
void setFullscreen(bool fullscreen);
// Loads a cursor by resource name (without extension) for the global window; the caller owns the
// result. Null when no cursor file exists, cursors are not available or the file does not load.
Cursor* loadCursor(const ystr& name);

}  // namespace tarvo
