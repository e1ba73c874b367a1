#include <vorn/core/FatalReport.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <tarvo/messagebox.h>
#include <tarvo/window.h>
#include <yktypes/log.h>

namespace vorn {

namespace {

const char* const kLogTag = "vorn";

} // namespace

void reportFatalErrorPlace(const yktypes::exception& exception)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    ystr line = "Stopped on an error in the game folder '" + ystr(error ? std::string("?") : folder.string()) + "'";
    if (!exception.getDataFile().empty())
        line += ", file '" + exception.getDataFile() + "'";
    line += ": " + exception.getMessage();
    // The log prints its lines on standard output as well; standard error gets the line only when
    // the log could not take it.
    if (yktypes::Log::error(kLogTag, line))
        return;
    std::fprintf(stderr, "[%s] ERROR: %s\n", kLogTag, line.c_str());
    std::fflush(stderr);
}

void reportFatalException(const yktypes::exception& exception)
{
    const ystr message = exception.getMessage();
    try {
        yktypes::Log::error(kLogTag, "\n----------------------\nEXCEPTION: " + message + "\n----------------------\n");
        reportFatalErrorPlace(exception);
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
    tarvo::exitAfterFatalError(EXIT_FAILURE);
}

} // namespace vorn
