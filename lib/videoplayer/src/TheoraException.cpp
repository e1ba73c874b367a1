/*
 * Carries an error text with its source position and formats both for the log.
 */
#include "videoplayer/TheoraException.h"

_TheoraGenericException::_TheoraGenericException(const std::string& errorText, int line,
                                                 const std::string& sourceFile)
    : errorText(errorText), file(sourceFile), line(line)
{
    // Skips "src" and the separator after it: "src/TheoraDataSource.cpp" becomes
    // "TheoraDataSource.cpp".
    std::size_t at = sourceFile.find("src");
    if (at != std::string::npos) file = sourceFile.size() > at + 4 ? sourceFile.substr(at + 4, 1000) : "";
}

std::string _TheoraGenericException::getFullErrorString() const
{
    if (file.empty()) return errorText;
    return "[" + file + ":" + std::to_string(line) + "] - " + errorText;
}
