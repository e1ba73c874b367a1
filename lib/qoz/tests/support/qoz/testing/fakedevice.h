#pragma once
// A sound device for tests: buffers are plain memory whose play cursor moves only when the test says so
// (advance), the way a mixer would move it; what passes under the cursor can be collected.

#include "qoz/sounddevice.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qoz::testing {

class FakeDeviceBuffer : public DeviceBuffer {
public:
    FakeDeviceBuffer(const PcmFormat& format, unsigned size) : format(format), memory(size, 0) {}

    unsigned getSize() const override { return unsigned(memory.size()); }
    const PcmFormat& getFormat() const override { return format; }
    bool isPlaying() const override { return playing; }
    unsigned getCurrentPosition() const override { return cursor; }
    bool setCurrentPosition(unsigned position) override
    {
        if (position >= memory.size())
            return false;
        cursor = position;
        return true;
    }
    bool lock(unsigned offset, unsigned bytes, LockedRegions& regions) override
    {
        if (failLocks || offset >= memory.size() || bytes == 0 || bytes > memory.size())
            return false;
        regions = {};
        regions.first = memory.data() + offset;
        regions.firstBytes = std::min<unsigned>(bytes, unsigned(memory.size()) - offset);
        if (regions.firstBytes < bytes) {
            regions.second = memory.data();
            regions.secondBytes = bytes - regions.firstBytes;
        }
        ++locks;
        return true;
    }
    void unlock(const LockedRegions&) override {}
    bool setVolume(int value) override
    {
        volume = value;
        return value >= -10000 && value <= 0;
    }
    bool setFrequency(unsigned value) override
    {
        frequency = value;
        return true;
    }
    unsigned getFrequency() const override { return frequency; }
    bool play(bool loop) override
    {
        playing = true;
        looping = loop;
        return true;
    }
    void stop() override { playing = false; }

    // Moves the cursor as playback would, appending what it passes to heard; a non-looping buffer
    // stops at its end.
    void advance(unsigned bytes, std::string* heard = nullptr)
    {
        while (playing && bytes > 0) {
            const unsigned n = std::min<unsigned>(bytes, unsigned(memory.size()) - cursor);
            if (heard)
                heard->append(reinterpret_cast<const char*>(memory.data()) + cursor, n);
            cursor += n;
            bytes -= n;
            if (cursor == memory.size()) {
                cursor = 0;
                if (!looping) {
                    playing = false;
                    cursor = unsigned(memory.size()) - 1;
                }
            }
        }
    }

    PcmFormat format;
    std::vector<unsigned char> memory;
    unsigned cursor = 0;
    bool playing = false;
    bool looping = false;
    int volume = 0;
    unsigned frequency = 0;
    bool failLocks = false;
    int locks = 0;
};

class FakeDevice : public SoundDevice {
public:
    bool getMaxSampleRate(unsigned& rate) override
    {
        rate = maxRate;
        return hasCaps;
    }
    std::unique_ptr<DeviceBuffer> createBuffer(const PcmFormat& format, unsigned size) override
    {
        if (size == 0)
            return nullptr;
        auto created = std::make_unique<FakeDeviceBuffer>(format, size);
        if (last)
            *last = created.get();
        return created;
    }

    unsigned maxRate = 200000;
    bool hasCaps = true;
    // Where to report the most recent buffer (the test keeps the pointer).
    FakeDeviceBuffer** last = nullptr;
};

} // namespace qoz::testing
