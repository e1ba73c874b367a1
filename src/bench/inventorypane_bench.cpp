// The inventory pane's share of a frame. InventoryPaneFrame: one UI root update and draw of an
// interface of 2,000 objects holding a pane of 50 items with the pointer over its row (hover, dimming
// and rollover work every frame), against the same frame without the pane. The recording render
// system is emptied every frame, so drawing costs only what the engine hands it.

#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include "headlessengine.h"
#include <recordingrendersystem.h>
#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Config.h>
#include <vorn/core/Vars.h>
#include <vorn/objects/InventoryPane.h>
#include <vorn/ui/UI.h>
#include <yktypes/testing/silencedstdout.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kObjects = 2000;
constexpr int kItems = 50;

// An interface of kObjects image boxes (showing item images) and plain objects on a game folder whose UI dataset holds the
// item images; with the pane, a pane of kItems items and its rollover label at the bottom of the
// window, the pointer resting on its second slot.
class PaneGame {
public:
    explicit PaneGame(bool withPane)
    {
        std::string images;
        for (int i = 0; i < kItems; ++i)
            images += "<Image name=\"items/i" + std::to_string(i) + "\" rect=\"0,0,8,8\"/>";
        benchengine::writeFile(dir / "data/ui/ui.dts",
                               "<Dataset><Texture filename=\"items.png\" prefix_images=\"0\">" + images +
                                   "<Image name=\"InventoryPane/use_item_icon\" rect=\"4,0,4,4\"/></Texture>"
                                   "</Dataset>\n");
        benchengine::writeFile(dir / "data/ui/texts/texts.txt", "obj_i1\n{\nItem one\n}\n");
        std::ifstream png(VORN_FIXTURES "/game/data/chapters/items/items.png", std::ios::binary);
        std::ofstream(dir / "data/ui/items.png", std::ios::binary) << png.rdbuf();
        folder.reset(new yktypes::testing::WorkingDir(dir.path));
        // The pc idiom: the pointer rests where the window's cursor is.
        cfgMap()["target"] = "pc";
        renderSystem = benchengine::start();
        new UI();
        ui()->init();

        tarvoui::Container* root = ui()->getRootObject();
        for (int i = 0; i < kObjects; ++i) {
            const vtypes::Rectangle rect(float(i % 100) * 8, float(i / 100) * 20, 6, 6);
            const ystr name = ystr::format("o%d", i);
            if (i % 2) {
                root->attachAndRegisterChild(new tarvoui::Object(name, rect));
                continue;
            }
            auto* box = new tarvoui::ImageBox(name, rect);
            root->attachAndRegisterChild(box);
            box->setProperty("image", ystr::format("items/i%d", i % kItems));
        }
        if (withPane) {
            ystr items;
            for (int i = 0; i < kItems; ++i)
                items += ystr::format(i ? ",i%d" : "i%d", i);
            globalVariables().getVariable("items").set(items, true);
            // Registered before attaching: the pane makes its children in the dataset when attached.
            for (tarvoui::Object* object : {static_cast<tarvoui::Object*>(new tarvoui::Label("rollover", vtypes::Rectangle(0, 440, 300, 30))),
                                            InventoryPane::create("pane", vtypes::Rectangle(0, 500, 800, 100))}) {
                ui()->getDataset()->registerObjects(object);
                root->attachChild(object);
            }
            tarvoui::Object* pane = ui()->getDataset()->getObject("pane");
            pane->setProperty("rollover_label", "rollover");
        }
        tarvo::window->enqueueMouseEvent(tarvo::MouseEvent::Move, 150.0f, 550.0f, 0);
        tarvo::window->pumpEvents();
        frame();
    }
    ~PaneGame()
    {
        benchengine::stop();
        cfgMap().clear();
    }
    PaneGame(const PaneGame&) = delete;
    PaneGame& operator=(const PaneGame&) = delete;

    void frame()
    {
        ui()->update(kFrame);
        ui()->draw();
        renderSystem->calls.clear();
    }

    yktypes::testing::SilencedStdout quiet;
    yktypes::testing::TempDir dir;
    std::unique_ptr<yktypes::testing::WorkingDir> folder;
    recording::RecordingRenderSystem* renderSystem = nullptr;
};

void InventoryPaneFrame_ours(benchmark::State& state)
{
    PaneGame game(true);
    for (auto _ : state)
        game.frame();
    state.counters["limit"] = 1.3;
}

void InventoryPaneFrame_ref(benchmark::State& state)
{
    PaneGame game(false);
    for (auto _ : state)
        game.frame();
}

} // namespace

BENCHMARK(InventoryPaneFrame_ours)->Name("InventoryPaneFrame/50/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(InventoryPaneFrame_ref)->Name("InventoryPaneFrame/50/ref")->Unit(benchmark::kMicrosecond);
