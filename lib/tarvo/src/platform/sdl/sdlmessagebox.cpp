// Message boxes and the display size through SDL.
#include <SDL.h>

#include <cstdio>

#include <tarvo/messagebox.h>
#include <yktypes/log.h>

#include "platformservices.h"
#include "tarvolog.h"

namespace tarvo::detail {

namespace {

// None, like a value outside the cases, gives 0, so the box carries no icon flag.
Uint32 iconFlags(MessageBoxRequest::Icon icon) {
    switch (icon) {
        case MessageBoxRequest::Icon::Error:
            return SDL_MESSAGEBOX_ERROR;
        case MessageBoxRequest::Icon::Warning:
            return SDL_MESSAGEBOX_WARNING;
        case MessageBoxRequest::Icon::Information:
        case MessageBoxRequest::Icon::Question:  // SDL has no question icon
            return SDL_MESSAGEBOX_INFORMATION;
        case MessageBoxRequest::Icon::None:
            break;
    }
    return 0;
}

// The request's title for `button`, or `standard` when it has none.
const char* buttonText(const MessageBoxRequest& request, int button, const char* standard) {
    // The result points into the request's own map or at `standard`, so it holds only while the
    // request lives unchanged. A title that is present but empty counts as none.
    const auto title = request.buttonTitles.find(button);
    return title != request.buttonTitles.end() && !title->second.empty() ? title->second.c_str() : standard;
}

// Shows the box and returns the MessageBoxButton chosen, or -1.
int showSdlMessageBox(const MessageBoxRequest& request) {
    const Uint32 enter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const Uint32 escape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    const char* okText = buttonText(request, MessageBoxButton::OK, "OK");
    // A lone OK button answers both Return and Escape. Beside Cancel, Escape must belong to
    // Cancel, so `okDefault` takes Return only.
    const SDL_MessageBoxButtonData ok{enter | escape, MessageBoxButton::OK, okText};
    const SDL_MessageBoxButtonData okDefault{enter, MessageBoxButton::OK, okText};
    const SDL_MessageBoxButtonData cancel{escape, MessageBoxButton::CANCEL,
                                          buttonText(request, MessageBoxButton::CANCEL, "Cancel")};
    const SDL_MessageBoxButtonData yes{enter, MessageBoxButton::YES, buttonText(request, MessageBoxButton::YES, "Yes")};
    // No is bound to neither key: in a Yes/No box Return picks Yes and Escape has no button.
    const SDL_MessageBoxButtonData no{0, MessageBoxButton::NO, buttonText(request, MessageBoxButton::NO, "No")};
    // Three is the largest set, Yes/No/Cancel; a new set with more buttons needs a larger array.
    SDL_MessageBoxButtonData buttons[3];
    int count = 0;
    switch (request.buttons) {
        case MessageBoxRequest::Buttons::Ok:
            buttons[count++] = ok;
            break;
        case MessageBoxRequest::Buttons::OkCancel:
            buttons[count++] = okDefault;
            buttons[count++] = cancel;
            break;
        case MessageBoxRequest::Buttons::YesNo:
            buttons[count++] = yes;
            buttons[count++] = no;
            break;
        case MessageBoxRequest::Buttons::YesNoCancel:
            buttons[count++] = yes;
            buttons[count++] = no;
            buttons[count++] = cancel;
            break;
    }

    SDL_MessageBoxData data{};
    // The flag makes SDL place the buttons in array order, so Yes, No, Cancel reads from left to
    // right.
    data.flags = iconFlags(request.icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // The owner has to be an SDL window, as the cast checks nothing; null gives a box without a
    // parent.
    data.window = static_cast<SDL_Window*>(request.owner);
    data.title = request.title.c_str();
    data.message = request.text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;

    // Each button's id is its MessageBoxButton value, so SDL's answer is returned without
    // translation.
    int answer = -1;
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
        // No display can show it: the title and text go to standard error, where a person or a launcher
        // running the program without a screen still reads them.
        yktypes::Log::warn(kLogTag, "Cannot show message box (" + ystr(SDL_GetError()) + ")");
        std::fprintf(stderr, "%s\n%s\n", request.title.c_str(), request.text.c_str());
        std::fflush(stderr);
        return -1;
    }
    return answer;
}

vtypes::Vector2 sdlDisplayResolution() {
    // Remembers whether video already ran, so that only a start made here is undone below and a
    // window in use keeps its subsystem.
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return vtypes::Vector2(0.0f, 0.0f);
    }
    SDL_DisplayMode mode;
    vtypes::Vector2 size(0.0f, 0.0f);
    // Reads the desktop mode of the first display; if that fails the size stays 0 by 0, as when
    // video cannot start.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        size.set(static_cast<float>(mode.w), static_cast<float>(mode.h));
    }
    if (!started) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return size;
}

}  // namespace

void installPlatformServices() {
    // A query installed earlier is kept, so calling this again changes nothing.
    if (!getDisplayResolutionQuery()) {
        setDisplayResolutionQuery(&sdlDisplayResolution);
    }
    // The setter hands back the presenter it replaces, so the current one is learned by taking it
    // out. It is then put back, or SDL's box is installed if there was none; between the two calls
    // no presenter is set.
    MessageBoxPresenter current = setMessageBoxPresenter(nullptr);
    setMessageBoxPresenter(current ? std::move(current) : MessageBoxPresenter(&showSdlMessageBox));
}

}  // namespace tarvo::detail
