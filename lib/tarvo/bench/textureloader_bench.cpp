// 64 textures (PNG and JPEG alternating) through the background loader, against the same 64 files
// decoded by as many plain threads as the loader has decoders, each taking the next file: the best
// the loader could do on the cores the machine has free while the benchmark runs.
#include <benchmark/benchmark.h>

#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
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

int parallelism() { return std::min(std::max(1, tarvo::getSystemInfo().cpuCores), kTextures); }

void BM_BackgroundLoad64_ref(benchmark::State& state) {
    const std::vector<std::string>& paths = files().paths;
    const int threads = parallelism();
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::vector<std::thread> decoders;
        for (int t = 0; t < threads; ++t) {
            decoders.emplace_back([&paths, &next] {
                for (int i = next++; i < kTextures; i = next++) {
                    tarvo::Image* image = tarvo::Image::createFromFile(paths[size_t(i)]);
                    benchmark::DoNotOptimize(image);
                    tarvo::Image::destroy(image);
                }
            });
        }
        for (std::thread& decoder : decoders)
            decoder.join();
    }
    state.counters["threads"] = threads;
}

void BM_BackgroundLoad64_ours(benchmark::State& state) {
    const std::vector<std::string>& paths = files().paths;
    recording::ScopedRenderSystem scope;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<tarvo::Texture*> textures;
        for (const std::string& path : paths) {
            tarvo::Texture* texture = scope.system.newTexture(false);
            texture->registerFile(path, tarvo::Texture::Immutable, tarvo::Texture::AsyncOnDemand);
            textures.push_back(texture);
        }
        state.ResumeTiming();
        for (tarvo::Texture* texture : textures)
            texture->loadAsync();
        scope.system.waitForAsyncTextures(0);
        state.PauseTiming();
        for (tarvo::Texture* texture : textures) {
            if (!texture->isAsyncDataReady())
                state.SkipWithError("a texture was not decoded");
            delete texture;
        }
        state.ResumeTiming();
    }
    state.counters["limit"] = 1.5;
}

}  // namespace

BENCHMARK(BM_BackgroundLoad64_ref)->Name("BackgroundLoad64/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundLoad64_ours)->Name("BackgroundLoad64/ours")->Unit(benchmark::kMillisecond);
