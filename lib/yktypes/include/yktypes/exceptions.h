#pragma once

// The exception family. Every error of every library derives from yktypes::exception, whose
// message reads "[file:line] text": the bare file name and line of the raising source, and the text.
// Each constructor takes the source file and line explicitly (usually __FILE__ and __LINE__; a
// caller whose message must name another position passes that one).

#include "yktypes/ystr.h"

namespace yktypes {

class exception {
public:
    exception(const ystr& text, const char* sourceFile, int line);
    virtual ~exception();

    // A copy of the message; subclasses may replace it.
    virtual ystr getMessage() const;
    // What getMessage returns; the accessor catch handlers use.
    ystr message() const { return getMessage(); }
    // Sets the message to "[%s:%d] %s" of the source file's bare name (either separator), line and text.
    void setMessage(const ystr& text, const char* sourceFile, int line);

    // The data file that was being read when the error came up, as its reader named it; empty when
    // none is known. A reader passing an error on names its file only when no inner reader did.
    const ystr& getDataFile() const { return m_dataFile; }
    void setDataFile(const ystr& path) { m_dataFile = path; }

protected:
    exception() = default;

private:
    ystr m_message;
    ystr m_dataFile;
};

// "'name' could not be opened!" followed by a diagnosis of why (in use, another letter case,
// missing) and the system error text.
class _file_could_not_open : public exception {
public:
    _file_could_not_open(const ystr& fileName, bool isResource, const char* sourceFile, int line);
};

// "'name' is not a regular file": a FIFO, a device, a socket or a folder stands where a file opened
// for regular files only should be.
class _file_not_regular : public exception {
public:
    _file_not_regular(const ystr& fileName, const char* sourceFile, int line);
};

// "'name' is not open!"
class _file_not_open : public exception {
public:
    _file_not_open(const ystr& streamName, const char* sourceFile, int line);
};

// "'name' is not writeable!"
class _file_not_writeable : public exception {
public:
    _file_not_writeable(const ystr& fileName, const char* sourceFile, int line);
};

// "'name' 'type' does not exist in 'container'"
class _resource_not_exists : public exception {
public:
    _resource_not_exists(const ystr& type, const ystr& name, const ystr& container, const char* sourceFile, int line);
};

// "index '%d' out of range"
class _container_index_error : public exception {
public:
    _container_index_error(int index, const char* sourceFile, int line);
};

// "'operation' cannot be used on a container with size = 0"
class _container_empty_error : public exception {
public:
    _container_empty_error(const ystr& operation, const char* sourceFile, int line);
};

// "element not found in container\t"
class _container_element_not_found : public exception {
public:
    _container_element_not_found(const char* sourceFile, int line);
};

// "range 'at %d for %d' out of range"
class _container_range_error : public exception {
public:
    _container_range_error(int start, int count, const char* sourceFile, int line);
};

} // namespace yktypes
