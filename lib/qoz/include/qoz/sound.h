#pragma once
// A registered sound (name, file, category, one buffer) and the buffer that holds its decoded data, or
// for streamed sounds a window of it, following the buffer mode of the category.

#include "qoz/qoz.h"

#include "yktypes/containers.h"
#include "yktypes/memorystream.h"
#include "yktypes/mutex.h"
#include "yktypes/ystr.h"

namespace qoz {

class Sound {
public:
    // Resolves a ".qln" link and creates the buffer; raises _file_could_not_open when the resolved file
    // cannot be opened.
    Sound(const ystr& filename, Category* category, const ystr& prefix);
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    ~Sound();

    ystr getName() const { return name; }
    ystr getFilename() const { return filename; }
    ystr getResolvedFilename() const { return resolvedFilename; }
    Category* getCategory() const { return category; }
    Buffer* getBuffer() const { return buffer; }

private:
    ystr _resolveLinkFile() const;

    ystr name;
    ystr filename;
    ystr resolvedFilename;
    Category* category;
    Buffer* buffer = nullptr;
};

class Buffer {
public:
    explicit Buffer(Sound* sound);
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();

    int getSize();
    int getChannels();
    int getSampleRate();
    int getBitsPerSample();
    float getDuration();

    bool isLoaded() const { return loaded.load(); }
    BufferMode getMode() const { return mode; }
    yktypes::Stream& getStream() { return stream; }
    Source* getSource() const { return source; }
    const ystr& getFilename() const { return filename; }
    int getFileSize() const { return fileSize; }
    int getDataSize() const { return dataSize; }
    bool isAsyncQueued() const { return asyncQueued.load(); }

    void prepare();
    bool prepareAsync();
    // Streamed read of the next size bytes into the stream; returns the decoded bytes (silence padding
    // not counted).
    int load(bool looping, int size);
    // Streamed: reads and drops the next count bytes of the open source; returns the bytes passed.
    int skip(int count);
    void release(Player* player, bool paused);
    bool tryClearMemory();
    void decodeNow();
    void waitForAsyncLoad(float timeout);
    void _readInfo();

    // Players bound to the buffer and its idle time: changed under the manager lock.
    yarray<Player*>& getBoundPlayers() { return boundPlayers; }
    float getIdleTime() const { return idleTime; }
    void setIdleTime(float time) { idleTime = time; }

private:
    friend void asyncLoaderThread();
    friend void asyncDecoderThread();
    friend bool openQueuedSource(Buffer* buffer);

    void decodeWhole();
    // Memory reserved ahead of a whole decode: at most this many times the file's size (the rest grows).
    static constexpr int64_t maxDecodeRatio = 64;
    void dropData();
    void padWithSilence(int count);

    ystr filename;
    int fileSize = 0;
    BufferMode mode;
    std::atomic<bool> loaded{false};
    yktypes::Stream stream;
    std::atomic<bool> asyncQueued{false};
    std::atomic<bool> asyncCancelled{false};
    yktypes::Mutex mutex;
    int dataSize = 0;
    Source* source = nullptr;
    bool infoRead = false;
    int size = 0;
    int channels = 2;
    int samplingRate = 44100;
    int bitsPerSample = 16;
    float duration = 0.0f;
    yarray<Player*> boundPlayers;
    float idleTime = 0.0f;
};

} // namespace qoz
