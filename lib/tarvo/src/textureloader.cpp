#include "tarvo/textureloader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <new>
#include <thread>

#include "pixelbufferpool.h"
#include "tarvo/rendersystem.h"
#include "tarvo/systeminfo.h"
#include "tarvo/texture.h"
#include "textureloaderqueue.h"
#include "yktypes/containers.h"
#include "yktypes/memorystream.h"
#include "yktypes/mutex.h"
#include "yktypes/thread.h"

namespace tarvo {

using ScopeLock = yktypes::Mutex::ScopeLock;

namespace {

// The memory streams of files already decoded, kept for the reader's next files: their buffers are
// mapped already, where a fresh one costs the reader a page fault a page as it reads. A leaf lock.
class SpareStreams {
public:
    // The most capacity kept: the files of a scene.
    static constexpr int kLimit = 16 << 20;

    ~SpareStreams() { clear(); }

    // The stream given back last, or a new one; null when memory runs out.
    yktypes::Stream* take() {
        {
            ScopeLock guard(&mutex);
            if (!kept.empty()) {
                yktypes::Stream* stream = kept.removeLast();
                capacity -= stream->getCapacity();
                return stream;
            }
        }
        return new (std::nothrow) yktypes::Stream();
    }
    // Keeps a stream while the capacity kept stays within the limit; deletes it otherwise. Null is
    // ignored.
    void giveBack(yktypes::Stream* stream) {
        if (!stream)
            return;
        {
            ScopeLock guard(&mutex);
            if (capacity + int64_t(stream->getCapacity()) <= kLimit) {
                kept.push_back(stream);
                capacity += stream->getCapacity();
                return;
            }
        }
        delete stream;
    }
    void clear() {
        yarray<yktypes::Stream*> dropped;
        {
            ScopeLock guard(&mutex);
            dropped.swap(kept);
            capacity = 0;
        }
        for (yktypes::Stream* stream : dropped)
            delete stream;
    }

private:
    yktypes::Mutex mutex{"TARVO async loader streams"};
    yarray<yktypes::Stream*> kept;
    int64_t capacity = 0;
};

// All loader state. `queue` holds the textures waiting to be read or decoded; the first
// `streams.size()` of them are read, stream i belonging to queue[i].
struct LoaderState {
    // Threads still waiting out the idle time at exit end before anything they use goes.
    ~LoaderState() {
        {
            ScopeLock guard(&mutex);
            stopRequested = true;
            readerWake.notify_all();
        }
        reader.join();
    }

    yarray<Texture*> queue;
    yarray<yktypes::Stream*> streams;
    yarray<yktypes::Thread*> decoders;  // reader thread only
    yarray<yktypes::Thread*> ended;     // decoders that left their loop, waiting to be joined
    yktypes::Mutex mutex{"TARVO async loader"};
    std::condition_variable_any readerWake;  // something to read, or a decoder ended
    std::condition_variable_any progressed;  // main-thread waits
    std::condition_variable_any decoderWake; // a file was read, or a queued one left unread
    int idleDecoders = 0;                     // decoders waiting for the reader's next file
    int startingDecoders = 0;                 // started, not yet at their first look at the streams
    int decoding = 0;                         // textures taken out of the queue by decoders, not yet done
    bool closing = false;                     // the reader has told the decoders to end
    bool stopRequested = false;               // the render system's end: the threads end once idle
    // The last time a texture was queued, read or decoded; the threads end after the idle time.
    std::chrono::steady_clock::time_point lastWork;
    std::atomic<std::chrono::milliseconds> idleTime{std::chrono::milliseconds(1000)};
    bool decoderSpinning = false;             // one waiting decoder watches `handoffs` before it sleeps
    std::atomic<unsigned> handoffs{0};        // counts the reader's calls on waiting decoders
    std::atomic<unsigned> queued{0};          // counts the textures queued, for the watching reader
    unsigned long progress = 0;
    yktypes::Thread reader{&AsyncTextureLoader::readerThreadMain, "TARVO async loader"};
    // Written under `mutex`; atomic so that the main thread's frame step and `isRunning` can look
    // without taking it while the reader runs.
    std::atomic<bool> active{false};
    std::atomic<bool> readerDone{false};
    // The textures queued or being decoded (queue.size() + decoding), for `isRunning`.
    std::atomic<int> pending{0};
    std::atomic<int> decoderLimit{0};
    // What the reader reads into and the decoders decode into; each a leaf lock of its own.
    SpareStreams spareStreams;
    PixelBufferPool pixelBuffers;
};

// How long a waiting thread watches for its next work before it sleeps: a sleeping thread wakes far
// later than a small file is read, or than the loading screen's next frame queues the next texture.
constexpr std::chrono::microseconds kWatch{200};

// Yields until `changed` holds or the watch time is over.
template <typename Changed>
void watch(const Changed& changed) {
    const auto until = std::chrono::steady_clock::now() + kWatch;
    while (!changed() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

LoaderState& state() {
    static LoaderState loader;
    return loader;
}

// Under the loader's mutex.
void noteProgress(LoaderState& s) {
    ++s.progress;
    s.progressed.notify_all();
}

void startReader(LoaderState& s) {
    s.active = true;
    s.readerDone = false;
    s.reader.start();
}

// Under the loader's mutex. A reader that has left its loop touches nothing after that, so joining
// it is immediate. Returns whether there was one to join.
bool joinEndedReader(LoaderState& s) {
    if (!s.active || !s.readerDone)
        return false;
    s.reader.join();
    s.active = false;
    return true;
}

}  // namespace

int AsyncTextureLoader::getDecoderLimit() { return state().decoderLimit; }

void AsyncTextureLoader::setDecoderLimit(int limit) { state().decoderLimit = limit; }

std::size_t AsyncTextureLoader::getPixelBufferLimit() { return state().pixelBuffers.getLimit(); }

void AsyncTextureLoader::setPixelBufferLimit(std::size_t bytes) { state().pixelBuffers.setLimit(bytes); }

std::size_t AsyncTextureLoader::getPixelBytesKept() { return state().pixelBuffers.getBytesKept(); }

void AsyncTextureLoader::recyclePixels(std::uint8_t* pixels) { state().pixelBuffers.giveBack(pixels); }

void AsyncTextureLoader::releaseBuffers() {
    LoaderState& s = state();
    s.pixelBuffers.clear();
    s.spareStreams.clear();
}

bool AsyncTextureLoader::queue(Texture* texture) {
    LoaderState& s = state();
    if (s.decoderLimit == 0)
        s.decoderLimit = std::max(1, getSystemInfo().cpuCores);
    ScopeLock guard(&s.mutex);
    if (s.queue.contains(texture))
        return false;
    s.queue.push_back(texture);
    ++s.pending;
    ++s.queued;
    s.lastWork = std::chrono::steady_clock::now();
    // A reader that has just decided to end would leave this texture waiting for the next frame step.
    joinEndedReader(s);
    if (!s.active)
        startReader(s);
    else
        s.readerWake.notify_all();
    return true;
}

bool AsyncTextureLoader::prioritize(Texture* texture) {
    LoaderState& s = state();
    ScopeLock guard(&s.mutex);
    return moveForward(s.queue, s.streams, texture);
}

bool AsyncTextureLoader::isRunning() { return state().pending.load() > 0; }

bool AsyncTextureLoader::hasThreads() { return state().active.load(); }

float AsyncTextureLoader::getIdleTime() { return float(state().idleTime.load().count()) / 1000.0f; }

void AsyncTextureLoader::setIdleTime(float seconds) {
    state().idleTime = std::chrono::milliseconds(std::lround(std::max(0.0f, seconds) * 1000.0f));
}

void AsyncTextureLoader::endThreads() {
    LoaderState& s = state();
    {
        ScopeLock guard(&s.mutex);
        if (!s.active)
            return;
        s.stopRequested = true;
        s.readerWake.notify_all();
    }
    // The reader ends its decoders, then itself, once nothing is queued.
    s.reader.join();
    ScopeLock guard(&s.mutex);
    s.active = false;
    s.readerDone = false;
    s.stopRequested = false;
}

void AsyncTextureLoader::update() { step(); }

bool AsyncTextureLoader::step() {
    LoaderState& s = state();
    bool didWork = false;
    // A reader that is still running is left alone: the frame then needs the loader's mutex only for
    // the upload, not against the threads that hand files over under it.
    if (!s.active.load() || s.readerDone.load()) {
        ScopeLock guard(&s.mutex);
        if (joinEndedReader(s))
            didWork = true;
        if (!s.active && !s.queue.empty()) {
            startReader(s);
            didWork = true;
        }
    }
    if (!renderSystem)
        return didWork;
    // The live list, not a copy: nothing is added or removed while it is walked, and the walk ends at
    // the one upload.
    for (Texture* texture : renderSystem->textures) {
        if (texture->getLoadMode() == Texture::Async && texture->isAsyncDataReady()) {
            texture->load();
            return true;
        }
    }
    return didWork;
}

void AsyncTextureLoader::wait(float timeout, const std::function<bool()>& done) {
    LoaderState& s = state();
    long rounds = timeout > 0 ? static_cast<long>(std::ceil(static_cast<double>(timeout) * 10000.0 - 1e-3)) : -1;
    for (;;) {
        unsigned long seen;
        {
            ScopeLock guard(&s.mutex);
            seen = s.progress;
        }
        if (done() || rounds == 0)
            return;
        if (rounds > 0)
            --rounds;
        if (step())
            continue;
        ScopeLock guard(&s.mutex);
        s.progressed.wait_for(s.mutex, std::chrono::milliseconds(10), [&] { return s.progress != seen; });
    }
}

void AsyncTextureLoader::readerThreadMain(yktypes::Thread* thread) {
    LoaderState& s = state();
    for (;;) {
        int streamCount;
        int wanted = 0;
        {
            ScopeLock guard(&s.mutex);
            const size_t n = s.streams.size();
            if (s.queue.size() > n) {
                Texture* texture = s.queue[n];
                guard.release();
                yktypes::Stream* stream = s.spareStreams.take();
                const bool read = stream && texture->readAsyncStream(*stream);
                guard.acquire(&s.mutex);
                const bool placed = read && placeRead(s.queue, s.streams, texture, stream);
                s.lastWork = std::chrono::steady_clock::now();
                if (!placed) {
                    // Discarded or unreadable: the texture leaves the queue. Its flags are cleared
                    // only now, after it left, so a texture waiting to be destroyed is never
                    // referenced by the loader afterwards.
                    s.spareStreams.giveBack(stream);
                    if (s.queue.removeAll(texture) > 0)
                        --s.pending;
                    guard.release();
                    texture->endAsyncRead();
                    guard.acquire(&s.mutex);
                    noteProgress(s);
                }
                // One new stream wants one decoder; waking the others would only have them find it
                // taken, and the decoder watching for it needs no wake-up.
                ++s.handoffs;
                if (placed && s.streams.size() > (s.decoderSpinning ? 1u : 0u))
                    s.decoderWake.notify_one();
            }
            streamCount = static_cast<int>(s.streams.size());
            if (streamCount > 0) {
                // One decoder for each waiting stream that no decoder waiting for a file, or started
                // and not running yet, will take, up to the limit. A thread takes far longer to start
                // than a small file to read: without counting the starting ones, every file read
                // meanwhile would start one more.
                const int live = static_cast<int>(s.decoders.size());
                wanted = std::min(streamCount - s.idleDecoders - s.startingDecoders, s.decoderLimit.load() - live);
                if (wanted > 0)
                    s.startingDecoders += wanted;
            }
        }

        for (int k = 0; k < wanted; ++k) {
            auto* decoder = new yktypes::Thread(&AsyncTextureLoader::decoderThreadMain, "TARVO async decoder");
            s.decoders.push_back(decoder);
            if (!decoder->start()) {
                s.decoders.removeAll(decoder);
                delete decoder;
                ScopeLock guard(&s.mutex);
                --s.startingDecoders;
            }
        }

        ScopeLock guard(&s.mutex);
        auto unread = [&] { return s.queue.size() > s.streams.size(); };
        auto idle = [&] { return s.queue.empty() && s.decoding == 0; };
        if (unread())
            continue;
        if (!idle()) {
            // Every queued file is read: wait for the next one, or until the decoders are done.
            s.readerWake.wait(s.mutex, [&] { return unread() || idle(); });
            continue;
        }
        if (!s.stopRequested && thread->isRunning()) {
            // Idle: the reader and its decoders wait for the next file a while before they end, so
            // that textures queued one after another (the loading screen queues one a frame) start
            // them once.
            const auto until = s.lastWork + s.idleTime.load();
            if (std::chrono::steady_clock::now() < until) {
                const unsigned seen = s.queued.load();
                guard.release();
                watch([&] { return s.queued.load() != seen; });
                guard.acquire(&s.mutex);
                s.readerWake.wait_until(s.mutex, until, [&] { return !s.queue.empty() || s.stopRequested; });
                continue;
            }
        }
        // Idle for the idle time, or asked to stop: the decoders end, then the reader.
        s.closing = true;
        s.decoderWake.notify_all();
        s.readerWake.wait(s.mutex, [&] { return s.ended.size() == s.decoders.size(); });
        yarray<yktypes::Thread*> finished;
        finished.swap(s.ended);
        s.decoders.clear();
        guard.release();
        for (yktypes::Thread* decoder : finished) {
            decoder->join();
            delete decoder;
        }
        guard.acquire(&s.mutex);
        s.closing = false;
        // A texture queued while the decoders ended is read by this reader still.
        if (!s.queue.empty())
            continue;
        s.readerDone = true;
        noteProgress(s);
        return;
    }
}

void AsyncTextureLoader::decoderThreadMain(yktypes::Thread* thread) {
    LoaderState& s = state();
    const DecodingInto pooled(s.pixelBuffers);
    ScopeLock guard(&s.mutex);
    --s.startingDecoders;
    for (;;) {
        if (!s.streams.empty()) {
            Texture* texture = s.queue.removeFirst();
            yktypes::Stream* stream = s.streams.removeFirst();
            ++s.decoding;
            guard.release();
            texture->decodeAsync(stream);
            s.spareStreams.giveBack(stream);
            guard.acquire(&s.mutex);
            --s.decoding;
            --s.pending;
            s.lastWork = std::chrono::steady_clock::now();
            // The last texture done leaves the reader to count the idle time.
            if (s.queue.empty() && s.decoding == 0)
                s.readerWake.notify_all();
            noteProgress(s);
            continue;
        }
        // The decoder waits for the reader's next file until the reader ends it: a thread start
        // costs more than a small decode.
        if (s.closing)
            break;
        ++s.idleDecoders;
        if (!s.decoderSpinning) {
            // The reader hands over the next small file sooner than a sleeping thread wakes: one
            // waiting decoder watches for it a little while before it sleeps.
            s.decoderSpinning = true;
            const unsigned seen = s.handoffs.load();
            guard.release();
            watch([&] { return s.handoffs.load() != seen; });
            guard.acquire(&s.mutex);
            s.decoderSpinning = false;
        }
        s.decoderWake.wait(s.mutex, [&] { return !s.streams.empty() || s.closing; });
        --s.idleDecoders;
    }
    s.ended.push_back(thread);
    s.readerWake.notify_all();
}

}  // namespace tarvo
