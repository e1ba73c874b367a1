#include <vorn/FatalReport.h>

#include <cstdlib>

#include <tarvo/messagebox.h>
#include <tarvo/window.h>
#include <yktypes/log.h>

void reportFatalException(const yktypes::exception& exception)
{
    const ystr message = exception.getMessage();
    try {
        yktypes::Log::error("vorn", "\n----------------------\nEXCEPTION: " + message + "\n----------------------\n");
        if (tarvo::window) {
            tarvo::window->mouseDelegate = nullptr;
            tarvo::window->keyboardDelegate = nullptr;
        }
    } catch (const yktypes::exception&) {
        // The box below still tells the player what happened.
    }
    tarvo::messageBox("VORN ERROR!",
                      "An error has ocurred!\n\nDetails:\n" + message +
                          "\n---------------\nPlease check if you're running the latest version of the game, it's "
                          "possible this issue has previously been reported and fixed.\nIf not, please contact Tech "
                          "Support responsible for your copy of the game.\n\nSorry for the inconvenience!",
                      tarvo::MessageBoxButton::OK,
                      tarvo::MessageBoxStyle::INFO | tarvo::MessageBoxStyle::WARNING | tarvo::MessageBoxStyle::TERMINATE,
                      nullptr, ymap<int, ystr>());
    // The terminating box ends the process; should it ever return, the error is still fatal.
    std::exit(EXIT_FAILURE);
}
