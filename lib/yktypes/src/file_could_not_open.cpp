/*
 * Builds the message of a failed open while errno still holds that failure's cause.
 */
#include "yktypes/exceptions.h"

#include "yktypes/stream.h"

namespace yktypes {

_file_could_not_open::_file_could_not_open(const ystr& fileName, bool isResource, const char* sourceFile, int line) {
    setMessage(FileBase::describeOpenFailure(fileName, isResource), sourceFile, line);
}

} // namespace yktypes
