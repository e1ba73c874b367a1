// The software mixer: 32 looping voices of 16-bit stereo, half of them at pitch 1.37, 10 s of output.
// Against a plain multiply-add loop over the same samples (the floor of any mixer), and against OpenAL
// Soft mixing the same 32 sources through its loopback device.

#include "openal/softwaremixer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace qoz {
namespace {

constexpr int kRate = 44100;
constexpr int kVoices = 32;
constexpr int kOutputFrames = 10 * kRate;
constexpr int kVoiceFrames = kRate; // a second each, looping
constexpr float kPitch = 1.37f;
// The mixer takes this as a buffer volume, while both references convert it with amplitudeOf, so
// every side scales by the same gain.
constexpr int kVolume = -600;

// Distinct noise for each voice.
const std::vector<std::vector<int16_t>>& voiceSamples() {
    // Built once, on the first call, which each benchmark makes before its timed loop. The fixed
    // seed gives every run the same samples.
    static const std::vector<std::vector<int16_t>> samples = [] {
        std::vector<std::vector<int16_t>> all(kVoices);
        uint32_t state = 12345;
        for (auto& voice : all) {
            voice.resize(size_t(kVoiceFrames) * 2);
            for (int16_t& s : voice) {
                // One generator state runs on through all voices, which is what makes them differ;
                // the unsigned arithmetic wraps by definition.
                state = state * 1664525u + 1013904223u;
                // The upper 16 bits, 0 to 65535, are shifted to -32768 to 32767 and divided by 8,
                // giving -4096 to 4095.
                s = int16_t(int(state >> 16) - 32768) / 8;
            }
        }
        return all;
    }();
    return samples;
}

struct MixerVoices {
    // Declared before the buffers, so the buffers are destroyed while their mixer still exists.
    SoftwareMixer mixer{kRate};
    std::vector<std::unique_ptr<DeviceBuffer>> buffers;

    MixerVoices() {
        for (int v = 0; v < kVoices; ++v) {
            const auto& samples = voiceSamples()[size_t(v)];
            // The size is in bytes: 44100 stereo frames are 88200 samples, or 176400 bytes.
            buffers.push_back(mixer.createBuffer({2, kRate, 16}, unsigned(samples.size() * 2)));
            DeviceBuffer& buffer = *buffers.back();
            LockedRegions regions;
            // Locking the whole buffer from offset 0 is expected to yield one region, so only the
            // first is filled.
            buffer.lock(0, buffer.getSize(), regions);
            std::memcpy(regions.first, samples.data(), regions.firstBytes);
            buffer.unlock(regions);
            buffer.setVolume(kVolume);
            // Odd voices play at 44100 * 1.37 = 60417 Hz, which forces the mixer to resample them.
            if (v % 2)
                buffer.setFrequency(unsigned(kRate * kPitch));
            buffer.play(true);
        }
    }
};

// Voices are set up outside the timed loop and keep looping, so each iteration continues from the
// cursors the last one left.
void mixWithMixer(benchmark::State& state) {
    MixerVoices voices;
    std::vector<int16_t> out(size_t(kOutputFrames) * 2);
    for (auto _ : state) {
        voices.mixer.mix(out.data(), kOutputFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are output frames, so the reported rate is frames mixed per second and compares
    // directly with the references.
    state.SetItemsProcessed(state.iterations() * kOutputFrames);
}

void Mix32_ours(benchmark::State& state) {
    mixWithMixer(state);
    state.counters["limit"] = 1.5;
}

// The same voices read straight through at one frame per frame, scaled and summed into floats, then
// clipped to 16 bits by the mixer's own conversion: no cursors, no resampling.
void Mix32_ref(benchmark::State& state) {
    const auto& samples = voiceSamples();
    const float gain = SoftwareMixer::amplitudeOf(kVolume);
    std::vector<int16_t> out(size_t(kOutputFrames) * 2);
    // Kept across blocks and iterations, as the mixer's cursors are.
    std::vector<int> positions(kVoices, 0);
    constexpr int kBlock = 512;
    float acc[kBlock * 2];
    for (auto _ : state) {
        // 441000 frames make 861 full blocks and a last one of 168.
        for (int done = 0; done < kOutputFrames; done += kBlock) {
            const int count = std::min(kBlock, kOutputFrames - done);
            std::fill(acc, acc + count * 2, 0.0f);
            for (int v = 0; v < kVoices; ++v) {
                const int16_t* in = samples[size_t(v)].data();
                int& at = positions[size_t(v)];
                for (int i = 0; i < count;) {
                    // A run stops at the end of the block or of the voice, whichever comes first.
                    // From frame 44032 it takes 68 frames, wraps to 0, then takes the other 444.
                    const int run = std::min(count - i, kVoiceFrames - at);
                    for (int k = 0; k < run * 2; ++k)
                        acc[i * 2 + k] += float(in[at * 2 + k]) * gain;
                    i += run;
                    at = (at + run) % kVoiceFrames;
                }
            }
            SoftwareMixer::toSixteenBits(acc, out.data() + done * 2, count * 2);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kOutputFrames);
}

BENCHMARK(Mix32_ours)->Name("Mix32Voices/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Mix32_ref)->Name("Mix32Voices/ref")->Unit(benchmark::kMillisecond);

// The same work as Mix32_ours, registered again under a name that pairs it with the OpenAL
// reference.
void Mix32VsOpenAL_ours(benchmark::State& state) { mixWithMixer(state); }

// OpenAL Soft's own mixer: 32 looping static sources, unpanned, half at pitch 1.37, rendered as 16-bit
// stereo by its loopback device.
void Mix32VsOpenAL_ref(benchmark::State& state) {
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    // The output rate equals the samples' rate, so only the pitched sources need resampling. The
    // limiter is off to keep its extra processing out of the timing.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, kRate, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    if (!context) {
        // SkipWithError does not leave the function, so the device is closed and the return made
        // by hand.
        state.SkipWithError("no OpenAL Soft loopback device");
        if (device)
            alcCloseDevice(device);
        return;
    }
    // The al calls below act on the current context, so this must come first.
    alcMakeContextCurrent(context);
    ALuint buffers[kVoices], sources[kVoices];
    alGenBuffers(kVoices, buffers);
    alGenSources(kVoices, sources);
    const float gain = SoftwareMixer::amplitudeOf(kVolume);
    for (int v = 0; v < kVoices; ++v) {
        const auto& samples = voiceSamples()[size_t(v)];
        alBufferData(buffers[v], AL_FORMAT_STEREO16, samples.data(), ALsizei(samples.size() * 2), kRate);
        alSourcei(sources[v], AL_BUFFER, ALint(buffers[v]));
        alSourcei(sources[v], AL_LOOPING, AL_TRUE);
        // Sends the stereo channels straight to the matching outputs. With the relative position
        // and zero rolloff below, no distance attenuation alters the gain.
        alSourcei(sources[v], AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        alSourcei(sources[v], AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(sources[v], AL_ROLLOFF_FACTOR, 0.0f);
        alSourcef(sources[v], AL_GAIN, gain);
        alSourcef(sources[v], AL_PITCH, v % 2 ? kPitch : 1.0f);
    }
    alSourcePlayv(kVoices, sources);
    std::vector<int16_t> out(size_t(kOutputFrames) * 2);
    for (auto _ : state) {
        // A loopback device renders only when asked, so the mixing happens inside this timed call.
        alcRenderSamplesSOFT(device, out.data(), kOutputFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kOutputFrames);
    // Sources go first because a buffer still attached to one cannot be deleted; likewise the
    // context is released and destroyed before its device closes.
    alDeleteSources(kVoices, sources);
    alDeleteBuffers(kVoices, buffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

BENCHMARK(Mix32VsOpenAL_ours)->Name("Mix32VoicesVsOpenAL/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Mix32VsOpenAL_ref)->Name("Mix32VoicesVsOpenAL/ref")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qoz
