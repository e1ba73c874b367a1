#pragma once
// What the framework's OpenGL benchmarks share: the bench device set up for a picture in the top-left
// corner of its window, frames drawn through the render system, and the same quads drawn by direct
// OpenGL. Every frame ends alike on both sides: what is queued is sent, then glFinish.

#include <benchmark/benchmark.h>

#include "glbench.h"
#include "yktypes/testing/silencedstdout.h"

namespace uiglbench {

// Opens the device (800 x 600) or enters it, shows width x height units in as many pixels and runs
// prepare (the benchmark's scene, made on first use), with the log's lines kept out of the report.
// False, with the benchmark skipped, when there is no OpenGL context.
template <typename Prepare>
bool start(benchmark::State& state, float width, float height, Prepare prepare) {
    yktypes::testing::SilencedStdout quiet;
    glbench::Device& device = glbench::device();
    if (!device.use(800, 600)) {
        state.SkipWithError("no OpenGL context");
        return false;
    }
    device.system->setViewport(vtypes::Rectangle(0, 0, width, height));
    device.system->setOrthoProjection(vtypes::Rectangle(0, 0, width, height));
    device.system->setTextureBlendMode(tarvo::BlendMode::Default);
    prepare();
    return true;
}

// Frames of `frame` (what it draws goes through the render system), with the draw calls per frame and
// the highest accepted ratio (when above 0) as counters. Leaves the device.
template <typename Frame>
void renderSystemFrames(benchmark::State& state, double limit, Frame frame) {
    glbench::Device& device = glbench::device();
    const long long calls = device.system->getDrawCallCount();
    for (auto _ : state) {
        frame();
        device.system->flush();
        tarvo::gl::Finish();
    }
    state.counters["calls"] = double(device.system->getDrawCallCount() - calls) / double(state.iterations());
    if (limit > 0)
        state.counters["limit"] = limit;
    device.leave();
}

// Frames of the same quads by direct OpenGL with texture bound (see glbench::RawQuads::frame). Leaves
// the device.
template <typename RectOf, typename UvOf>
void directFrames(benchmark::State& state, tarvo::Texture* texture, int count, RectOf rect, UvOf uv, float width,
                  float height, bool batched) {
    glbench::Device& device = glbench::device();
    device.system->bindTexture(texture);
    device.system->flush();
    {
        glbench::RawQuads raw;
        for (auto _ : state)
            raw.frame(count, rect, uv, width, height, batched);
    }
    device.leave();
}

}  // namespace uiglbench
