/*
 * Feeds the Theora library from a resource stream that is opened at construction and closed at
 * destruction; reads, seeks and position queries all act on that one stream.
 */
#include "tarvovideo/resourcedatasource.h"

#include <cstdint>

TarvoVideoDataSource::TarvoVideoDataSource(const std::string& name) : stream(name), name(name)
{
    dataSize = unsigned(stream.getDataSize());
}

TarvoVideoDataSource::~TarvoVideoDataSource()
{
    stream.close();
}

int TarvoVideoDataSource::read(void* buffer, int count)
{
    // A zero or negative count answers 0 without touching the stream.
    if (count <= 0)
        return 0;
    return stream.readData(buffer, 1, count);
}

std::string TarvoVideoDataSource::repr()
{
    return "YRESOURCE:" + name;
}

void TarvoVideoDataSource::seek(std::uint64_t position)
{
    stream.seek(int(std::uint32_t(position)), yktypes::StreamBase::START);
}

std::uint64_t TarvoVideoDataSource::tell()
{
    return std::uint64_t(std::int64_t(stream.getPosition()));
}
