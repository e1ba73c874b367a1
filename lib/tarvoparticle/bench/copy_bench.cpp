// A copy of a loaded system (what every particle object receives) against the first parse of its
// file, for a file of 20 emitters with textures and affectors.
#include <benchmark/benchmark.h>

#include <memory>

#include "recordingrendersystem.h"
#include "yktypes/testing/silencedstdout.h"
#include "tarvo/tarvo.h"
#include "tarvoparticle/tarvoparticle.h"
#include "yktypes/testing/tempdir.h"

namespace {

ystr twentyEmitters() {
    ystr text = "<fire>\n  <Texture filename='spark.png' name='spark'/>\n"
                "  <Affector type='ColorChanger' name='fade' start_color='FFCC00FF' end_color='FF000000'/>\n"
                "  <Affector type='Scaler' name='grow' timings='0:0.5 0.3:1 1:2'/>\n"
                "  <Affector type='LinearForce' name='rise' direction='0,-40,0'/>\n";
    for (int s = 0; s < 4; ++s) {
        text += ystr::format("  <Space name='space%d' position='%d,0,0' fixed_time_step='0.02'>\n", s, s * 100);
        text += "    <Affector reference='fade'/><Affector reference='grow'/><Affector reference='rise'/>\n";
        text += "    <Affector type='Attractor' position='0,-50,0' radius='80' force='30'/>\n";
        for (int e = 0; e < 5; ++e)
            text += ystr::format(
                "    <Emitter name='e%d_%d' type='Cylinder' dimensions='40,10,40' emission_rate='60' limit='100'"
                " life='0.5;1.5' direction='-10,-60,0;10,-90,0' size='0.5,0.5;1,1' angle='0;360'"
                " blend_mode='add'><Texture reference='spark'/></Emitter>\n",
                s, e);
        text += "  </Space>\n";
    }
    return text + "</fire>\n";
}

struct Files {
    yktypes::testing::TempDir folder;
    yktypes::testing::WorkingDir inFolder{folder.path};  // resource names are relative to it
    recording::RecordingRenderSystem system;
    Files() {
        folder.write("fire.xml", twentyEmitters());
        folder.write("spark.png", std::string("not decoded: the texture only has to exist"));
        tarvo::textureExtensions = yarray<ystr>{".png"};
        tarvo::renderSystem = &system;
        system.create(tarvo::RenderSystem::Options{});
        tarvoparticle::init();
    }
    ~Files() {
        tarvoparticle::destroy();
        system.destroy();
        tarvo::renderSystem = nullptr;
    }
    ystr path() const { return "fire.xml"; }
};

void BM_SystemCopy_ours(benchmark::State& state) {
    yktypes::testing::SilencedStdout quiet;  // the log writes every line to standard output
    Files files;
    std::unique_ptr<tarvoparticle::System> first(tarvoparticle::loadSystem(files.path(), ""));
    for (auto _ : state) {
        std::unique_ptr<tarvoparticle::System> copy(tarvoparticle::loadSystem(files.path(), ""));
        benchmark::DoNotOptimize(copy.get());
    }
    state.counters["limit"] = 0.1;  // a copy at least ten times faster than parsing
}

void BM_SystemCopy_ref(benchmark::State& state) {
    yktypes::testing::SilencedStdout quiet;  // the log writes every line to standard output
    Files files;
    for (auto _ : state) {
        tarvoparticle::clearCache();
        std::unique_ptr<tarvoparticle::System> parsed(tarvoparticle::loadSystem(files.path(), ""));
        benchmark::DoNotOptimize(parsed.get());
    }
}

}  // namespace

BENCHMARK(BM_SystemCopy_ours)->Name("SystemCopy20Emitters/ours");
BENCHMARK(BM_SystemCopy_ref)->Name("SystemCopy20Emitters/ref");
