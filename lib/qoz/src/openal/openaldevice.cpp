#include "openal/openaldevice.h"

#include "yktypes/thread.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <thread>
#include <vector>

namespace qoz {

namespace {

// How often the mixing thread looks for played chunks: well below one chunk's length.
constexpr std::chrono::milliseconds kPollInterval(4);

} // namespace

// The OpenAL side: device, context, one streaming source and its queue of chunks.
struct OpenALDevice::Output {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool threadContexts = false;
    ALuint source = 0;
    ALuint chunks[kQueueLength] = {};
    bool hasSource = false;
    bool hasChunks = false;
    bool primed = false;
    int rate = 0;
    std::vector<int16_t> scratch;
    std::unique_ptr<yktypes::Thread> thread;

    ~Output() {
        if (thread)
            thread->join();
        if (context) {
            bind();
            if (hasSource) {
                alSourceStop(source);
                alDeleteSources(1, &source);
            }
            if (hasChunks)
                alDeleteBuffers(kQueueLength, chunks);
            unbind();
            alcDestroyContext(context);
        }
        if (device)
            alcCloseDevice(device);
    }

    // Makes the context current for the calling thread only, where the thread-local extension exists.
    void bind() {
        if (threadContexts)
            alcSetThreadContext(context);
        else
            alcMakeContextCurrent(context);
    }
    void unbind() {
        if (threadContexts)
            alcSetThreadContext(nullptr);
        else
            alcMakeContextCurrent(nullptr);
    }

    bool setUp(const ALCint* attributes) {
        context = alcCreateContext(device, attributes);
        if (!context)
            return false;
        threadContexts = alcIsExtensionPresent(device, "ALC_EXT_thread_local_context") == ALC_TRUE;
        bind();
        alGetError();
        alGenSources(1, &source);
        hasSource = alGetError() == AL_NO_ERROR;
        alGenBuffers(kQueueLength, chunks);
        hasChunks = alGetError() == AL_NO_ERROR;
        if (hasSource) {
            // The mix goes out as it is: no panning of the stereo channels, no distance attenuation.
            if (alIsExtensionPresent("AL_SOFT_direct_channels"))
                alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        }
        const bool ok = hasSource && hasChunks && alGetError() == AL_NO_ERROR;
        unbind();
        scratch.resize(size_t(kChunkFrames) * SoftwareMixer::kOutputChannels);
        return ok;
    }

    void fill(SoftwareMixer& mixer, ALuint chunk) {
        mixer.mix(scratch.data(), kChunkFrames);
        alBufferData(chunk, AL_FORMAT_STEREO16, scratch.data(), ALsizei(scratch.size() * sizeof(int16_t)), rate);
    }

    // Refills the chunks the source has played and keeps it playing (also after it ran dry).
    // Runs with the context bound.
    void service(SoftwareMixer& mixer) {
        if (!primed) {
            for (ALuint chunk : chunks)
                fill(mixer, chunk);
            alSourceQueueBuffers(source, kQueueLength, chunks);
            primed = true;
        }
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint chunk = 0;
            alSourceUnqueueBuffers(source, 1, &chunk);
            fill(mixer, chunk);
            alSourceQueueBuffers(source, 1, &chunk);
        }
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            alSourcePlay(source);
    }

    void start(SoftwareMixer& mixer) {
        thread = std::make_unique<yktypes::Thread>(
            [this, &mixer](yktypes::Thread* self) {
                bind();
                while (self->isRunning()) {
                    service(mixer);
                    std::this_thread::sleep_for(kPollInterval);
                }
                unbind();
            },
            "QOZ mixer");
        thread->start();
    }
};

OpenALDevice::OpenALDevice(int rate, std::unique_ptr<Output> output) : mixer(rate), output(std::move(output)) {}

OpenALDevice::~OpenALDevice() {
    // The thread reads the mixer: it stops before the mixer goes.
    output.reset();
}

std::unique_ptr<OpenALDevice> OpenALDevice::open(const char* deviceName, int rate) {
    auto output = std::make_unique<Output>();
    output->rate = rate;
    output->device = alcOpenDevice(deviceName && *deviceName ? deviceName : nullptr);
    if (!output->device)
        return nullptr;
    ALCint attributes[] = {ALC_FREQUENCY, rate, 0, 0, 0};
    if (alcIsExtensionPresent(output->device, "ALC_SOFT_output_limiter")) {
        attributes[2] = ALC_OUTPUT_LIMITER_SOFT;
        attributes[3] = ALC_FALSE;
    }
    if (!output->setUp(attributes))
        return nullptr;
    std::unique_ptr<OpenALDevice> device(new OpenALDevice(rate, std::move(output)));
    device->output->start(device->mixer);
    return device;
}

std::unique_ptr<OpenALDevice> OpenALDevice::openLoopback(int rate) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return nullptr;
    auto output = std::make_unique<Output>();
    output->rate = rate;
    output->loopback = true;
    output->device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!output->device)
        return nullptr;
    if (!alcIsRenderFormatSupportedSOFT(output->device, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
        return nullptr;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, rate, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    if (!output->setUp(attributes))
        return nullptr;
    return std::unique_ptr<OpenALDevice>(new OpenALDevice(rate, std::move(output)));
}

bool OpenALDevice::getMaxSampleRate(unsigned& rate) { return mixer.getMaxSampleRate(rate); }

std::unique_ptr<DeviceBuffer> OpenALDevice::createBuffer(const PcmFormat& format, unsigned size) {
    return mixer.createBuffer(format, size);
}

bool OpenALDevice::renderLoopback(float* out, int frames) {
    if (!output->loopback)
        return false;
    output->bind();
    // One chunk at a time, so the queue never runs dry between refills.
    for (int done = 0; done < frames;) {
        const int count = std::min(kChunkFrames, frames - done);
        output->service(mixer);
        alcRenderSamplesSOFT(output->device, out + size_t(done) * SoftwareMixer::kOutputChannels, count);
        done += count;
    }
    output->unbind();
    return true;
}

std::unique_ptr<SoundDevice> createOpenALDevice(const char* deviceName) {
    return OpenALDevice::open(deviceName);
}

} // namespace qoz
