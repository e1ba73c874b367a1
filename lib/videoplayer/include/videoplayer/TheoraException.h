#pragma once
// The playback library's one error type.

#include <string>

class _TheoraGenericException {
public:
    // sourceFile is the path of the raising source; it is kept from the part after its "src" folder on.
    _TheoraGenericException(const std::string& errorText, int line, const std::string& sourceFile);
    _TheoraGenericException(const _TheoraGenericException&) = default;
    virtual ~_TheoraGenericException() = default;

    // "[file:line] - text", or the bare text when the file is empty.
    virtual std::string getFullErrorString() const;
    virtual std::string getErrorText() const { return errorText; }

    const std::string& getFile() const { return file; }
    int getLine() const { return line; }

private:
    std::string errorText;
    std::string file;
    int line = 0;
};
