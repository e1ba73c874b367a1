// Decoding and streaming against the raw libraries: a whole Ogg decode from memory against an ov_read
// loop, a WAV load against fread, and one streamed 32 KB refill under the manager's lock against ov_read
// plus a copy. Also the longest a manager update holds the lock while five streams refill.

#include "qoz/audiomanager.h"
#include "qoz/directsound.h"
#include "qoz/player.h"
#include "qoz/sound.h"
#include "qoz/source.h"
#include "qoz/testing/fakedevice.h"
#include "qoz/testing/soundfiles.h"

#include "yktypes/testing/silencedstdout.h"
#include "yktypes/testing/tempdir.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>


using namespace qoz;
using namespace qoz::testing;

namespace {

// The files, a manager on the scripted device and a scratch folder, made once for every benchmark.
struct Scene {
    Scene() : cwd(dir.path)
    {
        yktypes::testing::SilencedStdout quiet;
        ogg = oggFile(2, 44100, 44100 * 60, 0.3f);
        dir.write("long.ogg", ogg);
        std::string wav = wavFile(2, 44100, 16, std::string(50 << 20, '\0'));
        for (size_t i = 44; i < wav.size(); i += 4096)
            wav[i] = char(i >> 12);
        dir.write("big.wav", wav);
        manager = new DirectSound_AudioManager(nullptr, 0.01f, "", [] {
            return std::unique_ptr<SoundDevice>(std::make_unique<FakeDevice>());
        });
        manager->createCategory("music", Streamed, Disk);
        manager->createSound("long.ogg", "music", "stream.");
    }
    ~Scene()
    {
        yktypes::testing::SilencedStdout quiet;
        qoz::destroy();
    }

    yktypes::testing::TempDir dir;
    yktypes::testing::WorkingDir cwd;
    std::string ogg;
};

Scene& scene()
{
    static Scene instance;
    return instance;
}

struct MemoryFile {
    const std::string* bytes;
    size_t at = 0;
};

size_t memRead(void* out, size_t size, size_t count, void* data)
{
    auto* file = static_cast<MemoryFile*>(data);
    const size_t n = std::min(size * count, file->bytes->size() - file->at);
    memcpy(out, file->bytes->data() + file->at, n);
    file->at += n;
    return n;
}

int memSeek(void* data, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(data);
    const int64_t base = whence == SEEK_CUR ? int64_t(file->at) : whence == SEEK_END ? int64_t(file->bytes->size()) : 0;
    if (base + offset < 0 || base + offset > int64_t(file->bytes->size()))
        return -1;
    file->at = size_t(base + offset);
    return 0;
}

long memTell(void* data)
{
    return long(static_cast<MemoryFile*>(data)->at);
}

const ov_callbacks memCallbacks = {memRead, memSeek, nullptr, memTell};

// Sources decode into a stream whose memory is already there, as the references do into preallocated
// buffers: fresh pages for a new block of many megabytes cost the system, not the decoder, and dominate
// on a virtual machine.
template <typename SourceType>
void loadRepeatedly(benchmark::State& state, const char* file, SourceMode mode)
{
    scene();
    SourceType source(file, mode, LoadNow);
    yktypes::Stream out(16);
    source.open();
    out.clear(source.getSize());
    source.load(out);
    source.close();
    for (auto _ : state) {
        out.clear(out.getCapacity());
        source.open();
        source.load(out);
        source.close();
        benchmark::DoNotOptimize(out.getBuffer());
    }
}

// From memory: the source's copy of the file is kept between openings.
void OggWholeDecode_ours(benchmark::State& state)
{
    yktypes::testing::SilencedStdout quiet;
    loadRepeatedly<OGG_Source>(state, "long.ogg", Ram);
    state.counters["limit"] = 1.10;
}

void OggWholeDecode_ref(benchmark::State& state)
{
    std::vector<char> out(size_t(44100) * 60 * 4);
    for (auto _ : state) {
        MemoryFile file{&scene().ogg};
        OggVorbis_File vf;
        ov_open_callbacks(&file, &vf, nullptr, 0, memCallbacks);
        const size_t size = size_t(ov_pcm_total(&vf, -1)) * 4;
        size_t done = 0;
        int section = 0;
        for (long n; done < size && (n = ov_read(&vf, out.data() + done, int(size - done), 0, 2, 1, &section)) > 0;)
            done += size_t(n);
        ov_clear(&vf);
        benchmark::DoNotOptimize(out.data());
    }
}

void WavLoad_ours(benchmark::State& state)
{
    yktypes::testing::SilencedStdout quiet;
    loadRepeatedly<WAV_Source>(state, "big.wav", Disk);
    state.counters["limit"] = 1.3;
}

void WavLoad_ref(benchmark::State& state)
{
    std::vector<char> out(size_t(50) << 20);
    for (auto _ : state) {
        FILE* file = fopen("big.wav", "rb");
        fseek(file, 44, SEEK_SET);
        benchmark::DoNotOptimize(fread(out.data(), 1, out.size(), file));
        fclose(file);
    }
}

// A looping streamed player whose cursor is moved one chunk on before each refill.
struct Stream {
    Stream()
    {
        player = manager->createPlayer("stream.long");
        player->play(0.0f, true);
        device = static_cast<FakeDeviceBuffer*>(static_cast<DirectSound_Player*>(player)->getDeviceBuffer());
    }
    ~Stream() { manager->destroyPlayer(player); }
    void refillOneChunk()
    {
        device->advance(32768);
        yktypes::Mutex::ScopeLock lock(manager->getMutex());
        player->_update(0.01f);
    }
    Player* player;
    FakeDeviceBuffer* device;
};

void StreamRefill32K_ours(benchmark::State& state)
{
    yktypes::testing::SilencedStdout quiet;
    scene();
    Stream stream;
    for (auto _ : state)
        stream.refillOneChunk();
    state.counters["limit"] = 1.2;
}

void StreamRefill32K_ref(benchmark::State& state)
{
    scene();
    FILE* disk = fopen("long.ogg", "rb");
    OggVorbis_File vf;
    ov_open_callbacks(disk, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT);
    std::vector<char> decoded(32768), ring(262144);
    int chunk = 0;
    for (auto _ : state) {
        size_t done = 0;
        int section = 0;
        while (done < decoded.size()) {
            const long n = ov_read(&vf, decoded.data() + done, int(decoded.size() - done), 0, 2, 1, &section);
            if (n <= 0)
                ov_pcm_seek(&vf, 0);
            else
                done += size_t(n);
        }
        memcpy(ring.data() + chunk * 32768, decoded.data(), 32768);
        chunk = (chunk + 1) % 8;
        benchmark::DoNotOptimize(ring.data());
    }
    ov_clear(&vf);
}

// One manager update in which five streams each refill a chunk: the time the lock is held, and its worst.
void StreamUpdateFiveStreams(benchmark::State& state)
{
    yktypes::testing::SilencedStdout quiet;
    scene();
    std::vector<std::unique_ptr<Stream>> streams;
    for (int i = 0; i < 5; ++i)
        streams.push_back(std::make_unique<Stream>());
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& s : streams)
            s->device->advance(32768);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            yktypes::Mutex::ScopeLock lock(manager->getMutex());
            manager->_update(0.01f);
        }
        longest = std::max(longest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["longest_us"] = longest;
}

} // namespace

BENCHMARK(OggWholeDecode_ours)->Name("OggWholeDecode60s/ours")->Unit(benchmark::kMillisecond)->Setup([](const benchmark::State&) { scene(); });
BENCHMARK(OggWholeDecode_ref)->Name("OggWholeDecode60s/ref")->Unit(benchmark::kMillisecond)->Setup([](const benchmark::State&) { scene(); });
BENCHMARK(WavLoad_ours)->Name("WavLoad50MB/ours")->Unit(benchmark::kMillisecond)->Setup([](const benchmark::State&) { scene(); });
BENCHMARK(WavLoad_ref)->Name("WavLoad50MB/ref")->Unit(benchmark::kMillisecond)->Setup([](const benchmark::State&) { scene(); });
BENCHMARK(StreamRefill32K_ours)->Name("StreamRefill32K/ours");
BENCHMARK(StreamRefill32K_ref)->Name("StreamRefill32K/ref");
BENCHMARK(StreamUpdateFiveStreams)->Unit(benchmark::kMicrosecond);
