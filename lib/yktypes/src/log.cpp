#include "yktypes/log.h"

#include "yktypes/exceptions.h"
#include "yktypes/mutex.h"
#include "yktypes/path.h"
#include "yktypes/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <thread>

namespace yktypes {

namespace {

// A segment above this size gets no further lines; the next line starts a new segment.
constexpr int SEGMENT_LIMIT = 0x20000;

struct LogState {
    Mutex mutex;
    ystr filename;
    ystr extension;
    int segmentIndex = 0;
    std::atomic<bool> debugEnabled{false};
    Log::Callback callback;
    // The thread running the callback (it holds the lock), and a change of callback it asked for: a
    // callback may remove or replace itself, which takes effect when it returns.
    std::atomic<std::thread::id> callbackThread{};
    bool callbackChanged = false;
    Log::Callback nextCallback;
    // The segment folder was seen or made since the log file was set.
    bool folderReady = false;
    // The name of segment `currentSegmentIndex` of the current log file (empty when not made yet): the
    // per-line write reuses it until the log moves to another segment or file.
    ystr currentSegment;
    int currentSegmentIndex = -1;
    // A segment write failed: reported once, file output stopped until the next setFilename.
    bool fileFailed = false;
};

// Built on first use and never destroyed, so the log works from any static constructor or destructor.
LogState& state()
{
    static LogState* instance = new LogState;
    return *instance;
}

ystr makeLine(const ystr& tag, const ystr& message)
{
    ystr line;
    line.reserve(tag.size() + message.size() + 4);
    if (!tag.empty()) {
        line += '[';
        line += tag;
        line += "] ";
    }
    line += message;
    line += '\n';
    return line;
}

bool consoleIsTerminal()
{
    static const bool terminal = isatty(fileno(stdout)) == 1;
    return terminal;
}

const char* colorCode(int level)
{
    switch (level) {
    case Log::ERROR: return "\x1b[91m";   // bright red
    case Log::WARNING: return "\x1b[93m"; // bright yellow
    case Log::DEBUG: return "\x1b[92m";   // bright green
    default: return "\x1b[97m";           // bright white
    }
}

const char* const COLOR_RESET = "\x1b[0m";

// One write of colour, line and reset, so lines of different threads never mix.
void writeLineToConsole(const ystr& line, int level)
{
    std::string out;
    bool terminal = consoleIsTerminal();
    if (terminal)
        out += colorCode(level);
    out += line;
    if (terminal) {
        // Put the colour back after the line so nothing else printed later (or the shell) inherits it.
        out.insert(out.size() - 1, COLOR_RESET);
    }
    fwrite(out.data(), 1, out.size(), stdout);
    fflush(stdout);
}

ystr segmentFolder(const LogState& s)
{
    return s.filename + ".ylog";
}

ystr segmentName(const LogState& s, int n)
{
    return ystr::format("%s.ylog/%d.%s", s.filename.c_str(), n, s.extension.c_str());
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The name of the current segment, made once a segment.
const ystr& currentSegmentName(LogState& s)
{
    if (s.currentSegmentIndex != s.segmentIndex || s.currentSegment.empty()) {
        s.currentSegment = segmentName(s, s.segmentIndex);
        s.currentSegmentIndex = s.segmentIndex;
    }
    return s.currentSegment;
}

// Opens a segment for appending, emptied when `empty`, as a regular file reached without a link: the
// segments lie in the player's folder, where a link or a FIFO may be planted. The descriptor stays
// non-blocking, which changes nothing for a regular file and spares the per-line write a system call.
// Returns -1 with errno set when the open failed, else the descriptor and the segment's size; throws
// _file_not_regular when something else stands in the segment's place.
int tryOpenSegment(const ystr& name, bool empty, long long& size)
{
    int fd = -1;
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | (empty ? O_TRUNC : 0);
    if (FileBase::openRegular(name, flags, false, fd, &size) == FileBase::Opened::NOT_REGULAR)
        throw _file_not_regular(name, __FILE__, __LINE__);
    return fd;
}

// The same; throws _file_could_not_open (with its diagnosis) when it cannot.
int openSegment(const ystr& name, bool empty, long long& size)
{
    int fd = tryOpenSegment(name, empty, size);
    if (fd < 0)
        throw _file_could_not_open(name, false, __FILE__, __LINE__);
    return fd;
}

// Appends one line to the current segment, opening and closing it (each line is on disk once written,
// and no handle stays open); moves on to a new, empty segment when the current one is above the limit.
// This runs for every message, so it talks to the system directly: open, size, write, close.
// Throws yktypes::exception on failure.
void appendToSegment(LogState& s, const ystr& line)
{
    if (!s.folderReady) {
        const ystr folder = segmentFolder(s);
        if (!Dir::exists(folder, true))
            Dir::create(folder);
        s.folderReady = true;
    }
    const ystr* name = &currentSegmentName(s);
    long long size = 0;
    int fd = tryOpenSegment(*name, false, size);
    if (fd < 0 && errno == ENOENT && !Dir::exists(segmentFolder(s), true)) {
        // The folder went away while the log was running: make it again.
        Dir::create(segmentFolder(s));
    }
    if (fd < 0)
        fd = openSegment(*name, false, size);
    if (size > SEGMENT_LIMIT) {
        ::close(fd);
        ++s.segmentIndex;
        name = &currentSegmentName(s);
        fd = openSegment(*name, true, size);
    }
    bool written = writeAll(fd, line.data(), line.size());
    bool closed = ::close(fd) == 0;
    if (!written || !closed)
        throw exception(ystr::format("'%s' could not be written!", name->c_str()), __FILE__, __LINE__);
}

void reportFailure(const char* what)
{
    Log::writeToConsole("FATAL", what, Log::ERROR);
}

void reportFailure(const exception& failure)
{
    Log::writeToConsole("FATAL", failure.message(), Log::ERROR);
}

bool writeFormatted(const ystr& tag, const char* prefix, int level, const char* format, va_list args)
{
    ystr message = ystr(prefix) + ystr::vformat(format, args);
    return Log::write(tag, message, level);
}

} // namespace

void Log::setDebugEnabled(bool enabled)
{
    state().debugEnabled = enabled;
}

bool Log::isDebugEnabled()
{
    return state().debugEnabled;
}

bool Log::write(const ystr& tag, const ystr& message, int level)
{
    LogState& s = state();
    if (level == DEBUG && !s.debugEnabled)
        return false;
    bool written = false;
    try {
        Mutex::ScopeLock lock(&s.mutex);
        ystr line = makeLine(tag, message);
        writeLineToConsole(line, level);
        written = true;
        if (!s.filename.empty() && !s.fileFailed) {
            try {
                appendToSegment(s, line);
            } catch (const exception& failure) {
                s.fileFailed = true;
                reportFailure(failure);
            } catch (const std::exception& failure) {
                s.fileFailed = true;
                reportFailure(failure.what());
            }
        }
        if (s.callback) {
            s.callbackThread.store(std::this_thread::get_id());
            try {
                s.callback(tag, message);
            } catch (const exception& failure) {
                reportFailure(failure);
            } catch (const std::exception& failure) {
                reportFailure(failure.what());
            } catch (...) {
                reportFailure("unknown exception in the log callback");
            }
            s.callbackThread.store(std::thread::id());
            if (s.callbackChanged) {
                s.callback = std::move(s.nextCallback);
                s.nextCallback = nullptr;
                s.callbackChanged = false;
            }
        }
    } catch (const exception&) {
        // The log's lock could not be taken (the mutex has reported why on the console): nothing was
        // written.
    } catch (...) {
    }
    return written;
}

bool Log::error(const ystr& tag, const ystr& message)
{
    return write(tag, ystr("ERROR: ") + message, ERROR);
}

bool Log::warn(const ystr& tag, const ystr& message)
{
    return write(tag, ystr("WARNING: ") + message, WARNING);
}

bool Log::debug(const ystr& tag, const ystr& message)
{
    return write(tag, ystr("DEBUG: ") + message, DEBUG);
}

bool Log::writef(const ystr& tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool written = writeFormatted(tag, "", INFO, format, args);
    va_end(args);
    return written;
}

bool Log::errorf(const ystr& tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool written = writeFormatted(tag, "ERROR: ", ERROR, format, args);
    va_end(args);
    return written;
}

bool Log::warnf(const ystr& tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool written = writeFormatted(tag, "WARNING: ", WARNING, format, args);
    va_end(args);
    return written;
}

bool Log::debugf(const ystr& tag, const char* format, ...)
{
    if (!state().debugEnabled)
        return false;
    va_list args;
    va_start(args, format);
    bool written = writeFormatted(tag, "DEBUG: ", DEBUG, format, args);
    va_end(args);
    return written;
}

void Log::setFilename(const ystr& path)
{
    LogState& s = state();
    ystr normalized = Dir::normalize(path);
    try {
        Mutex::ScopeLock lock(&s.mutex);
        s.filename = normalized;
        s.segmentIndex = 0;
        s.currentSegment.clear();
        s.folderReady = false;
        s.fileFailed = false;
        if (normalized.empty()) {
            s.extension.clear();
            return;
        }
        Dir::remove(segmentFolder(s));
        s.extension = FileBase::getExtension(normalized);
        // The log file lies in the player's folder: a link or a FIFO planted in its place is refused
        // (the segments still hold the log).
        Dir::create(Dir::baseDir(normalized));
        File(normalized, FileBase::WRITE, FileBase::REGULAR_FILE_NO_LINK).close();
    } catch (const exception& failure) {
        reportFailure(failure);
    } catch (const std::exception& failure) {
        reportFailure(failure.what());
    }
}

void Log::finalize()
{
    LogState& s = state();
    try {
        Mutex::ScopeLock lock(&s.mutex);
        if (s.filename.empty() || !File::exists(s.filename))
            return;
        File out(s.filename, FileBase::WRITE, FileBase::REGULAR_FILE_NO_LINK);
        bool complete = true;
        for (int n = 0; n <= s.segmentIndex; ++n) {
            ystr name = segmentName(s, n);
            ystr text = File::exists(name)
                ? File::readText(name)
                : ystr("\n[ERROR]\n\nLog segment file '") + name + "' not found!!\n\n[-----]\n\n";
            if (out.writeRaw(text.data(), int(text.size())) != int(text.size()))
                complete = false;
        }
        if (!out.close() || !complete) {
            // Keep the segments: they still hold what the log file could not take.
            throw exception(ystr::format("'%s' could not be written!", s.filename.c_str()), __FILE__, __LINE__);
        }
        Dir::remove(segmentFolder(s));
        s.segmentIndex = 0;
        s.folderReady = false;
    } catch (const exception& failure) {
        reportFailure(failure);
    } catch (const std::exception& failure) {
        reportFailure(failure.what());
    }
}

ystr Log::getFilename()
{
    LogState& s = state();
    Mutex::ScopeLock lock(&s.mutex);
    return s.filename;
}

int Log::getSegmentIndex()
{
    LogState& s = state();
    Mutex::ScopeLock lock(&s.mutex);
    return s.segmentIndex;
}

ystr Log::getSegmentFilename(int n)
{
    LogState& s = state();
    Mutex::ScopeLock lock(&s.mutex);
    return segmentName(s, n);
}

ystr Log::getCurrentSegmentFilename()
{
    LogState& s = state();
    Mutex::ScopeLock lock(&s.mutex);
    ystr folder = segmentFolder(s);
    if (!Dir::exists(folder, true))
        Dir::create(folder);
    ystr name = segmentName(s, s.segmentIndex);
    if (File::getSize(name) > SEGMENT_LIMIT) {
        ++s.segmentIndex;
        name = segmentName(s, s.segmentIndex);
        File::createOrTruncate(name);
    }
    return name;
}

void Log::writeToConsole(const ystr& tag, const ystr& message, int level)
{
    writeLineToConsole(makeLine(tag, message), level);
}

void Log::setConsoleColor(int level)
{
    if (!consoleIsTerminal())
        return;
    fputs(colorCode(level), stdout);
}

void Log::setCallback(Callback callback)
{
    LogState& s = state();
    if (s.callbackThread.load() == std::this_thread::get_id()) {
        // From inside the callback, which runs under the log's lock: the callback cannot be replaced
        // while it runs, so the change waits until it returns.
        s.nextCallback = std::move(callback);
        s.callbackChanged = true;
        return;
    }
    Mutex::ScopeLock lock(&s.mutex);
    s.callback = std::move(callback);
}

} // namespace yktypes
