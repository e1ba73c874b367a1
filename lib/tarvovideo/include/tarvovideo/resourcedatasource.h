#pragma once
// A clip's data source that streams the video file through the game's read-only resources.

#include <videoplayer/TheoraDataSource.h>
#include <yktypes/stream.h>

#include <string>

class TarvoVideoDataSource : public TheoraDataSource {
public:
    // Opens the resource; a missing one throws _file_could_not_open. Files above 4 GB are not supported.
    explicit TarvoVideoDataSource(const std::string& name);
    ~TarvoVideoDataSource() override;

    int read(void* buffer, int count) override;
    // "YRESOURCE:" and the name.
    std::string repr() override;
    // To the low 32 bits of the position, from the start.
    void seek(std::uint64_t position) override;
    std::uint64_t size() override { return dataSize; }
    std::uint64_t tell() override;

private:
    yktypes::Resource stream;
    std::string name;
    unsigned dataSize = 0;
};
