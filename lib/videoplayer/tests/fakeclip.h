/*
 * Gives tests a clip that makes up its frames on demand and a capture of the library's log.
 * FakeClip::decodeNextFrame takes a free frame from the queue and stamps it, called either by the
 * test itself or by a manager's workers. load() must come first, because it creates the queue.
 */
#pragma once
// A clip without a codec: its "decoder" hands out frames with chosen times, so timing, dropping and the
// manager's scheduling can be driven directly.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "videoplayer/TheoraDataSource.h"
#include "videoplayer/TheoraFrameQueue.h"
#include "videoplayer/TheoraTimer.h"
#include "videoplayer/TheoraVideoClip.h"
#include "videoplayer/TheoraVideoFrame.h"
#include "videoplayer/TheoraLog.h"

// A source without bytes; its name is what shows up in messages about the clip.
class FakeSource : public TheoraDataSource {
public:
    explicit FakeSource(std::string name = "fake") : name(std::move(name)) {}
    int read(void*, int) override { return 0; }
    std::string repr() override { return name; }
    void seek(std::uint64_t) override {}
    std::uint64_t size() override { return 0; }
    std::uint64_t tell() override { return 0; }

private:
    std::string name;
};

class FakeClip : public TheoraVideoClip {
public:
    // Sets directly what a real clip would learn from its file. The defaults give 100 frames at 10
    // fps, a 10 s clip.
    FakeClip(TheoraOutputMode mode = TheoraOutputMode::Rgb, int precached = 4, int w = 8, int h = 4,
             float framesPerSecond = 10, int frames = 100, std::string name = "fake")
        : TheoraVideoClip(new FakeSource(name), mode, precached, false)
    {
        width = w;
        height = h;
        // Only half the width of an alpha video is picture, so a width of 8 gives a stride of 4.
        stride = useAlpha ? w / 2 : w;
        fps = framesPerSecond;
        frameDuration = 1 / fps;
        numFrames = frames;
        duration = float(numFrames) / fps;
    }

    void executeSeek() override
    {
        nextFrame = seekFrame;
        // The timer moves with the decoder: frame 15 at 10 fps puts it at 1.5 s.
        getTimer()->seek(float(nextFrame) / fps);
        resetFrameQueue();
        // -1 means no seek is pending, so it is set only after the target has been used.
        seekFrame = -1;
        ++seeks;
    }
    bool readData() override { return false; }
    float decodeAudio() override { return -1; }
    void load(TheoraDataSource*) override { createFrameQueue(); }
    void restart() override {}
    std::string getDecoderName() override { return "Fake"; }
    // Fills the next free frame with frame number nextFrame, due at nextFrame / fps.
    bool decodeNextFrame() override
    {
        // Counts calls, including those that yield no frame.
        ++steps;
        if (endOfFile) return false;
        TheoraVideoFrame* frame = frameQueue->requestEmptyFrame();
        // With the queue full, nextFrame stays put, so no frame number is skipped.
        if (frame == nullptr) return false;
        frame->frameNumber = unsigned(nextFrame);
        frame->timeToDisplay = float(nextFrame) / fps;
        frame->iteration = iteration;
        // Set last, once the number, time and pass are in place.
        frame->ready = true;
        // With three frames and looping on, the calls yield 0, 1, 2 and then 0 of the next pass.
        // Without looping, the call that makes the last frame sets endOfFile yet still returns
        // true.
        if (++nextFrame >= numFrames) {
            if (autoRestart) {
                nextFrame = 0;
                ++iteration;
                restarted = true;
            } else {
                endOfFile = true;
            }
        }
        return true;
    }
    void checkDecodedAudio() override {}

    void setDuration(float value) { duration = value; }
    using TheoraVideoClip::dropOutdatedFrames;

    int nextFrame = 0;
    std::atomic<int> steps{0};
    std::atomic<int> seeks{0};
};

// Collects the library's log lines while alive.
class LogCapture {
public:
    LogCapture()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The list is shared by all captures, so starting one discards the lines of an earlier
        // one.
        lines.clear();
        previous = theoraLogFunction.exchange(&LogCapture::record);
    }
    ~LogCapture() { theoraLogFunction = previous; }
    static std::vector<std::string> all()
    {
        // Returns a copy made under the lock, since other threads may log meanwhile.
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    static bool contains(const std::string& text)
    {
        for (const std::string& line : all())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    // Static so that it can be installed as the log function, which is why the mutex and lines are
    // static too.
    static void record(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(text);
    }
    TheoraLogFunction previous;
    static inline std::mutex mutex;
    static inline std::vector<std::string> lines;
};
