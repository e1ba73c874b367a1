#include "yktypes/atomicfile.h"

#include "yktypes/exceptions.h"
#include "yktypes/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace yktypes {

namespace {

const char* const TEMPORARY_INFIX = ".tmp-";
// The length of the random part mkostemp puts in place of "XXXXXX".
const std::size_t RANDOM_PART = 6;

// The file names of the temporaries this process is writing, so that clearing a target's stale
// temporaries never takes one another thread is still writing. Never destroyed: files are replaced
// from exit-time destructors too.
struct LiveTemporaries {
    std::mutex mutex;
    std::set<std::string> names;
};

LiveTemporaries& liveTemporaries()
{
    static LiveTemporaries* instance = new LiveTemporaries;
    return *instance;
}

// Removes the temporary file unless the rename took it over.
class TemporaryFile {
public:
    explicit TemporaryFile(const ystr& target) : name(target + TEMPORARY_INFIX + "XXXXXX")
    {
        std::vector<char> pattern(name.begin(), name.end());
        pattern.push_back('\0');
        // Made and counted as live under one lock: a clearing thread never sees it uncounted.
        LiveTemporaries& live = liveTemporaries();
        std::lock_guard<std::mutex> lock(live.mutex);
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) {
            name.assign(pattern.data());
            fileName = Dir::baseName(name);
            live.names.insert(fileName);
        }
    }
    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!kept && fd != -1)
            ::unlink(name.c_str());
        if (fd != -1) {
            LiveTemporaries& live = liveTemporaries();
            std::lock_guard<std::mutex> lock(live.mutex);
            live.names.erase(fileName);
        }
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
    std::string fileName;
    int fd = -1;
    bool kept = false;
};

// Whether the name is one of the target's temporaries: the target's file name, the infix and the
// random part.
bool isTemporaryOf(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + RANDOM_PART || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the temporaries of the target that an interrupted replacement left behind (a killed process
// never removes its own). Folders are left alone, links are removed and never followed.
void removeStaleTemporaries(const ystr& folder, const ystr& target)
{
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    const std::string prefix = std::string(Dir::baseName(target)) + TEMPORARY_INFIX;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing))
        if (isTemporaryOf(entry->d_name, prefix))
            stale.push_back(entry->d_name);
    LiveTemporaries& live = liveTemporaries();
    for (const std::string& name : stale) {
        struct stat info;
        if (fstatat(dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
            continue;
        std::lock_guard<std::mutex> lock(live.mutex);
        if (live.names.count(name) == 0)
            unlinkat(dirfd(listing), name.c_str(), 0);
    }
    closedir(listing);
}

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
    removeStaleTemporaries(folder, path);
}

} // namespace yktypes
