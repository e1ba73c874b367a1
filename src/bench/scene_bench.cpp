// Scene switching and the idle frame of a scene of 200 image boxes over 50 small textures.
// SceneSwitch: an immediate switch from a scene of one chapter into that scene of another, frames
// until the switch is finished, against loading the chapter, activating the scene and loading the
// same textures directly. IdleSceneFrame: the UI root's update and draw of that scene with the
// hooks ui.update and OnUpdate defined, against the framework's update and the root's draw of the
// same tree.

#include <fstream>
#include <memory>

#include <benchmark/benchmark.h>
#include "headlessengine.h"
#include <imagefixtures.h>
#include <recordingrendersystem.h>
#include <tarvo/systeminfo.h>
#include <tarvo/tarvo.h>
#include <tarvo/textureloader.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/testing/headlesswindow.h>
#include <tarvoui/texture.h>
#include <tarvoui/container.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Engine.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Transitions.h>
#include <vorn/core/Vars.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/ui/UI.h>
#include <yktypes/path.h>
#include <yktypes/testing/silencedstdout.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {
namespace scenebench {

constexpr int kBoxes = 200;
constexpr int kTextures = 50;
constexpr float kFrame = 1.0f / 60.0f;

// The benchmark's scenes: the scene "room" fills its root with the image boxes before its script
// runs; neither has a background of its name.
class BenchScene : public Scene {
public:
    using Scene::Scene;
    static Scene* create(Chapter* chapter, const ystr& name, const ystr& fileName)
    {
        return new BenchScene(chapter, name, fileName);
    }
    ystr getScript() override
    {
        if (name == "room" && rootObject && rootObject->getChildren().empty())
            for (int i = 0; i < kBoxes; ++i) {
                auto* box = new tarvoui::ImageBox(ystr::format("box%d", i),
                                                  vtypes::Rectangle(float(i % 20) * 10, float(i / 20) * 10, 8, 8));
                rootObject->attachAndRegisterChild(box);
                box->setImageByName(ystr::format("t%d", i % kTextures));
            }
        return Scene::getScript();
    }
    void onActivate() override
    {
        skipDefaultBackground = true;
        Scene::onActivate();
    }
};

using benchengine::writeFile;

// The game folder and a headless engine on it: Lua, the framework, the state variables, the
// immediate transition and the UI root. The log writes on standard output, where the report goes:
// it is silenced while the game lives.
class BenchGame {
public:
    BenchGame()
    {
        std::string datadef = "<Dataset>\n";
        const imagefixtures::Bytes png = imagefixtures::encodePng8(8, 8, 4, imagefixtures::gradient(8, 8, 4));
        for (int i = 0; i < kTextures; ++i) {
            const std::string name = "t" + std::to_string(i);
            writeFile(dir / ("data/chapters/benchB/" + name + ".png"), std::string(png.begin(), png.end()));
            datadef += "<Texture filename=\"" + name + ".png\" prefix_images=\"0\"><Image name=\"" + name +
                       "\" rect=\"0,0,8,8\"/></Texture>\n";
        }
        writeFile(dir / "data/chapters/benchB/benchB.datadef", datadef + "</Dataset>\n");
        writeFile(dir / "data/chapters/benchB/scenes/room.bench.scene", "function OnUpdate(dt) end\n");
        writeFile(dir / "data/chapters/benchA/benchA.datadef", "<Dataset/>\n");
        writeFile(dir / "data/ui/ui.dts", "<Dataset/>\n");
        writeFile(dir / "data/chapters/benchA/scenes/start.bench.scene", "-- The scene the switch leaves.\n");
        folder.reset(new yktypes::testing::WorkingDir(dir.path));

        renderSystem = benchengine::start();
        tarvoui::setManagedTexturesByDefault(true);
        tarvoui::setTextureLoadModeByDefault(tarvo::Texture::OnDemand);
        transitions()[""] = new Transitions::Immediate();
        sceneFactories()["bench.scene"] = &BenchScene::create;
        new UI();
        ui()->init();
    }
    ~BenchGame()
    {
        if (activeScene())
            activeScene()->deactivate(false);
        activeScene() = nullptr;
        previousScene() = nullptr;
        for (auto& entry : transitions())
            delete entry.second;
        transitions().clear();
        sceneFactories().erase("bench.scene");
        benchengine::stop();
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    // The switch and frames until it is finished.
    void switchTo(const ystr& name)
    {
        switchScene(name, "", 0.0f, "");
        // The frames of the main loop: the loader's upload step, then the UI.
        while (ui()->isLoading()) {
            tarvo::AsyncTextureLoader::update();
            ui()->update(kFrame);
        }
    }

    yktypes::testing::SilencedStdout quiet;
    yktypes::testing::TempDir dir;
    std::unique_ptr<yktypes::testing::WorkingDir> folder;
    recording::RecordingRenderSystem* renderSystem = nullptr;
};

void SceneSwitch_ours(benchmark::State& state)
{
    BenchGame game;
    game.switchTo("benchA.start");
    for (auto _ : state) {
        game.switchTo("benchB.room");
        state.PauseTiming();
        game.switchTo("benchA.start");
        state.ResumeTiming();
    }
    state.counters["limit"] = 1.5;
}

void SceneSwitch_ref(benchmark::State& state)
{
    BenchGame game;
    for (auto _ : state) {
        Chapter* chapter = getChapter("benchB");
        chapter->load();
        Scene* scene = chapter->getScene("room");
        LuaInterface::execute(luaState(), "_G.chapter = _G.benchB", "", "");
        activeScene() = scene;
        scene->activate(false);
        for (const auto& entry : chapter->getTextures())
            entry.second->load();
        state.PauseTiming();
        scene->deactivate(false);
        activeScene() = nullptr;
        chapter->unload();
        state.ResumeTiming();
    }
}

void IdleSceneFrame_ours(benchmark::State& state)
{
    BenchGame game;
    game.switchTo("benchB.room");
    LuaInterface::execute(luaState(), "function ui.update(dt) end", "", "");
    for (auto _ : state) {
        ui()->update(kFrame);
        ui()->draw();
        game.renderSystem->calls.clear();
    }
    state.counters["limit"] = 2;
}

void IdleSceneFrame_ref(benchmark::State& state)
{
    BenchGame game;
    game.switchTo("benchB.room");
    for (auto _ : state) {
        tarvoui::update(kFrame);
        ui()->getRootObject()->draw();
        game.renderSystem->calls.clear();
    }
}

BENCHMARK(SceneSwitch_ours)->Name("SceneSwitch/200/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneSwitch_ref)->Name("SceneSwitch/200/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(IdleSceneFrame_ours)->Name("IdleSceneFrame/200/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(IdleSceneFrame_ref)->Name("IdleSceneFrame/200/ref")->Unit(benchmark::kMicrosecond);

} // namespace scenebench
} // namespace
