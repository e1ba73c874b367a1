#include <tarvo/messagebox.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <tarvo/window.h>
#include <yktypes/log.h>

#include "tarvolog.h"

namespace tarvo {

namespace {

// The callback of the last box shown.
MessageBoxCallback messageBoxCallback = nullptr;

MessageBoxPresenter& presenter() {
    static MessageBoxPresenter instance;
    return instance;
}

MessageBoxRequest::Buttons chooseButtons(int buttons) {
    const bool ok = buttons & MessageBoxButton::OK;
    const bool cancel = buttons & MessageBoxButton::CANCEL;
    const bool yes = buttons & MessageBoxButton::YES;
    const bool no = buttons & MessageBoxButton::NO;
    if (ok && cancel) {
        return MessageBoxRequest::Buttons::OkCancel;
    }
    if (yes && no && cancel) {
        return MessageBoxRequest::Buttons::YesNoCancel;
    }
    if (yes && no && !ok) {
        return MessageBoxRequest::Buttons::YesNo;
    }
    return MessageBoxRequest::Buttons::Ok;
}

MessageBoxRequest::Icon chooseIcon(int style) {
    if ((style & 1) && (style & 2)) {
        return MessageBoxRequest::Icon::Error;
    }
    if (style & 1) {
        return MessageBoxRequest::Icon::Information;
    }
    if (style & 2) {
        return MessageBoxRequest::Icon::Warning;
    }
    if (style & 4) {
        return MessageBoxRequest::Icon::Question;
    }
    return MessageBoxRequest::Icon::None;
}

bool isButton(int answer) {
    return answer == MessageBoxButton::OK || answer == MessageBoxButton::CANCEL ||
           answer == MessageBoxButton::YES || answer == MessageBoxButton::NO;
}

}  // namespace

MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter next) {
    return std::exchange(presenter(), std::move(next));
}

void showPlatformMessageBox(int buttons, int style, MessageBoxCallback callback,
                            const ymap<int, ystr>& customCaptions,
                            const ystr& title, const ystr& text) {
    messageBoxCallback = callback;

    MessageBoxRequest request;
    request.title = title;
    request.text = text;
    request.buttons = chooseButtons(buttons);
    request.icon = chooseIcon(style);
    request.buttonTitles = customCaptions;
    if (window && (style & MessageBoxStyle::MODAL)) {
        request.owner = window->getNativeHandle();
    }

    const int answer = presenter() ? presenter()(request) : -1;
    if (isButton(answer)) {
        if (messageBoxCallback) {
            messageBoxCallback(answer);
        }
    } else if (answer == -1) {
        // Not shown (the presenter said why: no display, say) or closed without a choice: no fault of
        // the box's, so no error line after the text a fatal stop printed.
        yktypes::Log::write(kLogTag, "Message box gave no answer", yktypes::Log::INFO);
    } else {
        yktypes::Log::error(kLogTag, "Unknown message box callback: " + ystr(answer));
    }
}

void messageBox(const ystr& title, const ystr& text, int buttons, int style, MessageBoxCallback callback,
                const ymap<int, ystr>& customCaptions) {
    const bool terminate = style & MessageBoxStyle::TERMINATE;
    if (terminate) {
        if (window) {
            window->stopMainLoop();
            window->destroy();
        }
        // A destroyed window has no handle, so a TERMINATE box has no owner.
        style &= ~MessageBoxStyle::MODAL;
    }
    showPlatformMessageBox(buttons, style, callback, customCaptions, title, text);

    if (terminate) {
        // A fatal error: end with a failure status so that launchers and scripts see it.
        exitAfterFatalError(EXIT_FAILURE);
    }
}

void exitAfterFatalError(int status) {
    yktypes::Log::finalize();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace tarvo
