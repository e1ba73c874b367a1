#include "yktypes/atomicfile.h"

#include "yktypes/exceptions.h"
#include "yktypes/path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace yktypes {

namespace {

// Removes the temporary file unless the rename took it over.
class TemporaryFile {
public:
    explicit TemporaryFile(const ystr& target) : name(target + ".tmp-XXXXXX")
    {
        std::vector<char> pattern(name.begin(), name.end());
        pattern.push_back('\0');
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0)
            name.assign(pattern.data());
    }
    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!kept && fd != -1)
            ::unlink(name.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    bool write(const void* data, std::size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = ::write(fd, bytes, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }
    bool syncAndClose()
    {
        const bool synced = ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        fd = -2; // closed, still to be removed on failure
        return synced && closed;
    }
    bool renameTo(const ystr& target)
    {
        if (::rename(name.c_str(), target.c_str()) != 0)
            return false;
        kept = true;
        return true;
    }
    const ystr& getName() const { return name; }

private:
    ystr name;
    int fd = -1;
    bool kept = false;
};

[[noreturn]] void fail(const ystr& path, const char* what)
{
    throw exception(ystr::format("'%s' could not be written: %s failed (%s)", path.c_str(), what,
                                 std::strerror(errno)),
                    __FILE__, __LINE__);
}

} // namespace

void replaceFile(const ystr& path, const void* data, std::size_t size)
{
    TemporaryFile temporary(path);
    if (!temporary.isOpen())
        throw _file_could_not_open(temporary.getName(), false, __FILE__, __LINE__);
    if (!temporary.write(data, size))
        fail(path, "write");
    if (!temporary.syncAndClose())
        fail(path, "sync");
    if (!temporary.renameTo(path))
        fail(path, "rename");
    // Make the rename itself durable.
    ystr folder = Dir::baseDir(path);
    if (folder.empty())
        folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace yktypes
