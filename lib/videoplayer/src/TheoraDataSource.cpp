/*
 * Supplies the bytes of a video from a file or from a block of memory. The file is opened by the
 * first read, seek or size call, which also records its size, while tell reports 0 until then. A
 * count smaller than requested tells the reader that the data ran out.
 */
#include "videoplayer/TheoraDataSource.h"

#include <cstring>

#include <sys/stat.h>

#include "videoplayer/TheoraException.h"
#include "videoplayer/TheoraVideoManager.h"

TheoraFileDataSource::TheoraFileDataSource(const std::string& filename) : filename(filename) {}

TheoraFileDataSource::~TheoraFileDataSource()
{
    if (file != nullptr) std::fclose(file);
}

void TheoraFileDataSource::open()
{
    file = std::fopen(filename.c_str(), "rb");
    if (file == nullptr) {
        std::string message = "Can't open video file: " + filename;
        TheoraVideoManager::logMessage(message);
        throw _TheoraGenericException(message, 46, "src/TheoraDataSource.cpp");
    }
    struct stat status;
    // A failed fstat leaves the size at 0 but the file open for reading.
    fileSize = fstat(fileno(file), &status) == 0 ? std::uint64_t(status.st_size) : 0;
}

int TheoraFileDataSource::read(void* buffer, int count)
{
    if (file == nullptr) open();
    if (count <= 0) return 0;
    return int(std::fread(buffer, 1, std::size_t(count), file));
}

void TheoraFileDataSource::seek(std::uint64_t position)
{
    if (file == nullptr) open();
    fseeko(file, off_t(position), SEEK_SET);
}

std::uint64_t TheoraFileDataSource::size()
{
    if (file == nullptr) open();
    return fileSize;
}

std::uint64_t TheoraFileDataSource::tell()
{
    if (file == nullptr) return 0;
    off_t position = ftello(file);
    // ftello reports failure as -1, which would turn into a huge unsigned position.
    return position < 0 ? 0 : std::uint64_t(position);
}

TheoraMemoryFileDataSource::TheoraMemoryFileDataSource(unsigned char* data, int size, const std::string& name)
    : name(name), dataSize(size > 0 ? std::uint64_t(size) : 0), data(data)
{
}

TheoraMemoryFileDataSource::~TheoraMemoryFileDataSource()
{
    // The source owns the block, which must therefore come from new[].
    delete[] data;
}

int TheoraMemoryFileDataSource::read(void* buffer, int count)
{
    if (count <= 0 || position >= dataSize) return 0;
    std::uint64_t n = std::uint64_t(count);
    // Cannot underflow, as position is below dataSize here: 10 bytes with position 8 and count 5
    // yield 2.
    if (n > dataSize - position) n = dataSize - position;
    std::memcpy(buffer, data + position, std::size_t(n));
    position += n;
    return int(n);
}
