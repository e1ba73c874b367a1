// 64 textures (PNG and JPEG alternating) through the background loader, against the same 64 files
// decoded by as many plain threads as the loader has decoders, each taking the next file: the best
// the loader could do on the cores the machine has free while the benchmark runs. Both keep the 64
// decoded pictures until the timed part ends, as the loader must until they are uploaded: a
// reference that freed each picture at once would decode into the same few warm buffers, where the
// loader's pictures take fresh memory, and page faults on fresh memory cost more than the decodes on
// some virtual machines.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "../tests/texturetesting.h"
#include "tarvo/systeminfo.h"
#include "tarvo/textureloader.h"

namespace {

using namespace texturetesting;

constexpr int kTextures = 64;

// The library logs every texture it registers and decodes to the standard output, where the
// benchmark's report goes too: the report keeps the real standard output (a duplicate of it) and the
// log lines go to /dev/null. The buffer is never freed, since std::cout flushes it at exit.
struct QuietLog {
    QuietLog() {
        std::fflush(stdout);
        auto* report = new __gnu_cxx::stdio_filebuf<char>(dup(1), std::ios::out);
        if (std::freopen("/dev/null", "w", stdout))
            std::cout.rdbuf(report);
    }
} quietLog;

struct Files {
    TempDir folder;
    std::vector<std::string> paths;

    Files() {
        for (int i = 0; i < kTextures; ++i) {
            if (i % 2 == 0) {
                paths.push_back(folder.write("t" + std::to_string(i) + ".png",
                                             imagefixtures::encodePng8(256, 256, 4, imagefixtures::gradient(256, 256, 4))));
            } else {
                paths.push_back(folder.write("t" + std::to_string(i) + ".jpg", jpeg(512, 512)));
            }
        }
    }
};

Files& files() {
    static Files shared;
    return shared;
}

// Counts the loader's decoder threads alive, by their name, every half millisecond while it runs:
// the peak and the mean over the samples show whether the loader keeps the cores busy.
class DecoderSampler {
public:
    DecoderSampler() : thread([this] { run(); }) {}
    ~DecoderSampler() {
        stop = true;
        thread.join();
    }
    void report(benchmark::State& state) const {
        state.counters["decodersPeak"] = peak.load();
        state.counters["decodersMean"] = samples > 0 ? double(total.load()) / double(samples.load()) : 0.0;
    }
    // Sampling only while the loader works, so that the pauses between iterations do not count.
    std::atomic<bool> active{false};

private:
    static int countDecoders() {
        int count = 0;
        if (DIR* tasks = opendir("/proc/self/task")) {
            while (dirent* entry = readdir(tasks)) {
                if (entry->d_name[0] == '.')
                    continue;
                std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
                std::string name;
                if (std::getline(comm, name) && name.rfind("TARVO async dec", 0) == 0)
                    ++count;
            }
            closedir(tasks);
        }
        return count;
    }
    void run() {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (!active)
                continue;
            const int alive = countDecoders();
            peak = std::max(peak.load(), alive);
            total += alive;
            ++samples;
        }
    }
    std::atomic<bool> stop{false};
    std::atomic<int> peak{0};
    std::atomic<long> total{0};
    std::atomic<long> samples{0};
    std::thread thread;
};

int parallelism() { return std::min(std::max(1, tarvo::getSystemInfo().cpuCores), kTextures); }

void BM_BackgroundLoad64_ref(benchmark::State& state) {
    const std::vector<std::string>& paths = files().paths;
    const int threads = parallelism();
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::vector<tarvo::Image*> images(kTextures, nullptr);
        std::vector<std::thread> decoders;
        for (int t = 0; t < threads; ++t) {
            decoders.emplace_back([&paths, &next, &images] {
                for (int i = next++; i < kTextures; i = next++)
                    images[size_t(i)] = tarvo::Image::createFromFile(paths[size_t(i)]);
            });
        }
        for (std::thread& decoder : decoders)
            decoder.join();
        state.PauseTiming();
        for (tarvo::Image* image : images) {
            if (!image)
                state.SkipWithError("a file was not decoded");
            tarvo::Image::destroy(image);
        }
        state.ResumeTiming();
    }
    state.counters["threads"] = threads;
}

void BM_BackgroundLoad64_ours(benchmark::State& state) {
    const std::vector<std::string>& paths = files().paths;
    recording::ScopedRenderSystem scope;
    DecoderSampler sampler;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<tarvo::Texture*> textures;
        for (const std::string& path : paths) {
            tarvo::Texture* texture = scope.system.newTexture(false);
            texture->registerFile(path, tarvo::Texture::Immutable, tarvo::Texture::AsyncOnDemand);
            textures.push_back(texture);
        }
        state.ResumeTiming();
        sampler.active = true;
        for (tarvo::Texture* texture : textures)
            texture->loadAsync();
        scope.system.waitForAsyncTextures(0);
        sampler.active = false;
        state.PauseTiming();
        for (tarvo::Texture* texture : textures) {
            if (!texture->isAsyncDataReady())
                state.SkipWithError("a texture was not decoded");
            delete texture;
        }
        state.ResumeTiming();
    }
    sampler.report(state);
    state.counters["limit"] = 1.5;
}

}  // namespace

BENCHMARK(BM_BackgroundLoad64_ref)->Name("BackgroundLoad64/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundLoad64_ours)->Name("BackgroundLoad64/ours")->Unit(benchmark::kMillisecond);
