// 10,000 frames of the upsell screen's three sliders (a carousel and a slideshow over four images, a
// text slider over three texts) against a hand-written loop that sets the same positions, scales,
// alphas, z-orders, images and texts on the same objects from values worked out once. Both sides run
// the framework's own update of the boxes and labels (the carousel's rotators). The ratio shows what
// the sliders spend per frame beyond setting their values: lookups or collecting again would show.
#include <benchmark/benchmark.h>

#include "kudrel/imagesliders.h"
#include "kudrel/textslider.h"
#include "recordingrendersystem.h"
#include "tarvoui/dataset.h"
#include "tarvoui/image.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/label.h"
#include "tarvoui/tarvoui.h"
#include "tarvoui/testing/headlesswindow.h"
#include "yktypes/testing/silencedstdout.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kFrames = 10000;
constexpr float kFrameTime = 1.0f / 60.0f;

// A dataset whose images and texts are made in code.
class SliderDataset : public tarvoui::Dataset {
public:
    SliderDataset() : Dataset("", "bench") {}
    void addText(const ystr& key, const ystr& text) { texts[key] = text; }
};

// What one frame sets on one object.
struct BoxFrame {
    tarvoui::ImageBox* box;
    float x;
    int z;
    float scale;
    unsigned char alpha;
    tarvoui::Image* image;
};
struct LabelFrame {
    tarvoui::Label* label;
    float x;
    const ystr* text;
};
struct Frame {
    std::vector<BoxFrame> boxes;
    std::vector<LabelFrame> labels;
};

class Scene {
public:
    Scene()
    {
        tarvo::renderSystem = &renderSystem;
        tarvo::window = &window;
        tarvoui::init();
        dataset = new SliderDataset();
        dataset->load();
        for (int i = 0; i < 4; ++i) {
            auto* image = new tarvoui::Image(nullptr, "slide" + ystr(i), vtypes::Rectangle(i * 100.0f, 0, 100, 60));
            dataset->registerImage(image);
        }
        dataset->registerImage(new tarvoui::Image(nullptr, "on", vtypes::Rectangle(0, 0, 8, 8)));
        dataset->registerImage(new tarvoui::Image(nullptr, "off", vtypes::Rectangle(8, 0, 8, 8)));
        dataset->addText("tip_0", "Hundreds of scenes");
        dataset->addText("tip_1", "Play offline");
        dataset->addText("tip_2", "Free updates");

        carousel = new kudrel::UpsellImageSlider("carousel", vtypes::Rectangle(0, 0, 800, 300));
        carousel->setProperty("image_name_prefix", "slide");
        slideshow = new kudrel::UpsellImageSliderStatic("slideshow", vtypes::Rectangle(0, 400, 100, 60));
        slideshow->setProperty("image_name_prefix", "slide");
        slideshow->setProperty("image_indicator_active", "on");
        slideshow->setProperty("image_indicator_inactive", "off");
        slideshow->setProperty("display_time", "1");
        slideshow->setProperty("move_time", "1");
        text = new kudrel::UpsellTextSlider("tips", vtypes::Rectangle(0, 500, 400, 60));
        text->setProperty("text_key_prefix", "tip_");
        for (tarvoui::Object* slider : {static_cast<tarvoui::Object*>(carousel), static_cast<tarvoui::Object*>(slideshow),
                                        static_cast<tarvoui::Object*>(text)})
            dataset->registerObjects(slider);
        update(0.0f);
        update(0.0f);
    }
    ~Scene()
    {
        tarvoui::destroy();
        tarvo::window = nullptr;
        tarvo::renderSystem = nullptr;
    }

    void update(float dt)
    {
        carousel->update(dt);
        slideshow->update(dt);
        text->update(dt);
    }

    // Every box and label of the sliders with what they show now.
    Frame capture() const
    {
        Frame frame;
        for (const kudrel::UpsellImageSliderBase* slider :
             {static_cast<const kudrel::UpsellImageSliderBase*>(carousel), static_cast<const kudrel::UpsellImageSliderBase*>(slideshow)})
            for (tarvoui::ImageBox* box : slider->imageBoxes)
                frame.boxes.push_back(
                    {box, box->getX(), box->getZOrder(), box->getScale().x, box->getColor().a, box->getImage()});
        for (tarvoui::ImageBox* box : slideshow->indicatorBoxes)
            frame.boxes.push_back({box, box->getX(), box->getZOrder(), box->getScale().x, box->getColor().a, box->getImage()});
        for (tarvoui::Label* label : text->labels)
            frame.labels.push_back({label, label->getX(), nullptr});
        return frame;
    }

    void rewind()
    {
        carousel->position = 0.0f;
        slideshow->position = 0.0f;
        text->totalTime = 0.0f;
    }

    recording::RecordingRenderSystem renderSystem;
    tarvoui::testing::HeadlessWindow window;
    SliderDataset* dataset = nullptr;
    kudrel::UpsellImageSlider* carousel = nullptr;
    kudrel::UpsellImageSliderStatic* slideshow = nullptr;
    kudrel::UpsellTextSlider* text = nullptr;
};

void UpsellSliders_ours(benchmark::State& state)
{
    yktypes::testing::SilencedStdout quiet;
    Scene scene;
    for (auto _ : state) {
        scene.rewind();
        for (int frame = 0; frame < kFrames; ++frame)
            scene.update(kFrameTime);
        benchmark::DoNotOptimize(scene.carousel->imageBoxes[0]->getX());
    }
    state.counters["limit"] = 2.0;
}
BENCHMARK(UpsellSliders_ours)->Name("UpsellSliders/ours")->Unit(benchmark::kMillisecond);

void UpsellSliders_ref(benchmark::State& state)
{
    // The values of every frame, recorded once from the sliders themselves, then set by hand.
    yktypes::testing::SilencedStdout quiet;
    Scene scene;
    std::vector<Frame> frames;
    frames.reserve(kFrames);
    std::vector<ystr> labelTexts;
    scene.rewind();
    for (int frame = 0; frame < kFrames; ++frame) {
        scene.update(kFrameTime);
        frames.push_back(scene.capture());
        for (tarvoui::Label* label : scene.text->labels)
            labelTexts.push_back(label->getText());
    }
    std::size_t t = 0;
    for (Frame& frame : frames)
        for (LabelFrame& label : frame.labels)
            label.text = &labelTexts[t++];

    for (auto _ : state) {
        for (const Frame& frame : frames) {
            for (const BoxFrame& b : frame.boxes) {
                b.box->update(kFrameTime);
                b.box->setX(b.x);
                b.box->setZOrder(b.z);
                b.box->setScale(b.scale, b.scale);
                b.box->setAlpha(b.alpha);
                b.box->setImage(b.image);
            }
            for (const LabelFrame& l : frame.labels) {
                l.label->update(kFrameTime);
                l.label->setX(l.x);
                l.label->setText(*l.text);
            }
        }
        benchmark::DoNotOptimize(scene.carousel->imageBoxes[0]->getX());
    }
}
BENCHMARK(UpsellSliders_ref)->Name("UpsellSliders/ref")->Unit(benchmark::kMillisecond);

} // namespace
