/*
 * Opens, reads, writes and inspects files on disk through C stdio handles and POSIX calls. Paths
 * are normalized first, then openFile picks between a plain fopen and openRegular, which refuses
 * whatever is not a regular file. The open handle is shared by reading, writing, seeking and
 * closing, and checkOpen guards those that need it. A failed open leaves its cause in errno, and
 * describeOpenFailure turns that into a message, so errno has to survive from the failed call to
 * the exception. The static File functions build on the same pieces.
 */
#include "yktypes/stream.h"

#include "yktypes/path.h"

#include "fileprobe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

namespace yktypes {

namespace {

// Indexed directly by the access mode, so the order has to follow the numeric values of the
// FileBase modes, with READ_APPEND last.
const char* const MODE_TEXTS[] = {"rb", "wb", "ab", "r+b", "w+b", "a+b"};

const char* modeText(int accessMode)
{
    // A mode outside the table falls back to reading, as the default case of openFlags does, so
    // both ways of opening agree and neither creates nor empties a file.
    if (accessMode < 0 || accessMode > FileBase::READ_APPEND)
        accessMode = FileBase::READ;
    return MODE_TEXTS[accessMode];
}

// The open(2) flags of an access mode, as fopen uses them.
int openFlags(int accessMode)
{
    switch (accessMode) {
    case FileBase::WRITE: return O_WRONLY | O_CREAT | O_TRUNC;
    case FileBase::APPEND: return O_WRONLY | O_CREAT | O_APPEND;
    case FileBase::READ_WRITE: return O_RDWR;
    case FileBase::READ_WRITE_CREATE: return O_RDWR | O_CREAT | O_TRUNC;
    case FileBase::READ_APPEND: return O_RDWR | O_CREAT | O_APPEND;
    default: return O_RDONLY;
    }
}

// Opens a file the way the C library does, but a folder does not open (glibc opens folders for reading).
// A file opened for regular files only throws _file_not_regular when something else stands there.
FILE* openFile(const ystr& name, int accessMode, FileBase::Accept accept)
{
    if (accept != FileBase::ANY_FILE) {
        int fd = -1;
        switch (FileBase::openRegular(name, openFlags(accessMode), accept == FileBase::REGULAR_FILE, fd)) {
        case FileBase::Opened::NOT_REGULAR: throw _file_not_regular(name, __FILE__, __LINE__);
        case FileBase::Opened::FAILED: return nullptr;
        case FileBase::Opened::REGULAR: break;
        }
        FILE* file = fdopen(fd, modeText(accessMode));
        if (!file) {
            // The close may overwrite errno, so the cause of the fdopen failure is kept and put
            // back for the caller's message.
            const int error = errno;
            ::close(fd);
            errno = error;
        }
        return file;
    }
    FILE* file = fopen(name.c_str(), modeText(accessMode));
    if (!file)
        return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        fclose(file);
        // Set after fclose, which may change errno itself, so the caller reports a folder as the
        // cause.
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

bool fileNamePartHasDot(const ystr& path)
{
    return Dir::baseName(path).find('.') != std::string::npos;
}

// Keeps the low 32 bits, so a value beyond the signed range wraps: 2147483648 becomes -2147483648.
int32_t seconds32(int64_t seconds)
{
    return int32_t(uint32_t(uint64_t(seconds)));
}

// Appends why the file could not be opened: in use, another letter case of the file or of a folder
// on its path, or missing.
void diagnose(ystr& text, const ystr& filename, bool isResource)
{
    ystr folder = Dir::baseDir(filename);
    ystr base = Dir::baseName(filename);
    ystr lowerBase = base.toLower();
    yarray<ystr> names = isResource ? ResourceDir::files(folder, false) : Dir::files(folder);
    for (const ystr& name : names) {
        if (name == base) {
            text += " File appears to be in use.";
            return;
        }
        if (name.toLower() == lowerBase) {
            text += " But there is a file with a different case: ";
            text += Dir::joinPath(folder, name);
            return;
        }
    }
    yarray<ystr> parts = Dir::splitPath(folder);
    int count = int(parts.size());
    auto folderExists = [isResource](const ystr& path, bool caseSensitive) {
        return isResource ? ResourceDir::exists(path, caseSensitive) : Dir::exists(path, caseSensitive);
    };
    for (int i = 0; i < count; ++i) {
        // Drops one component more from the end in each round: for a/b/c the prefixes tested are
        // a/b/c, a/b and a. Only a prefix that is missing as written but found when case is
        // ignored explains the failure; the others are passed over.
        yarray<ystr> prefix(parts.begin(), parts.begin() + (count - i));
        ystr path = Dir::joinPaths(prefix);
        if (folderExists(path, true) || !folderExists(path, false))
            continue;
        prefix.pop_back();
        ystr parent = Dir::joinPaths(prefix);
        // The last component of the prefix under test: with three parts and i = 1 the prefix has
        // two, and this is parts[1]. It stays as requested if the listing below has no match.
        ystr component = parts[count - i - 1];
        ystr lowerComponent = component.toLower();
        yarray<ystr> folders = isResource ? ResourceDir::directories(parent, false) : Dir::directories(parent);
        for (const ystr& name : folders) {
            if (name.toLower() == lowerComponent) {
                component = name;
                break;
            }
        }
        text += " But part of the path seems to have a different case: ";
        text += Dir::joinPath(parent, component);
        return;
    }
    text += " File not found!";
}

} // namespace

// On REGULAR the caller owns fd and has to close it. Otherwise fd is -1, and only FAILED comes
// with a meaningful errno. Without followLinks, a symbolic link as the last component makes the
// open itself fail, so it is reported as FAILED and not as NOT_REGULAR. The size is filled in only
// on success.
FileBase::Opened FileBase::openRegular(const ystr& path, int flags, bool followLinks, int& fd, long long* size)
{
    // Without O_NONBLOCK, opening a FIFO waits for its other end; the file is emptied only once it is
    // known to be a regular one.
    const bool truncate = (flags & O_TRUNC) != 0;
    fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW), 0666);
    if (fd < 0)
        return Opened::FAILED;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        errno = error;
        return Opened::FAILED;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        fd = -1;
        return Opened::NOT_REGULAR;
    }
    // O_NONBLOCK was needed only for the open, so it is taken off again unless the caller asked
    // for it. The truncation comes last in the condition: if reading or setting the flags fails,
    // the file keeps its content.
    const bool blocking = (flags & O_NONBLOCK) == 0;
    const int status = blocking ? fcntl(fd, F_GETFL) : 0;
    if (status < 0 || (blocking && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) ||
        (truncate && ftruncate(fd, 0) != 0)) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        errno = error;
        return Opened::FAILED;
    }
    // The fstat ran before the truncation, so its size is out of date for a file that was just
    // emptied.
    if (size)
        *size = truncate ? 0 : (long long)info.st_size;
    return Opened::REGULAR;
}

ystr FileBase::describeOpenFailure(const ystr& filename, bool isResource)
{
    // The listings below set errno themselves; the error reported is the one of the failed open.
    int openError = errno;
    ystr text = ystr::format("'%s' could not be opened!", filename.c_str());
    try {
        diagnose(text, filename, isResource);
    } catch (const exception&) {
        // The diagnosis ends with what it has found so far.
    }
    text += " System error: ";
    text += strerror(openError);
    return text;
}

FileBase::FileBase(const ystr& filename, Accept accept) : filename(Dir::normalize(filename)), accept(accept)
{
}

FileBase::~FileBase()
{
    close();
}

// Tries once and then up to `attempts` times more, sleeping `timeout` milliseconds before each
// retry: attempts 3 and timeout 100 mean at most four tries and about 300 ms of waiting. A
// _file_not_regular from openFile ends this at once, without further retries. The previous file is
// closed first, so it is gone even when the new one fails to open.
void FileBase::open(const ystr& name, int accessMode, int attempts, double timeout)
{
    if (isOpen())
        close();
    filename = Dir::normalize(name);
    handle = openFile(filename, accessMode, accept);
    for (int attempt = 0; !handle && attempt < attempts; ++attempt) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(timeout));
        handle = openFile(filename, accessMode, accept);
    }
    // The exception's constructor reads errno, so nothing that may change it should come between
    // the last failed try and this throw.
    if (!handle)
        throw _file_could_not_open(filename, false, __FILE__, __LINE__);
    updateDataSize();
}

bool FileBase::close()
{
    if (!handle)
        return true;
    // A write that failed earlier (a flush inside a seek, say) leaves the error flag set; it counts as
    // a failed close even when the final flush has nothing left to write.
    bool closed = !ferror(handle);
    closed = fclose(handle) == 0 && closed;
    // fclose ends the stream even when it reports a failure, so the handle is dropped either way
    // and a second close just returns true.
    handle = nullptr;
    dataSize = 0;
    return closed;
}

ystr FileBase::getName() const
{
    return filename;
}

// Returns whole items, not bytes: with 10 bytes left, a size of 4 and a count of 3 give 2.
// Stream::readData counts bytes instead.
int FileBase::readData(void* buffer, int size, int count)
{
    checkOpen();
    if (size <= 0 || count <= 0)
        return 0;
    return int(fread(buffer, size_t(size), size_t(count), handle));
}

bool FileBase::isOpen() const
{
    return handle != nullptr;
}

int FileBase::getPosition() const
{
    checkOpen();
    long position = ftell(handle);
    // A position beyond int is reported as INT_MAX, and a failed ftell comes through as -1.
    return position > INT_MAX ? INT_MAX : int(position);
}

// Returns the result of fseek, 0 on success, where Stream::seek returns the new position. A mode
// other than START and END counts from the current position.
int FileBase::seek(int offset, int mode)
{
    checkOpen();
    int whence = mode == START ? SEEK_SET : mode == END ? SEEK_END : SEEK_CUR;
    return fseek(handle, offset, whence);
}

bool FileBase::exists(const ystr& name, bool caseSensitive)
{
    ystr normalized = Dir::normalize(name);
    // The name as written is probed first; the folder is listed only when that fails and letter
    // case does not matter.
    if (!normalized.empty() && detail::opensForReadingAt(AT_FDCWD, normalized.c_str(), false))
        return true;
    if (caseSensitive)
        return false;
    ystr wanted = Dir::baseName(normalized).toLower();
    for (const ystr& file : Dir::files(Dir::baseDir(normalized)))
        if (file.toLower() == wanted)
            return true;
    return false;
}

ystr FileBase::getExtension(const ystr& path)
{
    // Only a dot in the last component counts, so "v1.2/readme" has no extension. Once that is
    // known, the last dot of the whole path is the right one: "a.tar.gz" gives "gz", and
    // withoutExtension gives "a.tar".
    if (!fileNamePartHasDot(path))
        return ystr();
    return ystr(path.substr(path.rfind('.') + 1));
}

ystr FileBase::withoutExtension(const ystr& path)
{
    if (!fileNamePartHasDot(path))
        return path;
    return ystr(path.substr(0, path.rfind('.')));
}

// Either leaves the file open or throws, so a constructed File needs no separate check.
File::File(const ystr& name, int accessMode, Accept accept) : FileBase(name, accept)
{
    open(name, accessMode);
}

int File::writeData(const void* buffer, int size, int count)
{
    checkOpen();
    if (size <= 0 || count <= 0)
        return 0;
    return int(fwrite(buffer, size_t(size), size_t(count), handle));
}

bool File::exists(const ystr& name)
{
    return FileBase::exists(name, true);
}

bool File::create(const ystr& name)
{
    if (exists(name))
        return false;
    ystr normalized = Dir::normalize(name);
    Dir::create(Dir::baseDir(normalized));
    FILE* file = openFile(normalized, WRITE, ANY_FILE);
    if (!file)
        return false;
    return fclose(file) == 0;
}

bool File::truncate(const ystr& name)
{
    if (!exists(name))
        return false;
    FILE* file = openFile(Dir::normalize(name), WRITE, ANY_FILE);
    if (!file)
        return false;
    return fclose(file) == 0;
}

bool File::createOrTruncate(const ystr& name)
{
    // The create returns false for a file that is already there, and the truncate then empties it.
    return create(name) || truncate(name);
}

bool File::remove(const ystr& name)
{
    return unlink(Dir::normalize(name).c_str()) == 0;
}

// Returns false for a missing source, for a destination that is the source, and for an incomplete
// read, write or close; a file that cannot be opened throws from the File constructor instead.
bool File::copy(const ystr& source, const ystr& destination)
{
    if (!exists(source))
        return false;
    Dir::create(Dir::baseDir(Dir::normalize(destination)));
    File in(source, READ);
    // Opening the destination for writing empties it: when it is the source itself (another spelling,
    // a link), that would destroy what is to be copied.
    struct stat from, to;
    if (fstat(fileno(in.handle), &from) == 0 && stat(Dir::normalize(destination).c_str(), &to) == 0 &&
        from.st_dev == to.st_dev && from.st_ino == to.st_ino)
        return false;
    File out(destination, WRITE);
    char block[4096];
    bool complete = true;
    int copied = in.getPosition();
    // A source of 10000 bytes takes three rounds, of 4096, 4096 and 1808 bytes. A read that gives
    // nothing before the known size is reached makes the copy incomplete.
    while (copied < in.getDataSize()) {
        int n = in.readData(block, 1, int(sizeof block));
        if (n <= 0 || out.writeData(block, 1, n) != n) {
            complete = false;
            break;
        }
        copied += n;
    }
    // Closing flushes what stdio still buffers, so a full disk may show up only here; the result
    // therefore counts towards success.
    bool closed = out.close();
    in.close();
    return complete && closed;
}

int File::getSize(const ystr& name)
{
    return getInfo(name).size;
}

ystr File::readText(const ystr& name, const ystr& delimiter)
{
    File file(name, READ);
    return file.readUntil(delimiter);
}

FileInfo File::getInfo(const ystr& name)
{
    FileInfo info;
    ystr path = Dir::normalizeSeparators(name);
    if (path.empty())
        return info;
    struct statx status;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) == 0) {
        info.size = int32_t(uint32_t(status.stx_size));
        // File systems without a birth time give the modification time as the creation time.
        info.creationTime = seconds32((status.stx_mask & STATX_BTIME) ? status.stx_btime.tv_sec : status.stx_mtime.tv_sec);
        info.accessTime = seconds32(status.stx_atime.tv_sec);
        info.modificationTime = seconds32(status.stx_mtime.tv_sec);
        return info;
    }
    struct stat plain;
    // The plain stat is only for a system without statx. After another error, such as a missing
    // file, the FileInfo goes back with its initial values.
    if (errno != ENOSYS || stat(path.c_str(), &plain) != 0)
        return info;
    info.size = int32_t(uint32_t(uint64_t(plain.st_size)));
    info.creationTime = seconds32(plain.st_mtime);
    info.accessTime = seconds32(plain.st_atime);
    info.modificationTime = seconds32(plain.st_mtime);
    return info;
}

} // namespace yktypes
