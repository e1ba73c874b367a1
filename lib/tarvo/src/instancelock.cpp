/*
 * Limits a program to one running instance per name by holding a `flock` on a file in a folder
 * private to the user. `acquireSingleInstanceLock` opens that folder, turns the name into a file
 * name, then opens and locks the file. The descriptor moves into `heldLocks`, because closing it
 * would end the lock. When the lock cannot be set up, a warning is logged and the program may
 * still start; just a lock that is already held refuses the start.
 */
#include <tarvo/instancelock.h>

#include "tarvolog.h"

#include <tarvo/messagebox.h>
#include <yktypes/log.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo {

namespace {

// File descriptors of the locks this process holds; they stay open until released or exit.
std::vector<int> heldLocks;

// Owns one descriptor and closes it on every early return; `release` hands it to the caller, who
// must then close it.
class FileDescriptor {
public:
    explicit FileDescriptor(int value = -1) : fd(value) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }
    int release() {
        const int value = fd;
        fd = -1;
        return value;
    }

private:
    int fd;
};

bool isPrivateFolder(const struct stat& info) {
    // Any permission for group or others disqualifies the folder: 0700 passes, 0750 fails, as 0750
    // & 077 is 050.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Opens a folder without following a symbolic link at its last component.
int openFolder(const char* path) {
    return ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The user's private folder for lock files, opened; -1 when none can be had.
int openLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        FileDescriptor folder(openFolder(runtime));
        struct stat info;
        // The check runs on the opened descriptor, not the path, so the folder checked is the one
        // later used. A folder that fails it leads on to the temporary folder.
        if (folder.get() >= 0 && ::fstat(folder.get(), &info) == 0 && isPrivateFolder(info)) return folder.release();
    }

    const char* temp = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, as it would make the lock's place depend on the working
    // directory.
    ystr path = ystr(temp && temp[0] == '/' ? temp : "/tmp");
    path += ystr::format("/tarvo-%u", static_cast<unsigned int>(::geteuid()));
    // EEXIST is the normal case from the second start on; the checks below decide whether the
    // existing folder will do.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    FileDescriptor folder(openFolder(path.c_str()));
    struct stat info;
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0) return -1;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return -1;
    // The user's own folder with wider permissions is narrowed to 0700, not refused.
    if ((info.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0) return -1;
    return folder.release();
}

// The lock file's name: every byte outside [A-Za-z0-9_-] written as %XX, so the name is always a
// single plain component; overlong names keep their start and get a hash of the whole name.
ystr lockFileName(const ystr& name) {
    ystr escaped;
    // Bytes are taken as unsigned so that those above 0x7F format as two hex digits: "é" in UTF-8
    // becomes "%C3%A9".
    for (const unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            escaped += ystr::format("%%%02X", c);
        }
    }
    const std::size_t maxLength = 200;
    if (escaped.size() > maxLength) {
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (const unsigned char c : name) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        // The cut name has 160 + 17 characters, 182 with ".lock", which fits the usual 255-byte
        // limit. The hash covers the unescaped name, so long names with the same start still
        // differ.
        escaped = ystr(escaped.substr(0, 160)) +
                  ystr::format("-%08X%08X", static_cast<unsigned int>(hash >> 32), static_cast<unsigned int>(hash));
    }
    return escaped + ".lock";
}

}  // namespace

// Returns false just when the lock is already held. That includes a second call with the same name
// in this process, since each open of the file competes for the `flock` separately.
bool acquireSingleInstanceLock(const ystr& instanceName, const ystr& fallbackName) {
    const ystr name = (instanceName.empty() ? fallbackName : instanceName).replace("\\", "/");

    FileDescriptor folder(openLockFolder());
    if (folder.get() < 0) {
        yktypes::Log::warnf(kLogTag, "Cannot create the single-instance lock for '%s': no private folder.", name.c_str());
        return true;
    }
    const ystr fileName = lockFileName(name);
    // O_CLOEXEC matters here: a `flock` lasts while any copy of its descriptor is open, so a
    // program started from this one could otherwise keep the lock after this process ends.
    FileDescriptor lock(::openat(folder.get(), fileName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat info;
    if (lock.get() < 0 || ::fstat(lock.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        yktypes::Log::warnf(kLogTag, "Cannot create the single-instance lock for '%s': %s", name.c_str(),
                            std::strerror(lock.get() < 0 ? errno : EINVAL));
        return true;
    }

    int result;
    do {
        result = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno != EWOULDBLOCK) {
            yktypes::Log::warnf(kLogTag, "Cannot take the single-instance lock for '%s': %s", name.c_str(),
                                std::strerror(errno));
            return true;
        }
        ::close(lock.release());  // the other holder keeps the lock
        messageBox("Warning", "Cannot launch '" + name + "', already running!", MessageBoxButton::OK,
                   MessageBoxStyle::WARNING, nullptr, {});
        return false;
    }
    heldLocks.push_back(lock.release());
    return true;
}

// The lock files stay on disk. If they were removed, one process could hold the old file while
// another locks a new one of the same name.
void releaseSingleInstanceLock() {
    for (const int fd : heldLocks) ::close(fd);
    heldLocks.clear();
}

}  // namespace tarvo
