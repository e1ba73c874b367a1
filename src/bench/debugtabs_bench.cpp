// The debug panel's per-frame work against its floors.
//
// TextureTabSort/2000: the texture tab's ordering of 2,000 entries (sizes with many ties, largest
// first, ties in reverse order of adding) against std::sort of the same sizes.
// DashboardSample/2000: one dashboard sample over 2,000 textures, 50 loaded sounds and 4 playing-size
// video clips against summing the same byte counts in a plain loop over copies of the lists.

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <qoz/audiomanager.h>
#include <qoz/directsound.h>
#include <qoz/qoz.h>
#include <qoz/sound.h>
#include <qoz/testing/fakedevice.h>
#include <qoz/testing/soundfiles.h>
#include <tarvoui/dataset.h>
#include <tarvovideo/tarvovideo.h>
#include <videoplayer/TheoraFrameQueue.h>
#include <videoplayer/TheoraVideoClip.h>
#include <videoplayer/TheoraVideoManager.h>
#include <vorn/debug/DebugMemoryGraph.h>
#include <vorn/debug/DebugTextureList.h>
#include <vorn/objects/EngineObjects.h>
#include <yktypes/testing/tempdir.h>

#include "headlessengine.h"
#include <yktypes/testing/silencedstdout.h>

using namespace vorn;

namespace {
namespace debugtabsbench {

constexpr int kEntries = 2000;

// Sizes of a few common texture sizes, so that most entries tie with many others.
yarray<TextureListEntry> textureEntries()
{
    // The same seed on each call gives both sort benchmarks the same sizes; with five to choose
    // from, about 400 entries share each one.
    std::mt19937 random(2000);
    const float sizes[] = {16384.0f, 65536.0f, 262144.0f, 1048576.0f, 4194304.0f};
    yarray<TextureListEntry> entries(kEntries);
    for (TextureListEntry& entry : entries)
        entry.size = sizes[std::uniform_int_distribution<int>(0, 4)(random)];
    return entries;
}

void TextureTabSort_ours(benchmark::State& state)
{
    const yarray<TextureListEntry> entries = textureEntries();
    for (auto _ : state) {
        // The result is a list of indices, made anew on each pass; the entries themselves stay
        // unsorted, so every pass does the same work.
        yarray<int> order = debugtextures::order(entries);
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["limit"] = 2;
}

void TextureTabSort_ref(benchmark::State& state)
{
    const yarray<TextureListEntry> entries = textureEntries();
    std::vector<float> sizes;
    for (const TextureListEntry& entry : entries)
        sizes.push_back(entry.size);
    for (auto _ : state) {
        // Sorting works in place, so each pass needs a fresh copy; otherwise all passes after the
        // first would sort a list already in order. The copy is part of the time measured.
        std::vector<float> sorted = sizes;
        std::sort(sorted.begin(), sorted.end(), std::greater<float>());
        benchmark::DoNotOptimize(sorted.data());
    }
}

constexpr int kTextures = 2000;
constexpr int kSounds = 50;
constexpr int kVideos = 4;

// The headless engine's render system with 2,000 small textures, the audio manager on the scripted
// device with 50 decoded sounds, and 4 video objects with their clips, in a scratch working folder.
class DashboardBench {
public:
    // The working folder is entered by the member initialiser, before the body runs, so the
    // relative paths used below lead into the scratch folder.
    DashboardBench() : cwd(folder.path)
    {
        recording::RecordingRenderSystem* renderSystem = benchengine::start();
        for (int i = 0; i < kTextures; ++i) {
            recording::RecordingTexture* texture = renderSystem->make();
            // The widths run from 4 to 11 and start over: texture 10 is 4 + 2 = 6 pixels wide. The
            // byte counts to be summed thus differ from texture to texture.
            texture->createFilled(4 + i % 8, 4, tarvo::Color(255, 255, 255, 255), tarvo::Image::RGBA,
                                  tarvo::Texture::Managed);
            textures.emplace_back(texture);
        }
        // The device comes from a factory that hands over a fake one, so no sound hardware is
        // needed.
        qoz::initWithDevice(qoz::DirectSound, nullptr, 0.01f, "",
                            [] { return std::unique_ptr<qoz::SoundDevice>(new qoz::testing::FakeDevice()); });
        qoz::manager->createCategory("fx", qoz::LoadNow, qoz::Disk);
        for (int i = 0; i < kSounds; ++i) {
            const std::string name = "sound" + std::to_string(i) + ".wav";
            // The data is 2205 * 2 bytes, which is a tenth of a second of 16-bit mono at 22,050
            // Hz. The file has to exist before the sound is created from it.
            folder.write(name, qoz::testing::wavFile(1, 22050, 16, qoz::testing::rampData(2205 * 2, i)));
            qoz::Sound* sound = qoz::manager->createSound(name, "fx", "bench.");
            sound->getBuffer()->prepare();
            // Kept for the reference loop only, which can then go over the buffers without asking
            // the manager.
            buffers.push_back(sound->getBuffer());
        }
        // Put under the dataset's folder, "bench", before any video object asks for a clip.
        folder.write("bench/video/clip.ogv",
                     yktypes::testing::slurp(VORN_FIXTURES "/game/data/chapters/media/video/debugtabs_clip.ogv"));
        // No bench.dts is written and the dataset is not loaded: it only holds the objects
        // registered by hand below.
        dataset = new tarvoui::Dataset("bench/bench.dts", "bench");
        root = new tarvoui::Object("root", vtypes::Rectangle(0, 0, 100, 100));
        dataset->registerObjects(root);
        for (int i = 0; i < kVideos; ++i) {
            auto* video = new VornVideoObject("video" + ystr(i), vtypes::Rectangle(0, 0, 32, 24));
            root->attachAndRegisterChild(video);
            // The clip's name has to be set before createClip, which is called directly here
            // instead of waiting for a frame to be drawn or updated.
            video->setProperty("video", "clip");
            video->createClip();
            videos.push_back(video);
        }
    }
    // Takes things down in reverse order of dependence: the video objects go while the video
    // manager still exists, and the textures while the engine still runs. The textures are cleared
    // by hand because members are destroyed only after this body, which would be after the
    // engine's stop.
    ~DashboardBench()
    {
        dataset->destroyObjects(root);
        delete dataset;
        delete tarvovideo::videoManager;
        // The global would otherwise keep pointing at the deleted manager, and the benchmark
        // library may run a benchmark function several times in one process, building this class
        // again each time.
        tarvovideo::videoManager = nullptr;
        qoz::destroy();
        textures.clear();
        benchengine::stop();
    }
    // The destructor deletes through raw pointers, so a copy would delete the same dataset twice.
    DashboardBench(const DashboardBench&) = delete;
    DashboardBench& operator=(const DashboardBench&) = delete;

    // Tells whether every video object has a clip and the manager holds exactly 50 sounds. The
    // reference loop relies on it, as it uses the clips without a null check.
    bool complete() const
    {
        for (VornVideoObject* video : videos)
            if (!video->getClip())
                return false;
        return int(qoz::manager->getSounds().size()) == kSounds;
    }

    yktypes::testing::SilencedStdout quiet;
    // The order of these members matters: the folder must exist before cwd enters it, and cwd is
    // destroyed first. The silencer above them outlives both.
    yktypes::testing::TempDir folder;
    yktypes::testing::WorkingDir cwd;
    std::vector<std::unique_ptr<recording::RecordingTexture>> textures;
    std::vector<qoz::Buffer*> buffers;
    // Borrowed pointers: the objects belong to the tree under root and go with it in
    // destroyObjects.
    std::vector<VornVideoObject*> videos;
    tarvoui::Dataset* dataset = nullptr;
    tarvoui::Object* root = nullptr;
};

void DashboardSample_ours(benchmark::State& state)
{
    DashboardBench bench;
    // After SkipWithError the loop below runs no pass, so an incomplete setup is reported as an
    // error and not as a time.
    if (!bench.complete())
        state.SkipWithError("the sounds or clips did not load");
    for (auto _ : state) {
        // Only the object tree is passed in; the reference loop gets its buffers and videos from
        // lists prepared beforehand.
        debugmemory::Usage usage = debugmemory::measure(bench.root);
        benchmark::DoNotOptimize(usage.total);
    }
    state.counters["limit"] = 3;
}

void DashboardSample_ref(benchmark::State& state)
{
    DashboardBench bench;
    if (!bench.complete())
        state.SkipWithError("the sounds or clips did not load");
    for (auto _ : state) {
        // The three lists are copied within the timed loop, so the copying counts towards the
        // reference's time.
        const yarray<tarvo::Texture*> textures = tarvo::renderSystem->getTextures();
        const std::vector<qoz::Buffer*> buffers = bench.buffers;
        const std::vector<VornVideoObject*> videos = bench.videos;
        double bytes = 0.0;
        for (const tarvo::Texture* texture : textures)
            bytes += texture->getLoadedByteSize();
        for (qoz::Buffer* buffer : buffers)
            bytes += buffer->getSize();
        // Width times height times the queue's size times 3, as a double from the first factor on
        // so that the product cannot overflow an int: 64 x 48 with 16 frames would add 147,456.
        for (VornVideoObject* video : videos)
            bytes += double(video->getClip()->getWidth()) * video->getClip()->getHeight() *
                     video->getClip()->getFrameQueue()->getSize() * 3.0;
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(TextureTabSort_ours)->Name("TextureTabSort/2000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(TextureTabSort_ref)->Name("TextureTabSort/2000/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(DashboardSample_ours)->Name("DashboardSample/2000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(DashboardSample_ref)->Name("DashboardSample/2000/ref")->Unit(benchmark::kMicrosecond);

}  // namespace debugtabsbench
}  // namespace
