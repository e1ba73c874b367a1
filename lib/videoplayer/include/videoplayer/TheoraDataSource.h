#pragma once
// Byte sources a clip reads its Ogg data from: a file opened on first use and a block of memory.
// A source belongs to one clip and is used only by whoever holds that clip's mutex.

#include <cstdint>
#include <cstdio>
#include <string>

class TheoraDataSource {
public:
    virtual ~TheoraDataSource() = default;
    // Copies up to count bytes from the position, advances it; the number copied (0 at the end).
    virtual int read(void* buffer, int count) = 0;
    // Names the source in log lines; a clip's name.
    virtual std::string repr() = 0;
    virtual void seek(std::uint64_t position) = 0;
    virtual std::uint64_t size() = 0;
    virtual std::uint64_t tell() = 0;
};

class TheoraFileDataSource : public TheoraDataSource {
public:
    // Does not open the file: the first read, seek or size does, and raises when it cannot.
    explicit TheoraFileDataSource(const std::string& filename);
    ~TheoraFileDataSource() override;

    int read(void* buffer, int count) override;
    std::string repr() override { return filename; }
    void seek(std::uint64_t position) override;
    std::uint64_t size() override;
    // 0 while the file was never opened.
    std::uint64_t tell() override;

private:
    void open();

    std::FILE* file = nullptr;
    std::string filename;
    std::uint64_t fileSize = 0;
};

class TheoraMemoryFileDataSource : public TheoraDataSource {
public:
    // Takes ownership of data (allocated with new[]); a negative size counts as 0.
    TheoraMemoryFileDataSource(unsigned char* data, int size, const std::string& name);
    ~TheoraMemoryFileDataSource() override;
    TheoraMemoryFileDataSource(const TheoraMemoryFileDataSource&) = delete;
    TheoraMemoryFileDataSource& operator=(const TheoraMemoryFileDataSource&) = delete;

    int read(void* buffer, int count) override;
    std::string repr() override { return "MEM:" + name; }
    // Stores the position unchecked: reads past the end return 0.
    void seek(std::uint64_t position) override { this->position = position; }
    std::uint64_t size() override { return dataSize; }
    std::uint64_t tell() override { return position; }

private:
    std::string name;
    std::uint64_t dataSize = 0;
    std::uint64_t position = 0;
    unsigned char* data = nullptr;
};
