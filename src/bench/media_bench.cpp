// Looping sounds and colour images against their floors.
//
// LoopSoundUpdate/64: one updateAll over 64 records playing at their target gain, the audio manager's
// update thread running, against 64 rounds of taking the audio lock, reading a player's gain and
// releasing it. LoopSoundStopWait: the longest time the main thread waits for the starter when a queued
// sound that must be decoded is stopped at once (printed as the counter longest_wait_ms).
// ColorImageIdle/50x5000: one updateAll in which 50 colour images pass five seconds, each used by one of
// 5,000 objects, against one walk collecting the used images of the 5,000 objects into a set.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>
#include <qoz/audiomanager.h>
#include <qoz/directsound.h>
#include <qoz/player.h>
#include <qoz/qoz.h>
#include <qoz/testing/fakedevice.h>
#include <qoz/testing/soundfiles.h>
#include <tarvoui/dataset.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/ColorImage.h>
#include <vorn/objects/LoopSound.h>
#include <yktypes/testing/tempdir.h>

#include <yktypes/testing/silencedstdout.h>

using namespace vorn;

namespace {

// The audio manager on the scripted device with its update thread, and sounds written to a scratch
// folder that is the working (resource) folder meanwhile.
class SoundBench {
public:
    SoundBench() : cwd(folder.path)
    {
        qoz::initWithDevice(qoz::DirectSound, nullptr, 0.01f, "",
                            [] { return std::unique_ptr<qoz::SoundDevice>(new qoz::testing::FakeDevice()); });
        qoz::manager->createCategory("ambient", qoz::Streamed, qoz::Disk);
        qoz::manager->createCategory("fx", qoz::UnloadWhenIdle, qoz::Disk);
    }
    ~SoundBench()
    {
        PlayingLoopSound::stopStarter();
        PlayingLoopSound::destroyAll();
        for (LoopSound* owner : owners)
            delete owner;
        qoz::destroy();
    }
    SoundBench(const SoundBench&) = delete;
    SoundBench& operator=(const SoundBench&) = delete;

    // A WAV sound of that many seconds (22,050 Hz, mono, 16-bit) in the category.
    void addSound(const std::string& name, const char* category, float seconds)
    {
        folder.write(name + ".wav", qoz::testing::wavFile(1, 22050, 16, qoz::testing::rampData(int(seconds * 22050) * 2)));
        qoz::manager->createSound(name + ".wav", category, "bench.");
    }
    LoopSound* own(const std::string& sound, const char* fadeTime)
    {
        auto* owner = new LoopSound("owner", vtypes::Rectangle());
        owner->setProperty("sound", "bench." + sound);
        owner->setProperty("fadeTime", fadeTime);
        owner->enable();
        owner->update(0.0f);
        owners.push_back(owner);
        return owner;
    }

    yktypes::testing::SilencedStdout quiet;
    yktypes::testing::TempDir folder;
    yktypes::testing::WorkingDir cwd;
    std::vector<LoopSound*> owners;
};

constexpr int kRecords = 64;

// 64 records of one streamed sound, playing at their full gain after one update.
void startRecords(SoundBench& bench)
{
    bench.addSound("bed", "ambient", 0.5f);
    for (int i = 0; i < kRecords; ++i)
        bench.own("bed", "0");
    PlayingLoopSound::updateAll(0.016f);
}

void LoopSoundUpdate_ours(benchmark::State& state)
{
    SoundBench bench;
    startRecords(bench);
    for (PlayingLoopSound* entry : loopSoundList())
        if (entry->player->getGain() != entry->targetGain)
            state.SkipWithError("a record is not at its target");
    for (auto _ : state)
        PlayingLoopSound::updateAll(0.016f);
    state.counters["limit"] = 1.5;
}

void LoopSoundUpdate_ref(benchmark::State& state)
{
    SoundBench bench;
    startRecords(bench);
    std::vector<qoz::Player*> players;
    for (PlayingLoopSound* entry : loopSoundList())
        players.push_back(entry->player);
    for (auto _ : state) {
        float sum = 0.0f;
        for (qoz::Player* player : players) {
            yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
            sum += player->getGain();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void LoopSoundStopWait(benchmark::State& state)
{
    SoundBench bench;
    bench.addSound("hit", "fx", 2.0f);
    double longest = 0.0;
    for (auto _ : state) {
        LoopSound* owner = bench.own("hit", "0");
        bench.owners.pop_back();
        delete owner;  // queued, released at once
        const auto begin = std::chrono::steady_clock::now();
        while (!loopSoundList().empty())
            PlayingLoopSound::updateAll(0.016f);
        const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        longest = std::max(longest, waited);
        // The decoded data goes again, so every round decodes.
        qoz::manager->clearMemory();
    }
    state.counters["longest_wait_ms"] = longest;
}

// 5,000 image boxes in one dataset, every 100th showing one of 50 colour images.
class ColorBench {
public:
    ColorBench() : dataset("", "colorbench")
    {
        for (int i = 0; i < 50; ++i) {
            auto* image = new vorn::ColorImage(ystr::format("0x%06x", i + 1));
            image->setDataset(&dataset);
            dataset.registerImage(image);
            images.push_back(image);
        }
        for (int i = 0; i < 5000; ++i) {
            auto* box = new tarvoui::ImageBox(ystr::format("o%d", i), vtypes::Rectangle(0, 0, 1, 1));
            dataset.registerObjects(box);
            if (i % 100 == 0)
                box->setImage(images[size_t(i / 100)]);
            boxes.push_back(box);
        }
    }
    ~ColorBench()
    {
        for (tarvoui::ImageBox* box : boxes)
            dataset.destroyObjects(box);
        for (vorn::ColorImage* image : yarray<vorn::ColorImage*>(vorn::colorImageList())) {
            dataset.unregisterImage(image);
            delete image;
        }
    }
    ColorBench(const ColorBench&) = delete;
    ColorBench& operator=(const ColorBench&) = delete;

    yktypes::testing::SilencedStdout quiet;
    tarvoui::Dataset dataset;
    std::vector<vorn::ColorImage*> images;
    std::vector<tarvoui::ImageBox*> boxes;
};

void ColorImageIdle_ours(benchmark::State& state)
{
    ColorBench bench;
    for (auto _ : state) {
        for (vorn::ColorImage* image : bench.images)
            image->idleTime = 5.0f;
        vorn::ColorImage::updateAll(0.1f);
    }
    if (vorn::colorImageList().size() != 50)
        state.SkipWithError("an image in use was removed");
    state.counters["limit"] = 2;
}

void ColorImageIdle_ref(benchmark::State& state)
{
    ColorBench bench;
    for (auto _ : state) {
        std::unordered_set<const tarvoui::Image*> used;
        for (const auto& [name, object] : bench.dataset.getObjects())
            for (tarvoui::Image* image : object->getUsedImages())
                used.insert(image);
        benchmark::DoNotOptimize(used.size());
    }
}

} // namespace

BENCHMARK(LoopSoundUpdate_ours)->Name("LoopSoundUpdate/64/ours");
BENCHMARK(LoopSoundUpdate_ref)->Name("LoopSoundUpdate/64/ref");
BENCHMARK(LoopSoundStopWait)->Name("LoopSoundStopWait")->Iterations(20)->UseRealTime();
BENCHMARK(ColorImageIdle_ours)->Name("ColorImageIdle/50x5000/ours");
BENCHMARK(ColorImageIdle_ref)->Name("ColorImageIdle/50x5000/ref");
