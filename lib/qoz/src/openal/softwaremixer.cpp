#include "softwaremixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace qoz {

namespace {

constexpr int kBlockFrames = 512;
constexpr uint64_t kOne = uint64_t(1) << 32; // the cursor counts frames in 32.32 fixed point
constexpr float kFractionScale = 1.0f / 4294967296.0f;

} // namespace

bool isSupportedFormat(const PcmFormat& format) {
    return (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           format.sampleRate >= int(SoftwareMixer::kMinFrequency) &&
           format.sampleRate <= int(SoftwareMixer::kMaxFrequency);
}

struct MixerVoice {
    PcmFormat format;
    unsigned size = 0;
    uint32_t frames = 0;
    // Held as 16-bit words so the mixer reads 16-bit samples through their own type; handed out as bytes.
    std::unique_ptr<int16_t[]> words;
    uint64_t cursor = 0;
    uint64_t step = kOne;
    unsigned frequency = 0;
    int volume = 0;
    float amplitude = 1.0f;
    bool playing = false;
    bool looping = false;

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.get()); }
};

struct MixerCore {
    explicit MixerCore(int rate) : rate(rate) {}

    std::mutex mutex;
    const int rate;
    std::vector<MixerVoice*> voices;

    uint64_t stepFor(unsigned frequency) const {
        return ((uint64_t(frequency) << 32) + uint64_t(rate) / 2) / uint64_t(rate);
    }
};

namespace {

// A frame's samples as floats on the 16-bit scale; 8-bit data is unsigned around 128.
template <int Bits, int Channels>
struct Frames {
    const void* data;

    float left(uint32_t frame) const { return sample(frame * Channels); }
    float right(uint32_t frame) const { return sample(frame * Channels + Channels - 1); }
    float sample(uint32_t index) const {
        if constexpr (Bits == 16)
            return float(static_cast<const int16_t*>(data)[index]);
        else
            return float((int(static_cast<const uint8_t*>(data)[index]) - 128) * 256);
    }
};

// Adds `count` output frames of one voice into `acc` (interleaved stereo floats) and moves its cursor.
// Stops the voice at the end of a buffer that does not loop; the cursor then goes back to 0.
template <int Bits, int Channels>
void mixVoice(MixerVoice& voice, float* acc, int count) {
    const Frames<Bits, Channels> in{voice.words.get()};
    const uint32_t frames = voice.frames;
    const uint64_t end = uint64_t(frames) << 32;
    const uint64_t step = voice.step;
    const float gain = voice.amplitude;
    uint64_t cursor = voice.cursor;
    int done = 0;
    while (done < count) {
        const uint32_t frame = uint32_t(cursor >> 32);
        float* out = acc + done * 2;
        int run;
        if (step == kOne && uint32_t(cursor) == 0) {
            // Played at its own rate from a whole frame: no interpolation.
            run = int(std::min<uint64_t>(uint64_t(count - done), frames - frame));
            for (int i = 0; i < run; ++i) {
                out[i * 2] += in.left(frame + i) * gain;
                out[i * 2 + 1] += in.right(frame + i) * gain;
            }
            cursor += uint64_t(run) << 32;
        } else if (frame + 1 < frames) {
            // Every position below the last frame has its successor inside the buffer.
            const uint64_t lastPair = uint64_t(frames - 1) << 32;
            run = int(std::min<uint64_t>(uint64_t(count - done), (lastPair - 1 - cursor) / step + 1));
            uint64_t at = cursor;
            for (int i = 0; i < run; ++i) {
                const uint32_t f = uint32_t(at >> 32);
                const float t = float(uint32_t(at)) * kFractionScale;
                const float l0 = in.left(f), r0 = in.right(f);
                out[i * 2] += (l0 + (in.left(f + 1) - l0) * t) * gain;
                out[i * 2 + 1] += (r0 + (in.right(f + 1) - r0) * t) * gain;
                at += step;
            }
            cursor = at;
        } else {
            // The last frame leans toward the first one of a looping buffer, else holds.
            const uint32_t next = voice.looping ? 0 : frame;
            const float t = float(uint32_t(cursor)) * kFractionScale;
            const float l0 = in.left(frame), r0 = in.right(frame);
            out[0] += (l0 + (in.left(next) - l0) * t) * gain;
            out[1] += (r0 + (in.right(next) - r0) * t) * gain;
            run = 1;
            cursor += step;
        }
        done += run;
        if (cursor >= end) {
            if (!voice.looping) {
                voice.playing = false;
                cursor = 0;
                break;
            }
            cursor %= end;
        }
    }
    voice.cursor = cursor;
}

void mixVoiceAny(MixerVoice& voice, float* acc, int count) {
    const bool stereo = voice.format.channels == 2;
    if (voice.format.bitsPerSample == 16)
        stereo ? mixVoice<16, 2>(voice, acc, count) : mixVoice<16, 1>(voice, acc, count);
    else
        stereo ? mixVoice<8, 2>(voice, acc, count) : mixVoice<8, 1>(voice, acc, count);
}

// Advances a silent voice without reading its samples.
void skipVoice(MixerVoice& voice, int count) {
    const uint64_t end = uint64_t(voice.frames) << 32;
    const uint64_t advance = voice.step * uint64_t(count);
    const uint64_t cursor = voice.cursor + advance;
    if (cursor < end) {
        voice.cursor = cursor;
    } else if (voice.looping) {
        voice.cursor = cursor % end;
    } else {
        voice.cursor = 0;
        voice.playing = false;
    }
}

} // namespace

// --- MixerBuffer ---

MixerBuffer::MixerBuffer(std::shared_ptr<MixerCore> core, std::unique_ptr<MixerVoice> voice)
    : core(std::move(core)), voice(std::move(voice)) {}

MixerBuffer::~MixerBuffer() {
    std::lock_guard<std::mutex> lock(core->mutex);
    auto& voices = core->voices;
    voices.erase(std::remove(voices.begin(), voices.end(), voice.get()), voices.end());
}

const PcmFormat& MixerBuffer::getFormat() const { return voice->format; }

unsigned MixerBuffer::getSize() const { return voice->size; }

bool MixerBuffer::lock(unsigned offset, unsigned bytes, LockedRegions& regions) {
    regions = {};
    const unsigned size = voice->size;
    if (offset >= size || bytes == 0 || bytes > size)
        return false;
    std::lock_guard<std::mutex> guard(core->mutex);
    const unsigned head = std::min(bytes, size - offset);
    regions.first = voice->bytes() + offset;
    regions.firstBytes = head;
    if (bytes > head) {
        regions.second = voice->bytes();
        regions.secondBytes = bytes - head;
    }
    return true;
}

void MixerBuffer::unlock(const LockedRegions&) { std::lock_guard<std::mutex> guard(core->mutex); }

bool MixerBuffer::play(bool looping) {
    std::lock_guard<std::mutex> guard(core->mutex);
    voice->looping = looping;
    voice->playing = true;
    return true;
}

void MixerBuffer::stop() {
    std::lock_guard<std::mutex> guard(core->mutex);
    voice->playing = false;
}

bool MixerBuffer::isPlaying() const {
    std::lock_guard<std::mutex> guard(core->mutex);
    return voice->playing;
}

bool MixerBuffer::isLooping() const {
    std::lock_guard<std::mutex> guard(core->mutex);
    return voice->looping;
}

unsigned MixerBuffer::getCurrentPosition() const {
    std::lock_guard<std::mutex> guard(core->mutex);
    return unsigned(voice->cursor >> 32) * unsigned(voice->format.blockAlign());
}

bool MixerBuffer::setCurrentPosition(unsigned position) {
    const uint32_t frame = position / unsigned(voice->format.blockAlign());
    if (position >= voice->size || frame >= voice->frames)
        return false;
    std::lock_guard<std::mutex> guard(core->mutex);
    voice->cursor = uint64_t(frame) << 32;
    return true;
}

bool MixerBuffer::setVolume(int volume) {
    if (volume < -10000 || volume > 0)
        return false;
    const float amplitude = SoftwareMixer::amplitudeOf(volume);
    std::lock_guard<std::mutex> guard(core->mutex);
    voice->volume = volume;
    voice->amplitude = amplitude;
    return true;
}

int MixerBuffer::getVolume() const {
    std::lock_guard<std::mutex> guard(core->mutex);
    return voice->volume;
}

bool MixerBuffer::setFrequency(unsigned frequency) {
    if (frequency < SoftwareMixer::kMinFrequency || frequency > SoftwareMixer::kMaxFrequency)
        return false;
    std::lock_guard<std::mutex> guard(core->mutex);
    voice->frequency = frequency;
    voice->step = core->stepFor(frequency);
    return true;
}

unsigned MixerBuffer::getFrequency() const {
    std::lock_guard<std::mutex> guard(core->mutex);
    return voice->frequency;
}

// --- SoftwareMixer ---

SoftwareMixer::SoftwareMixer(int outputRate)
    : rate(std::clamp(outputRate, 8000, int(kMaxFrequency))), core(std::make_shared<MixerCore>(rate)) {}

SoftwareMixer::~SoftwareMixer() = default;

bool SoftwareMixer::getMaxSampleRate(unsigned& maxRate) {
    maxRate = kMaxFrequency;
    return true;
}

float SoftwareMixer::amplitudeOf(int volume) {
    if (volume <= -10000)
        return 0.0f;
    if (volume >= 0)
        return 1.0f;
    return float(std::pow(10.0, double(volume) / 2000.0));
}

std::unique_ptr<DeviceBuffer> SoftwareMixer::createBuffer(const PcmFormat& format, unsigned size) {
    if (!isSupportedFormat(format) || size < unsigned(format.blockAlign()) || size > kMaxBufferSize)
        return nullptr;
    auto voice = std::make_unique<MixerVoice>();
    voice->format = format;
    voice->size = size;
    voice->frames = uint32_t(size / unsigned(format.blockAlign()));
    voice->words.reset(new (std::nothrow) int16_t[(size_t(size) + 1) / 2]);
    if (!voice->words)
        return nullptr;
    // Silence: 0 for 16-bit samples, 128 for unsigned 8-bit ones.
    std::memset(voice->words.get(), format.bitsPerSample == 8 ? 0x80 : 0, (size_t(size) + 1) / 2 * 2);
    voice->frequency = unsigned(format.sampleRate);
    voice->step = core->stepFor(unsigned(format.sampleRate));
    MixerVoice* raw = voice.get();
    std::unique_ptr<DeviceBuffer> buffer(new MixerBuffer(core, std::move(voice)));
    std::lock_guard<std::mutex> guard(core->mutex);
    core->voices.push_back(raw);
    return buffer;
}

void SoftwareMixer::mix(int16_t* out, int frames) {
    float acc[kBlockFrames * 2];
    std::lock_guard<std::mutex> guard(core->mutex);
    for (int done = 0; done < frames;) {
        const int count = std::min(kBlockFrames, frames - done);
        std::fill(acc, acc + count * 2, 0.0f);
        for (MixerVoice* voice : core->voices) {
            if (!voice->playing)
                continue;
            if (voice->amplitude == 0.0f)
                skipVoice(*voice, count);
            else
                mixVoiceAny(*voice, acc, count);
        }
        int16_t* block = out + done * 2;
        for (int i = 0; i < count * 2; ++i) {
            const float v = std::clamp(acc[i], -32768.0f, 32767.0f);
            block[i] = int16_t(v >= 0.0f ? v + 0.5f : v - 0.5f);
        }
        done += count;
    }
}

} // namespace qoz
