#pragma once
// Modal system message boxes.

#include <functional>

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvo {

// Buttons, combined with |; the result callback receives one of them.
struct MessageBoxButton {
    enum : int { OK = 1, CANCEL = 2, YES = 4, NO = 8 };
};

// The icon is a value in the low three bits; MODAL and TERMINATE are flags.
struct MessageBoxStyle {
    enum : int { INFO = 1, WARNING = 2, CRITICAL = 3, QUESTION = 4, MODAL = 8, TERMINATE = 16 };
};

using MessageBoxCallback = void (*)(int button);

// Shows a modal message box and blocks until it is answered, then calls `callback` (when not
// null) with the MessageBoxButton that was chosen. Button sets other than OK|CANCEL, YES|NO|CANCEL
// and YES|NO (with OK clear) show a single OK button. `customCaptions` maps MessageBoxButton values
// to the texts their buttons show; a button without one (or with an empty one) shows its standard
// caption.
//
// With TERMINATE the main loop is stopped and the window destroyed before the box is shown, and
// once it is answered the process ends through exitAfterFatalError(EXIT_FAILURE).
void messageBox(const ystr& title, const ystr& text, int buttons, int style, MessageBoxCallback callback,
                const ymap<int, ystr>& customCaptions);

// Ends the process at once with `status` after a fatal error: the log's segments are joined into its
// file and the standard streams flushed, then the process exits without running exit-time
// destructors. A fatal error comes at any point of start-up or of a frame, while the audio mixer,
// decoders and loaders may still be running; the libraries' objects they use must not be destroyed
// under them.
[[noreturn]] void exitAfterFatalError(int status);

// The platform's modal box behind messageBox, without its TERMINATE handling: chooses the buttons and
// icon as messageBox does, shows the box (owned by the window when the style has MODAL) and calls
// `callback` (when not null) with the chosen MessageBoxButton before it returns. An answer that is no
// button is logged. The custom captions go to the box as its button titles.
void showPlatformMessageBox(int buttons, int style, MessageBoxCallback callback,
                            const ymap<int, ystr>& customCaptions, const ystr& title, const ystr& text);

// What the platform is asked to show, after the buttons and icon were chosen.
struct MessageBoxRequest {
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Icon { None, Error, Information, Warning, Question };

    ystr title;
    ystr text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    void* owner = nullptr;  // native handle of the owner window, or null
    // Button texts by MessageBoxButton value; buttons missing here (or with an empty text) show
    // their standard caption.
    ymap<int, ystr> buttonTitles;
};

// Shows a box and returns the chosen MessageBoxButton value; any other value is an answer the
// box does not know (-1 when the box could not be shown or was closed without a choice).
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// Replaces the presenter and returns the previous one. The platform installs its own at start-up;
// tests install one that answers without a person. An empty presenter answers -1.
MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace tarvo
