#include "yktypes/exceptions.h"

#include <cerrno>
#include <cstring>

namespace yktypes {

_file_could_not_open::_file_could_not_open(const ystr& fileName, bool isResource, const char* sourceFile, int line) {
    (void)isResource;
    ystr text = ystr::format("'%s' could not be opened!", fileName.c_str());
    text += " File not found!";
    text += " System error: ";
    text += std::strerror(errno);
    setMessage(text, sourceFile, line);
}

} // namespace yktypes
