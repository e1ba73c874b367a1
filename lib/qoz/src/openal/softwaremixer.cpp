/*
 * Sums PCM voices, each resampled to the output rate, into 16-bit stereo. mix works in blocks of
 * up to 512 frames: it clears a float accumulator, lets each playing voice add itself through
 * mixVoiceAny or move on silently through skipVoice, and clips the sum once in toSixteenBits. The
 * buffers and their mixer share one MixerCore, whose mutex guards the voice list and the play
 * state that both the controls and the mixing change. createBuffer enters a voice in that list and
 * the buffer's destructor takes it out. Format and size are set before a voice is listed and then
 * stay fixed, so they are read without the lock.
 */
#include "softwaremixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qoz {

namespace {

// Sizes the stack arrays in mix and render; longer requests are split into blocks of this length.
constexpr int kBlockFrames = 512;
constexpr uint64_t kOne = uint64_t(1) << 32; // the cursor counts frames in 32.32 fixed point
// 2^-32, which turns the low half of a cursor into a fraction: 0x40000000 becomes 0.25.
constexpr float kFractionScale = 1.0f / 4294967296.0f;

} // namespace

// The four sample layouts accepted here are those mixVoiceAny has a mixVoice for, so a new layout
// needs a change in both places.
bool isSupportedFormat(const PcmFormat& format) {
    return (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           format.sampleRate >= int(SoftwareMixer::kMinFrequency) &&
           format.sampleRate <= int(SoftwareMixer::kMaxFrequency);
}

// The play state of one buffer. Between mix calls the cursor stays below frames << 32, because
// mixing and skipping wrap it or set it to 0 and setCurrentPosition refuses frames past the end.
// frequency and step belong together, as do volume and amplitude: change one and the other must
// follow.
struct MixerVoice {
    PcmFormat format;
    unsigned size = 0;
    // Counts whole frames: 7 bytes of 16-bit stereo give 1 frame, and the 3 bytes left over are
    // not played.
    uint32_t frames = 0;
    // Held as 16-bit words so the mixer reads 16-bit samples through their own type; handed out as bytes.
    std::unique_ptr<int16_t[]> words;
    uint64_t cursor = 0;
    uint64_t step = kOne;
    unsigned frequency = 0;
    int volume = 0;
    // Exactly 0 sends the voice down the skipVoice path in mix.
    float amplitude = 1.0f;
    bool playing = false;
    bool looping = false;

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.get()); }
};

// Held through a shared_ptr by the mixer and by each of its buffers, so the mutex and the list
// outlive whichever side goes first.
struct MixerCore {
    explicit MixerCore(int rate) : rate(rate) {}

    std::mutex mutex;
    const int rate;
    // Not owned: a MixerBuffer owns its voice and must take the pointer out of here before the
    // voice is freed.
    std::vector<MixerVoice*> voices;

    // Rounds to the nearest step. 22050 Hz into 44100 gives 0x80000000, half a frame per output
    // frame, and equal rates give exactly kOne, which mixVoice tests for. Even 1 Hz into the
    // highest output rate of 200000 gives 21475, so the step is not zero and can be divided by.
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
    // For mono the offset Channels - 1 is 0, so both sides read the same sample; stereo frame 3
    // reads samples 6 and 7.
    float right(uint32_t frame) const { return sample(frame * Channels + Channels - 1); }
    float sample(uint32_t index) const {
        if constexpr (Bits == 16)
            return float(static_cast<const int16_t*>(data)[index]);
        else
            return float((int(static_cast<const uint8_t*>(data)[index]) - 128) * 256);
    }
};

// Adds `run` frames from `frame` on, at the buffer's own rate, scaled by `gain`.
template <int Bits, int Channels>
void addDirect(const Frames<Bits, Channels>& in, uint32_t frame, float* out, int run, float gain) {
    using Sample = std::conditional_t<Bits == 16, int16_t, uint8_t>;
    const Sample* src = static_cast<const Sample*>(in.data) + size_t(frame) * Channels;
    // Bias and scale fold the 8-bit conversion into the gain: a byte of 192 becomes (192 - 128) *
    // 256 = 16384 before the gain, the same value Frames::sample gives.
    const float bias = Bits == 16 ? 0.0f : -128.0f;
    const float scale = Bits == 16 ? gain : gain * 256.0f;
    if constexpr (Channels == 2) {
        // Stereo input is interleaved like the output, so both channels run through one flat loop
        // of run * 2 samples.
        for (int k = 0; k < run * 2; ++k)
            out[k] += (float(src[k]) + bias) * scale;
    } else {
        for (int i = 0; i < run; ++i) {
            const float v = (float(src[i]) + bias) * scale;
            out[i * 2] += v;
            out[i * 2 + 1] += v;
        }
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QOZ_MIXER_AVX2 1
// The four-frame SSE2 step below, eight frames wide. The fractions run in the order 0 1 4 5 | 2 3 6 7
// so that duplicating them within each 128-bit lane lines the weights up with frames 0-3 and 4-7.
// Returns the frames done; `at` moves past them.
__attribute__((target("avx2,fma"))) int interpolateStereo16Avx2(const int16_t* samples, uint64_t& at,
                                                                 uint64_t step, float* out, int run, float gain) {
    // The weights of a frame pair add up to 16384, so that factor is divided out here together
    // with applying the gain.
    const __m256 scale = _mm256_set1_ps(gain / 16384.0f);
    const __m256i half = _mm256_set1_epi32(16384);
    const __m256i fractionStep = _mm256_set1_epi32(int(uint32_t(step * 8)));
    // Keeps just the low 32 bits. The vector of fractions wraps on overflow, which is harmless
    // because the whole frames come from `at`.
    auto fraction = [&](int k) { return int(uint32_t(at + step * uint64_t(k))); };
    __m256i fractions = _mm256_setr_epi32(fraction(0), fraction(1), fraction(4), fraction(5), fraction(2),
                                          fraction(3), fraction(6), fraction(7));
    // Loads 8 bytes, the frame and its successor, so the successor must lie inside the buffer;
    // mixVoice limits the run to ensure that.
    auto pairAt = [&](uint64_t position) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + size_t(position >> 32) * 2));
    };
    auto twoFrames = [&](uint64_t position) { return _mm_unpacklo_epi64(pairAt(position), pairAt(position + step)); };
    int i = 0;
    for (; i + 7 < run; i += 8) {
        __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(twoFrames(at)), twoFrames(at + step * 2), 1);
        __m256i high =
            _mm256_inserti128_si256(_mm256_castsi128_si256(twoFrames(at + step * 4)), twoFrames(at + step * 6), 1);
        at += step * 8;
        // Brings the left samples of a frame and its successor side by side, then the right ones,
        // because madd multiplies and adds neighbouring words.
        low = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(low, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
        high = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(high, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i t = _mm256_srli_epi32(fractions, 18);
        const __m256i weights = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(t, 16), t), half);
        fractions = _mm256_add_epi32(fractions, fractionStep);
        const __m256 v0 = _mm256_cvtepi32_ps(_mm256_madd_epi16(low, _mm256_shuffle_epi32(weights, _MM_SHUFFLE(1, 1, 0, 0))));
        const __m256 v1 = _mm256_cvtepi32_ps(_mm256_madd_epi16(high, _mm256_shuffle_epi32(weights, _MM_SHUFFLE(3, 3, 2, 2))));
        float* o = out + i * 2;
        _mm256_storeu_ps(o, _mm256_fmadd_ps(v0, scale, _mm256_loadu_ps(o)));
        _mm256_storeu_ps(o + 8, _mm256_fmadd_ps(v1, scale, _mm256_loadu_ps(o + 8)));
    }
    return i;
}

// Must be asked before calling interpolateStereo16Avx2, which is compiled for AVX2 and FMA
// whatever the rest of the build targets; a CPU without them would fault on it. The answer is
// computed once and kept.
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}
#endif

// Adds `run` frames interpolated linearly between the frames around each position, starting at `at`
// and moving by `step`; every position's next frame is inside the buffer. Returns the position after.
template <int Bits, int Channels>
uint64_t addInterpolated(const Frames<Bits, Channels>& in, uint64_t at, uint64_t step, float* out, int run,
                         float gain) {
    int i = 0;
#if defined(__SSE2__)
    if constexpr (Bits == 16 && Channels == 2) {
        // Four output frames at a time. Each reads its frame and the next one as a single 8-byte load,
        // pairs the two frames' samples per channel and weighs them with one multiply-add on 14-bit
        // fractions: (16384 - t) for the frame, t for the next.
        const auto* samples = static_cast<const int16_t*>(in.data);
#if defined(QOZ_MIXER_AVX2)
        // Takes the frames in groups of eight and moves `at` along, so the code below goes on with
        // what is left: of 23 frames, 16 are done here, 4 in the SSE2 loop and 3 in the scalar
        // one.
        if (hasAvx2())
            i = interpolateStereo16Avx2(samples, at, step, out, run, gain);
#endif
        const __m128 scale = _mm_set1_ps(gain / 16384.0f);
        const __m128i half = _mm_set1_epi32(16384);
        const __m128i fractionStep = _mm_set1_epi32(int(uint32_t(step * 4)));
        // Built after the wider loop has run, since it has to start from the advanced `at`.
        __m128i fractions = _mm_set_epi32(int(uint32_t(at + step * 3)), int(uint32_t(at + step * 2)),
                                          int(uint32_t(at + step)), int(uint32_t(at)));
        auto pairAt = [&](uint64_t position) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + size_t(position >> 32) * 2));
        };
        for (; i + 3 < run; i += 4) {
            __m128i first = _mm_unpacklo_epi64(pairAt(at), pairAt(at + step));
            __m128i second = _mm_unpacklo_epi64(pairAt(at + step * 2), pairAt(at + step * 3));
            at += step * 4;
            // l r l' r' -> l l' r r'
            first = _mm_shufflehi_epi16(_mm_shufflelo_epi16(first, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
            second = _mm_shufflehi_epi16(_mm_shufflelo_epi16(second, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
            // The shift keeps the top 14 bits of the fraction. A fraction of 0.25 gives t = 4096,
            // and (t << 16) - t + 16384 then holds 12288 in the low word and 4096 in the high one.
            // The low word stays between 1 and 16384, so nothing borrows from the high word and
            // both fit a signed 16-bit factor.
            const __m128i t = _mm_srli_epi32(fractions, 18);
            const __m128i weights = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(t, 16), t), half);
            fractions = _mm_add_epi32(fractions, fractionStep);
            const __m128 v01 = _mm_cvtepi32_ps(_mm_madd_epi16(first, _mm_shuffle_epi32(weights, _MM_SHUFFLE(1, 1, 0, 0))));
            const __m128 v23 = _mm_cvtepi32_ps(_mm_madd_epi16(second, _mm_shuffle_epi32(weights, _MM_SHUFFLE(3, 3, 2, 2))));
            float* o = out + i * 2;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(v01, scale)));
            _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_mul_ps(v23, scale)));
        }
    }
#endif
    // Finishes the frames the vector loops left, and does the whole run for mono or 8-bit data and
    // for builds without SSE2.
    for (; i < run; ++i) {
        const uint32_t f = uint32_t(at >> 32);
        const float t = float(uint32_t(at)) * kFractionScale;
        const float l0 = in.left(f), r0 = in.right(f);
        out[i * 2] += (l0 + (in.left(f + 1) - l0) * t) * gain;
        out[i * 2 + 1] += (r0 + (in.right(f + 1) - r0) * t) * gain;
        at += step;
    }
    return at;
}

// Adds `count` output frames of one voice into `acc` (interleaved stereo floats) and moves its cursor.
// Stops the voice at the end of a buffer that does not loop; the cursor then goes back to 0.
template <int Bits, int Channels>
void mixVoice(MixerVoice& voice, float* acc, int count) {
    // Works on a local cursor, cut into runs that each use one of three paths; the cursor is
    // written back once at the end.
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
        // Both conditions matter: a voice whose frequency was set back to the output rate can
        // still stand between two frames and must go on interpolating.
        if (step == kOne && uint32_t(cursor) == 0) {
            // Played at its own rate from a whole frame: no interpolation.
            run = int(std::min<uint64_t>(uint64_t(count - done), frames - frame));
            addDirect(in, frame, out, run, gain);
            cursor += uint64_t(run) << 32;
        } else if (frame + 1 < frames) {
            // Every position below the last frame has its successor inside the buffer.
            const uint64_t lastPair = uint64_t(frames - 1) << 32;
            // Counts the positions below the last frame. With 4 frames, cursor 0.5 and step 1.5,
            // the positions are 0.5 and 2.0, as 3.5 is past 3.0; the formula gives floor(2.5 /
            // 1.5) + 1 = 2.
            run = int(std::min<uint64_t>(uint64_t(count - done), (lastPair - 1 - cursor) / step + 1));
            cursor = addInterpolated(in, cursor, step, out, run, gain);
        } else {
            // The last frame leans toward the first one of a looping buffer, else holds.
            const uint32_t next = voice.looping ? 0 : frame;
            const float t = float(uint32_t(cursor)) * kFractionScale;
            const float l0 = in.left(frame), r0 = in.right(frame);
            out[0] += (l0 + (in.left(next) - l0) * t) * gain;
            out[1] += (r0 + (in.right(next) - r0) * t) * gain;
            // A single output frame per pass, after which the end test below decides; a slow voice
            // comes back here until it leaves the last frame.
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
            // Keeps the overshoot, so a loop does not drift: with 4 frames, 4.25 becomes 0.25. A
            // remainder rather than one subtraction, because a step can span a short buffer
            // several times.
            cursor %= end;
        }
    }
    voice.cursor = cursor;
}

// Picks the sample layout once per block, which keeps the branches on it out of the sample loops.
void mixVoiceAny(MixerVoice& voice, float* acc, int count) {
    const bool stereo = voice.format.channels == 2;
    if (voice.format.bitsPerSample == 16)
        stereo ? mixVoice<16, 2>(voice, acc, count) : mixVoice<16, 1>(voice, acc, count);
    else
        stereo ? mixVoice<8, 2>(voice, acc, count) : mixVoice<8, 1>(voice, acc, count);
}

// Advances a silent voice without reading its samples.
void skipVoice(MixerVoice& voice, int count) {
    // Ends or wraps at the same point as mixVoice would, so a muted buffer keeps time and is at
    // the right place when its volume comes back.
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

// Once the lock is held no mix is using the voice, and after the erase none can find it. The voice
// itself is freed after this body, when the members are destroyed.
MixerBuffer::~MixerBuffer() {
    std::lock_guard<std::mutex> lock(core->mutex);
    auto& voices = core->voices;
    voices.erase(std::remove(voices.begin(), voices.end(), voice.get()), voices.end());
}

const PcmFormat& MixerBuffer::getFormat() const { return voice->format; }

unsigned MixerBuffer::getSize() const { return voice->size; }

// Clears the regions first, so a refused request leaves none behind. In a buffer of 1000 bytes,
// offset 900 with 300 bytes gives 100 bytes at 900 and 200 bytes at 0.
bool MixerBuffer::lock(unsigned offset, unsigned bytes, LockedRegions& regions) {
    regions = {};
    const unsigned size = voice->size;
    if (offset >= size || bytes == 0 || bytes > size)
        return false;
    // Released on return, not held until unlock, so mixing goes on while the caller writes.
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

// The empty critical section is needed: releasing the mutex after the writes makes them visible to
// the next mix that acquires it.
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

// Drops the fraction: cursor 10.75 in 16-bit stereo reports byte 40.
unsigned MixerBuffer::getCurrentPosition() const {
    std::lock_guard<std::mutex> guard(core->mutex);
    return unsigned(voice->cursor >> 32) * unsigned(voice->format.blockAlign());
}

// Rounds down to a frame, so byte 10 of 16-bit stereo moves to frame 2. The second test refuses a
// position in an incomplete frame at the end, which lies below size but has no frame to play.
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
    // Computed before locking, to keep the power function out of the time the mixer may wait.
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

// The cursor is left alone, so playback goes on from the same place at the new speed from the next
// mix on.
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

// For example -2000 gives 0.1 and -600 about 0.5. The lowest volume returns a true 0 instead of
// 0.00001, which lets mix skip the voice.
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
    // Rounds an odd size up to a whole word: 7 bytes take 4 words, and the fill below covers all 8
    // bytes.
    voice->words.reset(new (std::nothrow) int16_t[(size_t(size) + 1) / 2]);
    if (!voice->words)
        return nullptr;
    // Silence: 0 for 16-bit samples, 128 for unsigned 8-bit ones.
    std::memset(voice->words.get(), format.bitsPerSample == 8 ? 0x80 : 0, (size_t(size) + 1) / 2 * 2);
    voice->frequency = unsigned(format.sampleRate);
    voice->step = core->stepFor(unsigned(format.sampleRate));
    MixerVoice* raw = voice.get();
    std::unique_ptr<DeviceBuffer> buffer(new MixerBuffer(core, std::move(voice)));
    // The voice is listed last, when it is complete, as mixing may run at once. The guard is
    // declared after `buffer`, so if push_back throws, the mutex is free again before the buffer's
    // destructor locks it.
    std::lock_guard<std::mutex> guard(core->mutex);
    core->voices.push_back(raw);
    return buffer;
}

// `count` is in samples, not frames, so mix passes twice its frame count.
void SoftwareMixer::toSixteenBits(const float* acc, int16_t* out, int count) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        const __m128i low = _mm_cvtps_epi32(_mm_loadu_ps(acc + i));
        const __m128i high = _mm_cvtps_epi32(_mm_loadu_ps(acc + i + 4));
        // The pack saturates, so 40000 becomes 32767, matching the clamp in the scalar loop.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
    }
#endif
    for (; i < count; ++i)
        out[i] = int16_t(std::lrint(std::clamp(acc[i], -32768.0f, 32767.0f)));
}

// The negated test also turns away a NaN.
void SoftwareMixer::render(float seconds) {
    if (!(seconds > 0.0f))
        return;
    // At 44100 Hz, calls of 0.0001 s want 4.41 frames each: the first two render 4 and carry 0.41,
    // then 0.82, and the third reaches 5.23 and renders 5.
    const double wanted = double(seconds) * double(rate) + renderedPart;
    int frames = int(wanted);
    renderedPart = wanted - double(frames);
    int16_t scratch[kBlockFrames * kOutputChannels];
    for (; frames > 0; frames -= kBlockFrames)
        mix(scratch, std::min(frames, kBlockFrames));
}

// Holds the mutex for the whole call, so a control called meanwhile takes effect with the next
// mix.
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
        // Clipping waits until all voices are in: 30000 + 20000 - 25000 comes out as 25000,
        // although the partial sum exceeds 16 bits.
        toSixteenBits(acc, out + done * 2, count * 2);
        done += count;
    }
}

} // namespace qoz
