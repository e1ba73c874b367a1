// 2,000 image boxes showing parts of one atlas, drawn through the object tree by the OpenGL render
// system, against the same 2,000 quads drawn by direct OpenGL one call each (and against one batched
// call, the limit).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "tarvoui/image.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/texture.h"
#include "uiglbench.h"

namespace {

using vtypes::Rectangle;

constexpr int kBoxes = 2000;
constexpr int kSide = 256;        // the drawn square, in pixels and units
constexpr int kAtlas = 256;       // the atlas: 32 x 32 cells of 8 x 8 pixels
constexpr int kCell = 8;

Rectangle boxRect(int i) { return Rectangle(float((i * 7) % (kSide - 8)), float((i * 13) % (kSide - 8)), 8, 8); }
Rectangle cellRect(int i) { return Rectangle(float(i % 32 * kCell), float(i / 32 % 32 * kCell), kCell, kCell); }
Rectangle cellUv(int i) {
    const Rectangle c = cellRect(i);
    return Rectangle(c.x / kAtlas, c.y / kAtlas, c.w / kAtlas, c.h / kAtlas);
}

// The atlas, its images and the tree of boxes, made once on the benchmark device.
struct Scene {
    std::unique_ptr<tarvoui::Texture> atlas;
    std::vector<std::unique_ptr<tarvoui::Image>> images;
    std::unique_ptr<tarvoui::Object> root;
    std::vector<std::unique_ptr<tarvoui::ImageBox>> boxes;

    Scene() {
        std::vector<uint8_t> pixels(size_t(kAtlas) * kAtlas * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 37 / 5);
        tarvo::Texture* platform = glbench::device().system->newTexture(false);
        platform->createFromData(kAtlas, kAtlas, pixels.data(), tarvo::Image::RGBA, tarvo::Texture::Managed);
        atlas = std::make_unique<tarvoui::Texture>("atlas.png", platform, false);
        root = std::make_unique<tarvoui::Object>("root", Rectangle(0, 0, kSide, kSide));
        for (int i = 0; i < kBoxes; ++i) {
            images.push_back(std::make_unique<tarvoui::Image>(atlas.get(), "cell", cellRect(i)));
            boxes.push_back(std::make_unique<tarvoui::ImageBox>("box", boxRect(i)));
            boxes.back()->setImage(images.back().get());
            root->attachChild(boxes.back().get());
        }
    }
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_ImageBoxes_Ours(benchmark::State& state, double limit) {
    if (!uiglbench::start(state, kSide, kSide, scene))
        return;
    Scene& s = scene();
    uiglbench::renderSystemFrames(state, limit, [&s] { s.root->draw(); });
}

void BM_ImageBoxes_Ref(benchmark::State& state, bool batched) {
    if (!uiglbench::start(state, kSide, kSide, scene))
        return;
    uiglbench::directFrames(state, scene().atlas->getTexture(), kBoxes, boxRect, cellUv, kSide, kSide, batched);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ImageBoxes_Ours, one_call_each, 1.5)
    ->Name("GL/ImageBoxes2000OneCallEach/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageBoxes_Ref, one_call_each, false)
    ->Name("GL/ImageBoxes2000OneCallEach/ref")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageBoxes_Ours, batched, 0.0)
    ->Name("GL/ImageBoxes2000AgainstOneCall/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageBoxes_Ref, batched, true)
    ->Name("GL/ImageBoxes2000AgainstOneCall/ref")->Unit(benchmark::kMillisecond);
