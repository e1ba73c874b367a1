// One frame of a dataset of 10,000 image boxes showing one 8 x 8 texture at scattered positions (the
// dataset's update, then the drawing of its tree by the OpenGL render system), against the same
// 10,000 quads drawn by direct OpenGL one call each, and against one batched call (the limit). Both
// sides end the frame alike: what is queued is sent, then glFinish.
#include <benchmark/benchmark.h>

#include <string>

#include "tarvoui/dataset.h"
#include "tarvoui/object.h"
#include "tarvoui/tarvoui.h"
#include "tarvoui/texture.h"
#include "texturetesting.h"
#include "uiglbench.h"
#include "yktypes/testing/tempdir.h"

namespace {

using vtypes::Rectangle;

constexpr int kBoxes = 10000;
constexpr int kWidth = 800, kHeight = 600;  // the window, the viewport and the projection
constexpr int kCell = 8;
constexpr float kFrameTime = 1.0f / 60.0f;

// Scattered over the window by a multiplicative hash of the index, in whole units.
Rectangle boxRect(int i) {
    const unsigned h = unsigned(i) * 2654435761u;
    return Rectangle(float(h % (kWidth - kCell)), float((h >> 12) % (kHeight - kCell)), kCell, kCell);
}

Rectangle wholeTexture(int) { return Rectangle(0, 0, 1, 1); }

// The dataset file: the texture with its one image, and a root holding the boxes.
std::string datasetText() {
    std::string xml = "<Dataset>\n"
                      "  <Texture filename=\"cell.png\" load_mode=\"immediate\" managed=\"0\">\n"
                      "    <Image name=\"cell\" rect=\"0,0,8,8\"/>\n"
                      "  </Texture>\n";
    xml += "  <Object type=\"ImageBox\" name=\"root\" rect=\"0,0," + std::to_string(kWidth) + "," +
           std::to_string(kHeight) + "\" image=\"null\">\n";
    for (int i = 0; i < kBoxes; ++i) {
        const Rectangle r = boxRect(i);
        xml += "    <Object type=\"ImageBox\" name=\"box" + std::to_string(i) + "\" rect=\"" +
               std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + ",8,8\" image=\"cell.png/cell\"/>\n";
    }
    xml += "  </Object>\n</Dataset>\n";
    return xml;
}

// The dataset, loaded once on the benchmark device from a temporary folder.
struct Scene {
    yktypes::testing::TempDir dir;
    tarvoui::Dataset* dataset = nullptr;

    Scene() {
        dir.write("cell.png", texturetesting::pngRgba(kCell, kCell));
        dir.write("frame.dts", datasetText());
        // Files are read from the working folder; the texture is read while the dataset loads and
        // stays in memory.
        yktypes::testing::WorkingDir cwd(dir.path);
        tarvo::textureExtensions = yarray<ystr>{".png"};
        tarvoui::init();
        dataset = new tarvoui::Dataset("frame.dts", "");
        dataset->load();
    }
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_DatasetFrame_Ours(benchmark::State& state, double limit) {
    if (!uiglbench::start(state, kWidth, kHeight, scene))
        return;
    tarvoui::Dataset* dataset = scene().dataset;
    uiglbench::renderSystemFrames(state, limit, [dataset] {
        dataset->update(kFrameTime);
        dataset->getRoot()->draw();
    });
}

void BM_DatasetFrame_Ref(benchmark::State& state, bool batched) {
    if (!uiglbench::start(state, kWidth, kHeight, scene))
        return;
    tarvo::Texture* texture = scene().dataset->getTexture("cell.png")->getTexture();
    uiglbench::directFrames(state, texture, kBoxes, boxRect, wholeTexture, kWidth, kHeight, batched);
}

}  // namespace

BENCHMARK_CAPTURE(BM_DatasetFrame_Ours, one_call_each, 1.2)
    ->Name("GL/DatasetFrame10000OneCallEach/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DatasetFrame_Ref, one_call_each, false)
    ->Name("GL/DatasetFrame10000OneCallEach/ref")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DatasetFrame_Ours, batched, 0.0)
    ->Name("GL/DatasetFrame10000AgainstOneCall/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DatasetFrame_Ref, batched, true)
    ->Name("GL/DatasetFrame10000AgainstOneCall/ref")->Unit(benchmark::kMillisecond);
