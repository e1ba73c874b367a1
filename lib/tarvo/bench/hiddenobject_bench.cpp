// A hidden-object frame (see hiddenobjectscene.h) drawn through the render system against the same
// pixels drawn by direct OpenGL with one draw call per texture change. Each frame ends with glFinish,
// so the rasterising is measured too; `calls` counts the draw calls of a frame on each side.
#include <benchmark/benchmark.h>

#include "hiddenobjectscene.h"
#include "yktypes/testing/silencedstdout.h"

namespace {

glbench::Device& device = glbench::device();

hiddenobject::Scene& scene() {
    static hiddenobject::Scene made;
    if (!made.background) made.make();
    return made;
}

// Opens the device at the scene's size (put back by `finish`), false when there is no context.
bool start(benchmark::State& state) {
    yktypes::testing::SilencedStdout quiet;
    if (!device.use(hiddenobject::kWidth, hiddenobject::kHeight)) {
        state.SkipWithError("no OpenGL context");
        return false;
    }
    device.window->setResolution(hiddenobject::kWidth, hiddenobject::kHeight);
    const vtypes::Rectangle whole(0, 0, hiddenobject::kWidth, hiddenobject::kHeight);
    device.system->setViewport(whole);
    device.system->setOrthoProjection(whole);
    scene();
    return true;
}

void finish(int width, int height) {
    device.window->setResolution(width, height);
    device.leave();
}

void BM_HiddenObjectFrame_Ours(benchmark::State& state) {
    const int width = device.window ? device.window->getWidth() : 800;
    const int height = device.window ? device.window->getHeight() : 600;
    if (!start(state)) return;
    const long long calls = device.system->getDrawCallCount();
    int frame = 0;
    for (auto _ : state) {
        scene().drawOurs(frame++);
        device.system->flush();
        tarvo::gl::Finish();
    }
    state.counters["calls"] = double(device.system->getDrawCallCount() - calls) / double(state.iterations());
    state.counters["limit"] = 0.7;
    finish(width, height);
}

void BM_HiddenObjectFrame_Ref(benchmark::State& state) {
    const int width = device.window ? device.window->getWidth() : 800;
    const int height = device.window ? device.window->getHeight() : 600;
    if (!start(state)) return;
    device.system->flush();
    {
        hiddenobject::LeanFrame lean;
        int frame = 0;
        for (auto _ : state) {
            lean.draw(scene(), frame++);
            tarvo::gl::Finish();
        }
        state.counters["calls"] = double(lean.drawCalls) / double(state.iterations());
    }
    finish(width, height);
}

}  // namespace

BENCHMARK(BM_HiddenObjectFrame_Ours)->Name("GL/HiddenObjectFrame/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenObjectFrame_Ref)->Name("GL/HiddenObjectFrame/ref")->Unit(benchmark::kMillisecond);
