// 64 textures (PNG and JPEG alternating) through the background loader, against the same 64 files
// decoded by as many plain threads as the loader has decoders, each taking the next file: the best
// the loader could do on the cores the machine has free while the benchmark runs. The reference frees
// each picture once decoded, so its threads decode into the same few buffers; the loader must keep its
// pictures until they are uploaded, and decodes into the buffers earlier loads gave back. Both report
// the page faults of a load (faultsPerLoad): on some virtual machines a fault on fresh memory costs
// more than decoding a few kilobytes.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/resource.h>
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

// Minor page faults of the process so far.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Adds up the page faults of the timed parts and reports them per iteration.
class FaultCounter {
public:
    void start() { begin = pageFaults(); }
    void stop() { total += pageFaults() - begin; }
    void report(benchmark::State& state) const {
        state.counters["faultsPerLoad"] = state.iterations() > 0 ? double(total) / double(state.iterations()) : 0.0;
    }

private:
    long begin = 0;
    long total = 0;
};

int parallelism() { return std::min(std::max(1, tarvo::getSystemInfo().cpuCores), kTextures); }

void BM_BackgroundLoad64_ref(benchmark::State& state) {
    const std::vector<std::string>& paths = files().paths;
    const int threads = parallelism();
    FaultCounter faults;
    for (auto _ : state) {
        faults.start();
        std::atomic<int> next{0};
        std::atomic<int> decoded{0};
        std::vector<std::thread> decoders;
        for (int t = 0; t < threads; ++t) {
            decoders.emplace_back([&paths, &next, &decoded] {
                for (int i = next++; i < kTextures; i = next++) {
                    tarvo::Image* image = tarvo::Image::createFromFile(paths[size_t(i)]);
                    if (image && image->data)
                        ++decoded;
                    tarvo::Image::destroy(image);
                }
            });
        }
        for (std::thread& decoder : decoders)
            decoder.join();
        faults.stop();
        if (decoded != kTextures)
            state.SkipWithError("a file was not decoded");
    }
    faults.report(state);
    state.counters["threads"] = threads;
}

void BM_BackgroundLoad64_ours(benchmark::State& state) {
    const std::vector<std::string>& paths = files().paths;
    recording::ScopedRenderSystem scope;
    DecoderSampler sampler;
    FaultCounter faults;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<tarvo::Texture*> textures;
        for (const std::string& path : paths) {
            tarvo::Texture* texture = scope.system.newTexture(false);
            texture->registerFile(path, tarvo::Texture::Immutable, tarvo::Texture::AsyncOnDemand);
            textures.push_back(texture);
        }
        state.ResumeTiming();
        faults.start();
        sampler.active = true;
        for (tarvo::Texture* texture : textures)
            texture->loadAsync();
        scope.system.waitForAsyncTextures(0);
        sampler.active = false;
        faults.stop();
        state.PauseTiming();
        for (tarvo::Texture* texture : textures) {
            if (!texture->isAsyncDataReady())
                state.SkipWithError("a texture was not decoded");
            delete texture;
        }
        state.ResumeTiming();
    }
    sampler.report(state);
    faults.report(state);
    state.counters["limit"] = 1.5;
}

}  // namespace

BENCHMARK(BM_BackgroundLoad64_ref)->Name("BackgroundLoad64/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundLoad64_ours)->Name("BackgroundLoad64/ours")->Unit(benchmark::kMillisecond);
