// Background texture loading: one reader thread ("TARVO async loader") reads queued texture files
// into memory, decoder threads ("TARVO async decoder", at most one per processor core) decode them,
// and the main thread uploads at most one decoded `Async` texture per frame (`update`). Once nothing
// is queued the threads wait for the next texture for the idle time (a second unless set) and then
// end, so that textures queued one after another start them once; the render system's end ends them
// at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace yktypes {
class Thread;
}

namespace tarvo {

class Texture;

class AsyncTextureLoader {
public:
    // Adds a texture; false when it is queued already.
    static bool queue(Texture* texture);
    // Moves a queued texture forward: a read one to the front, an unread one to the head of the
    // unread part. False when it is not queued.
    static bool prioritize(Texture* texture);
    // True while textures are queued or being decoded.
    static bool isRunning();
    // True while the loader's threads are alive (busy, or waiting out the idle time).
    static bool hasThreads();
    // The per-frame step (main thread): joins a finished reader, restarts it while textures wait,
    // uploads at most one decoded texture of load mode `Async`.
    static void update();

    static void readerThreadMain(yktypes::Thread* thread);
    static void decoderThreadMain(yktypes::Thread* thread);

    // The number of decoder threads allowed at once (0 before the first `queue`, which reads the
    // processor-core count). Tests may set it before anything is queued.
    static int getDecoderLimit();
    static void setDecoderLimit(int limit);
    // How long the idle threads wait for the next texture before they end, in seconds. Tests may set it.
    static float getIdleTime();
    static void setIdleTime(float seconds);

    // The decoders decode into pixel buffers that uploaded or discarded textures gave back, kept up to
    // a limit of bytes (64 MiB unless set); lowering it frees the oldest kept buffers beyond it.
    static std::size_t getPixelBufferLimit();
    static void setPixelBufferLimit(std::size_t bytes);
    static std::size_t getPixelBytesKept();

private:
    friend class Texture;
    friend class RenderSystem;

    // One round of `update`; true when it joined the reader, started it or uploaded a texture.
    static bool step();
    // The main thread's waits: runs `step` rounds until `done` holds, at most timeout / 0.0001 rounds
    // (timeout 0 or less: no limit). A round in which `step` had nothing to do sleeps until the
    // background threads make progress instead of spinning.
    static void wait(float timeout, const std::function<bool()>& done);
    // Takes back the pixels a decoder made once the texture uploaded them or its load was discarded,
    // for a later decode. Null is ignored.
    static void recyclePixels(std::uint8_t* pixels);
    // Frees the kept pixel buffers and file streams (the render system's teardown).
    static void releaseBuffers();
    // Ends the threads without waiting out the idle time, once nothing is queued (the render
    // system's teardown, after its queued textures were dropped).
    static void endThreads();
};

}  // namespace tarvo
