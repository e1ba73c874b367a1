#pragma once
// The byte-stream family: StreamBase with its text and raw-data helpers, the disk-file streams File
// (read and write) and Resource (the game's read-only data). The memory stream lives in
// yktypes/memorystream.h.
//
// Every operation on a stream that is not open throws _file_not_open; opening a file that cannot be
// opened throws _file_could_not_open with a diagnosis of why; writing to a resource throws
// _file_not_writeable. A stream object is used by one thread at a time.

#include "yktypes/containers.h"
#include "yktypes/exceptions.h"
#include "yktypes/ystr.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace yktypes {

class Stream;

class StreamBase {
public:
    enum SeekMode { CURRENT = 0, START = 1, END = 2 };

    StreamBase() = default;
    StreamBase(const StreamBase&) = delete;
    StreamBase& operator=(const StreamBase&) = delete;
    virtual ~StreamBase() = default;

    // Copies the rest of the memory stream from its position; its position does not move.
    virtual int writeFromMemory(Stream& source);
    virtual int writeFromMemoryCount(Stream& source, int count);
    // Copies the rest of the source from its position; the source's position does not move.
    virtual int writeFromStream(StreamBase& source);
    virtual int writeFromStreamCount(StreamBase& source, int count);
    virtual int writeRaw(const void* buffer, int count);
    // Measures the stream's size again (after writes through writeData alone).
    virtual void updateDataSize();
    virtual void checkOpen() const;
    virtual ystr getName() const;

    // The primitives. readData and writeData count items for file streams, bytes for memory streams.
    virtual int readData(void* buffer, int size, int count) = 0;
    virtual int writeData(const void* buffer, int size, int count) = 0;
    virtual bool isOpen() const = 0;
    virtual int getPosition() const = 0;
    virtual int seek(int offset, int mode) = 0;

    // The size as last measured: at open and after every write helper. The text readers do not rely on
    // it; they read until the stream ends.
    int getDataSize() const { return dataSize; }

    // Text from the position up to the delimiter, which is skipped; every "\r" is removed. An empty
    // delimiter, or one that does not occur, reads the rest of the stream.
    ystr readUntil(const ystr& delimiter);
    ystr readLine();
    // The rest of the stream split at "\n" (a final line end gives a last empty part).
    yarray<ystr> readLines();
    // The raw bytes from the position to the end of the stream (NUL bytes and "\r" kept), read until
    // the stream gives nothing more, appended to out. False as soon as out would grow past maxBytes;
    // what was appended until then stays.
    bool readToEnd(std::string& out, std::size_t maxBytes = SIZE_MAX);
    std::string readToEnd();
    void writeLine(const ystr& text);
    void writef(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // A little-endian 32-bit int; bytes missing at the end of the stream read as 0.
    int loadInt32();
    // A 32-bit length, then that many bytes (no more than what remains of the stream).
    ystr loadString();

protected:
    int dataSize = 0;
};

// File times in seconds since 1970-01-01 UTC, kept in 32 bits; all zero when the file is missing.
struct FileInfo {
    int32_t size = 0; // low 32 bits of the file size
    int32_t creationTime = 0;
    int32_t accessTime = 0;
    int32_t modificationTime = 0;
};

class FileBase : public StreamBase {
public:
    enum AccessMode { READ = 0, WRITE = 1, APPEND = 2, READ_WRITE = 3, READ_WRITE_CREATE = 4, READ_APPEND = 5 };

    // What open accepts in the file's place. A folder that other programs can write to (the player's
    // own folder) is outside input: a link, a FIFO or a device may stand where a file should be.
    // ANY_FILE: whatever the C library opens, folders aside.
    // REGULAR_FILE: a regular file only, reached without blocking, so that a FIFO or a device is
    //   refused (_file_not_regular) rather than waited on or read; symbolic links are followed.
    // REGULAR_FILE_NO_LINK: the same, and a symbolic link in the file's place does not open either.
    // For the last two, the writing modes create a missing file and empty it only once it has passed.
    enum Accept { ANY_FILE, REGULAR_FILE, REGULAR_FILE_NO_LINK };

    // What openRegular found.
    enum class Opened { REGULAR, FAILED, NOT_REGULAR };
    // The descriptor-level open behind REGULAR_FILE and REGULAR_FILE_NO_LINK, for code that works on a
    // descriptor. The flags are those of open(2); O_TRUNC takes effect only after the check. On
    // REGULAR, fd is the descriptor (close-on-exec, in blocking mode unless the flags asked for
    // O_NONBLOCK, which changes nothing for a regular file and spares a per-open system call) and
    // `size`, when given, the file's size; on FAILED, fd is -1 and errno is as the open left it (ENOENT
    // for a missing file, ELOOP for a refused link); on NOT_REGULAR, fd is -1 and nothing was read,
    // written or emptied.
    static Opened openRegular(const ystr& path, int flags, bool followLinks, int& fd, long long* size = nullptr);

    explicit FileBase(const ystr& filename, Accept accept = ANY_FILE);
    ~FileBase() override;

    // Opens the file, closing it first when open. A positive attempts value tries that many more times,
    // timeout milliseconds apart. Throws _file_could_not_open when the file stays closed, and
    // _file_not_regular when the file's Accept refuses what stands there.
    void open(const ystr& filename, int accessMode, int attempts = 0, double timeout = 100.0);
    // False when flushing the written data failed.
    bool close();

    ystr getName() const override;
    int readData(void* buffer, int size, int count) override;
    bool isOpen() const override;
    int getPosition() const override;
    int seek(int offset, int mode) override;

    // The normalized file name opens for reading as a file (folders do not count). With caseSensitive
    // false, a file of the same folder whose name differs only in ASCII letter case also counts.
    static bool exists(const ystr& filename, bool caseSensitive);
    // The text after the last "." when the file-name part holds one, else "".
    static ystr getExtension(const ystr& path);
    // The path up to its last "." when the file-name part holds one, else the path.
    static ystr withoutExtension(const ystr& path);
    // The message of _file_could_not_open: "'<name>' could not be opened!", why (in use, a file or a
    // folder with another letter case, or not found) and the system's error text for errno.
    static ystr describeOpenFailure(const ystr& filename, bool isResource);

protected:
    ystr filename;
    FILE* handle = nullptr;
    Accept accept;
};

class File : public FileBase {
public:
    File(const ystr& filename, int accessMode, Accept accept = ANY_FILE);

    int writeData(const void* buffer, int size, int count) override;

    static bool exists(const ystr& filename);
    // False when the file exists; otherwise creates its missing folders and an empty file.
    static bool create(const ystr& filename);
    // Empties an existing file; false for a missing one.
    static bool truncate(const ystr& filename);
    static bool createOrTruncate(const ystr& filename);
    static bool remove(const ystr& filename);
    // False when the source is missing, when the destination is the source itself (same device and
    // inode: nothing is touched), or when any read, write or close fails short; creates the
    // destination's folders. Throws when the source or the destination cannot be opened.
    static bool copy(const ystr& source, const ystr& destination);
    static int getSize(const ystr& filename);
    // The text up to the delimiter (the whole text for ""), every "\r" removed. Throws when the
    // file cannot be opened.
    static ystr readText(const ystr& filename, const ystr& delimiter = "");
    static FileInfo getInfo(const ystr& filename);
};

class Resource : public FileBase {
public:
    explicit Resource(const ystr& name);

    // Opens the resource for reading; afterwards getName is the resolved path.
    void open(const ystr& name);
    int writeData(const void* buffer, int size, int count) override;
    void updateDataSize() override;

    // The path a resource name resolves to, normalized.
    static ystr makeFullPath(const ystr& name);
    // The resource folder: ".".
    static ystr getCwd();
    // The base path that code handing resource files to the system puts in front of names: "".
    static ystr getBasePath();
    static bool exists(const ystr& name);
    // Throws when the resource cannot be opened.
    static int getSize(const ystr& name);
    static ystr readText(const ystr& name, const ystr& delimiter = "");
};

} // namespace yktypes
