#pragma once
// Sources turn a sound file into PCM bytes for a buffer: Ogg Vorbis (vorbisfile), WAV (PCM as stored)
// and FLAC (opened, never decoded). load decodes the whole file; loadChunk delivers the next piece.
// Both write at the output's position and leave the position at the start of what they wrote.

#include "qoz/qoz.h"

#include "yktypes/memorystream.h"
#include "yktypes/stream.h"
#include "yktypes/ystr.h"

#include <memory>

namespace qoz {

class Source {
public:
    Source(const ystr& filename, SourceMode sourceMode, BufferMode bufferMode);
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    virtual ~Source();

    virtual bool open();
    virtual void close();
    virtual void rewind();
    virtual bool load(yktypes::Stream& output);
    virtual int loadChunk(yktypes::Stream& output, int size);

    bool isOpen() const { return opened; }
    int getSize() const { return size; }
    int getChannels() const { return channels; }
    int getSamplingRate() const { return samplingRate; }
    int getBitsPerSample() const { return bitsPerSample; }
    float getDuration() const { return duration; }
    SourceMode getSourceMode() const { return sourceMode; }
    yktypes::StreamBase* getStream() const { return stream.get(); }
    const ystr& getFilename() const { return filename; }

protected:
    ystr filename;
    SourceMode sourceMode;
    BufferMode bufferMode;
    bool opened = false;
    int size = 0;
    int channels = 2;
    int samplingRate = 44100;
    int bitsPerSample = 16;
    float duration = 0.0f;
    std::unique_ptr<yktypes::StreamBase> stream;
};

class OGG_Source : public Source {
public:
    OGG_Source(const ystr& filename, SourceMode sourceMode, BufferMode bufferMode);
    ~OGG_Source() override;

    bool open() override;
    void close() override;
    void rewind() override;
    bool load(yktypes::Stream& output) override;
    int loadChunk(yktypes::Stream& output, int size) override;

    // The largest decoded size accepted from a file's header; bigger files are refused.
    static constexpr int64_t maxDecodedSize = int64_t(1) << 30;
    // A whole decode goes through pieces of this many bytes.
    static constexpr int loadPiece = 1 << 16;

private:
    void startOver();
    int decodeInto(unsigned char* out, int count);
    int decodeRoom(yktypes::Stream& output, int count);

    struct Decoder;
    std::unique_ptr<Decoder> decoder;
};

class WAV_Source : public Source {
public:
    using Source::Source;

    bool open() override;
    void rewind() override;
    bool load(yktypes::Stream& output) override;
    int loadChunk(yktypes::Stream& output, int size) override;

private:
    bool fail(const char* reason);
    int copyData(yktypes::Stream& output, int count);

    int dataStart = 0;   // file offset of the sample data
    int dataEnd = 0;     // file offset just behind it
};

class FLAC_Source : public Source {
public:
    using Source::Source;
    ~FLAC_Source() override;

    void close() override;
    void rewind() override {}
    bool load(yktypes::Stream& output) override;
    int loadChunk(yktypes::Stream& output, int size) override;
};

} // namespace qoz
