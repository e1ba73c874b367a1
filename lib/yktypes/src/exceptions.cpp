/*
 * Builds the message texts of the library's exceptions and throws the container errors. Each
 * derived constructor here formats its own sentence and hands it, with the source file and line,
 * to the base constructor; that one calls setMessage, which puts the place in front and stores the
 * single string getMessage returns. The functions in detail only construct and throw, so their
 * callers need no throw expression of their own.
 */
#include "yktypes/exceptions.h"

#include <cstring>

namespace yktypes {

namespace {

// The last component of a source path written with either separator.
const char* bareFileName(const char* path) {
    if (!path)
        return "";
    // Each separator moves the start of the name behind it, so the last one wins:
    // "lib/src/file.cpp" gives "file.cpp", and a path that ends in a separator gives an empty
    // name.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

} // namespace

exception::exception(const ystr& text, const char* sourceFile, int line) { setMessage(text, sourceFile, line); }

exception::~exception() = default;

ystr exception::getMessage() const { return m_message; }

void exception::setMessage(const ystr& text, const char* sourceFile, int line) {
    // "[%s:%d] %s", built without the formatter's length limit and byte for byte, so neither a long text
    // nor the part of a text after a NUL is lost.
    const char* name = bareFileName(sourceFile);
    ystr message;
    // The 16 spare characters hold the four fixed ones of "[", ":" and "] " and a line number,
    // which takes 11 characters at most.
    message.reserve(std::strlen(name) + text.size() + 16);
    message += '[';
    message += name;
    message += ':';
    message += ystr(line);
    message += "] ";
    message.append(text.data(), text.size());
    m_message = std::move(message);
}

_file_not_open::_file_not_open(const ystr& streamName, const char* sourceFile, int line)
    : exception(ystr::format("'%s' is not open!", streamName.c_str()), sourceFile, line) {}

_file_not_regular::_file_not_regular(const ystr& fileName, const char* sourceFile, int line)
    : exception(ystr::format("'%s' is not a regular file", fileName.c_str()), sourceFile, line) {}

_file_not_writeable::_file_not_writeable(const ystr& fileName, const char* sourceFile, int line)
    : exception(ystr::format("'%s' is not writeable!", fileName.c_str()), sourceFile, line) {}

// The message names the resource before its type, the reverse of the parameter order: type
// "image", name "logo" and container "pack" give "'logo' 'image' does not exist in 'pack'".
_resource_not_exists::_resource_not_exists(const ystr& type, const ystr& name, const ystr& container,
                                           const char* sourceFile, int line)
    : exception(ystr::format("'%s' '%s' does not exist in '%s'", name.c_str(), type.c_str(), container.c_str()),
                sourceFile, line) {}

_container_index_error::_container_index_error(int index, const char* sourceFile, int line)
    : exception(ystr::format("index '%d' out of range", index), sourceFile, line) {}

_container_empty_error::_container_empty_error(const ystr& operation, const char* sourceFile, int line)
    : exception(ystr::format("'%s' cannot be used on a container with size = 0", operation.c_str()), sourceFile,
                line) {}

_container_element_not_found::_container_element_not_found(const char* sourceFile, int line)
    : exception("element not found in container\t", sourceFile, line) {}

_container_range_error::_container_range_error(int start, int count, const char* sourceFile, int line)
    : exception(ystr::format("range 'at %d for %d' out of range", start, count), sourceFile, line) {}

namespace detail {

void throwContainerIndexError(int index, const char* file, int line) { throw _container_index_error(index, file, line); }

void throwContainerEmptyError(const char* operation, const char* file, int line) {
    throw _container_empty_error(operation, file, line);
}

void throwContainerElementNotFound(const char* file, int line) { throw _container_element_not_found(file, line); }

void throwContainerRangeError(int start, int count, const char* file, int line) {
    throw _container_range_error(start, count, file, line);
}

} // namespace detail

} // namespace yktypes
