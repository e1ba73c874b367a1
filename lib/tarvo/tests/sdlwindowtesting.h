// A window of the SDL layer for the tests: the pointer position is set by the test, captions are
// counted, the queues can be read without dispatching, and SDL events are pushed by helpers.
#pragma once

#include "platform/sdl/sdlwindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace sdltesting {

// SDL's video stays up for the whole test process, as it does for the program's one window: the
// drivers it loads (EGL, Mesa, D-Bus) are then not unloaded after each window, which would turn
// their one-time allocations into reported leaks. The OpenGL library is held for the same reason,
// and what it brought in stays loaded, as a window keeps what it brings in
// (sdl::keepLibrariesLoadedSince), so what they keep for the life of the process is still named by
// its library in the sanitizers' suppressions. After the last test video goes down, which ends the
// GL driver's threads (llvmpipe's, its shader cache's): LeakSanitizer's check at exit then has only
// the main thread to stop, where its tracer could crash stopping a dozen of them on a busy machine.
struct KeepVideoUp : ::testing::Environment {
    bool up = false;
    void SetUp() override {
        const std::vector<std::string> before = tarvo::sdl::loadedLibraries();
        up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (up) SDL_GL_LoadLibrary(nullptr);
        tarvo::sdl::keepLibrariesLoadedSince(before);
    }
    void TearDown() override {
        if (!up) return;
        up = false;
        SDL_GL_UnloadLibrary();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};
inline ::testing::Environment* const keepVideoUp = ::testing::AddGlobalTestEnvironment(new KeepVideoUp);

class TestWindow : public tarvo::SdlWindow {
public:
    vtypes::Vector2 pointer{5.0f, 6.0f};
    bool realPointer = false;  // read the pointer from SDL instead of `pointer`
    std::vector<std::string> captions;
    double clock = 0.0;  // milliseconds; advanced by the test
    // Runs before each buffer swap, while the finished frame is still in the back buffer.
    std::function<void()> beforeSwap;

    using SdlWindow::translateEvents;

    // Translates every pending event, then forgets the records (the noise of creation).
    void settle() {
        while (translateEvents() > 0) {
        }
        keyEvents.clear();
        mouseEvents.clear();
    }
    std::vector<tarvo::KeyEvent> takeKeys() {
        std::vector<tarvo::KeyEvent> out;
        while (!keyEvents.empty()) out.push_back(keyEvents.pop());
        return out;
    }
    std::vector<tarvo::MouseEvent> takeMouse() {
        std::vector<tarvo::MouseEvent> out;
        while (!mouseEvents.empty()) out.push_back(mouseEvents.pop());
        return out;
    }
    void setPointerNow(float x, float y) { cursorPosition = vtypes::Vector2(x, y); }
    void flushFrame() override {
        if (beforeSwap) beforeSwap();
        SdlWindow::flushFrame();
    }

protected:
    void sampleCursorPosition() override {
        if (realPointer) SdlWindow::sampleCursorPosition();
        else cursorPosition = pointer;
    }
    void applyCaption(const ystr& caption) override {
        captions.push_back(caption);
        SdlWindow::applyCaption(caption);
    }
    double currentTimeMilliseconds() override { return clock; }
    void sleepMilliseconds(int) override {}
};

struct Recorder : tarvo::SystemDelegate {
    bool allowQuit = true;
    int quits = 0;
    std::vector<bool> cancellable;  // canCancel of each quit request
    std::vector<std::tuple<int, int, bool>> sizes;
    std::vector<bool> focus;
    std::vector<int> modes;

    bool onQuit(bool canCancel) override {
        ++quits;
        cancellable.push_back(canCancel);
        return allowQuit;
    }
    void onWindowSizeChanged(int w, int h, bool fullscreen) override { sizes.emplace_back(w, h, fullscreen); }
    void onWindowFocusChanged(bool focused) override { focus.push_back(focused); }
    void onInputModeChanged(tarvo::InputMode mode) override { modes.push_back(mode); }
};

inline void push(SDL_Event& e) { SDL_PushEvent(&e); }

inline void pushKey(bool down, SDL_Keycode key, SDL_Scancode scancode, Uint16 mod = KMOD_NUM) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    push(e);
}

inline void pushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    push(e);
}

inline void pushWindowEvent(SDL_Window* window, Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    push(e);
}

inline void pushButton(Uint8 button, bool down, int x = 100, int y = 100) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

inline void pushMotion(int x = 100, int y = 100) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
}

inline void pushWheel(int x, int y, bool flipped = false, float preciseX = 0.0f, float preciseY = 0.0f) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    e.wheel.preciseX = preciseX;
    e.wheel.preciseY = preciseY;
    push(e);
}

inline void pushFinger(Uint32 type, SDL_FingerID finger, float dx = 0.0f, float dy = 0.0f) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    e.tfinger.dx = dx;
    e.tfinger.dy = dy;
    push(e);
}

inline void pushType(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    push(e);
}

}  // namespace sdltesting
