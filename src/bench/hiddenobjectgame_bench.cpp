// The whole engine on a hidden-object scene, as a game runs it: a game folder started by the engine's
// start-up on SDL's offscreen driver and the OpenGL render system (llvmpipe with two rasteriser
// threads unless LP_NUM_THREADS says otherwise), then frames as the window's main loop runs them (the
// loader's step, the UI root's update and draw, the present, which waits for the frame before). The
// scene: a background of 1024 x 768, 2,000 hidden objects of 64 x 64 from five pictures, 200 of them
// moved by the scene's OnUpdate every frame, a label of 100 characters and 20 particle objects of 100
// particles, each with a picture of its own. Ours draws the small pictures from the shared texture
// pages, as the render system does by default; the reference draws the same pictures from textures of
// their own in the same engine, so the pair isolates the pages. The time is the wall clock (the
// rasteriser's threads are not this thread's CPU time); `calls` counts the draw calls of a frame and
// `rasterMs` the CPU milliseconds of llvmpipe's rasteriser threads a frame.
//
// Where the rasteriser's time goes (perf on the llvmpipe threads, Mesa 22.3, two threads): about three
// quarters of it in the fragment code llvmpipe compiles (shading every pixel: the texture read with its
// filter, the modulation and the blend), a quarter in llvmpipe's own code (triangle setup, binning into
// tiles, clearing and storing tiles), next to nothing in the kernel, alike on both sides. A frame covers
// about 9.5 million pixels, ten times the window (the background, 2,000 pictures of 64 x 64 and the
// particles), each read and blended: the rasteriser is bound by that fill. The pages cost it some 7%
// more (79 against 74 ms a frame in one run) and spare the main thread 1,607 of the 1,611 draw calls
// (about 4 against 13-24 ms of its CPU a frame), so the frame is shorter with them.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <imagefixtures.h>

#include "rendersystems/opengl/glrendersystem.h"
#include <tarvo/tarvo.h>
#include <tarvo/textureloader.h>
#include <tarvo/window.h>
#include <vorn/core/Config.h>
#include <vorn/core/Engine.h>
#include <vorn/engine/Engine.h>
#include <vorn/engine/EngineState.h>
#include <vorn/ui/UI.h>
#include <yktypes/path.h>
#include <yktypes/testing/silencedstdout.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kPictures = 5, kPictureSide = 64;
constexpr int kBoxes = 2000, kMoving = 200;
constexpr int kSystems = 20, kParticles = 100, kParticleSide = 16;
constexpr float kFrame = 1.0f / 60.0f;

using imagefixtures::Bytes;

void writeFile(const std::string& path, const std::string& text)
{
    yktypes::Dir::create(yktypes::Dir::baseDir(path));
    std::ofstream(path, std::ios::binary) << text;
}

void writePng(const std::string& path, int width, int height, const Bytes& rgba)
{
    const Bytes png = imagefixtures::encodePng8(width, height, 4, rgba);
    writeFile(path, std::string(png.begin(), png.end()));
}

Bytes backgroundPixels()
{
    Bytes made(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &made[(size_t(y) * kWidth + x) * 4];
            p[0] = uint8_t(x / 4), p[1] = uint8_t(y / 3), p[2] = uint8_t((x + y) / 8), p[3] = 255;
        }
    return made;
}

// A round picture with a soft edge and transparent corners.
Bytes picturePixels(int i)
{
    Bytes made(size_t(kPictureSide) * kPictureSide * 4);
    for (int y = 0; y < kPictureSide; ++y)
        for (int x = 0; x < kPictureSide; ++x) {
            uint8_t* p = &made[(size_t(y) * kPictureSide + x) * 4];
            const int dx = x - 32, dy = y - 32;
            p[0] = uint8_t(40 * i + x), p[1] = uint8_t(255 - 30 * i - y), p[2] = uint8_t(x * y);
            p[3] = dx * dx + dy * dy < 30 * 30 ? 255 : (dx * dx + dy * dy < 32 * 32 ? 128 : 0);
        }
    return made;
}

Bytes particlePixels(int i)
{
    Bytes made(size_t(kParticleSide) * kParticleSide * 4);
    for (int p = 0; p < kParticleSide * kParticleSide; ++p) {
        const int dx = p % kParticleSide - 8, dy = p / kParticleSide - 8;
        made[size_t(p) * 4 + 0] = 255;
        made[size_t(p) * 4 + 1] = uint8_t(200 - i * 5);
        made[size_t(p) * 4 + 2] = uint8_t(i * 10);
        made[size_t(p) * 4 + 3] = uint8_t(std::max(0, 255 - (dx * dx + dy * dy) * 4));
    }
    return made;
}

// The scene's script: the hidden objects at fixed random places, the label and the particle objects;
// OnUpdate moves the first 200 objects along small circles.
std::string sceneScript()
{
    std::string text = "-- The hidden-object hall.\n"
                       "local seed = 12345\n"
                       "local function nextNumber()\n"
                       "  seed = (seed * 1664525 + 1013904223) % 4294967296\n"
                       "  return math.floor(seed / 256)\n"
                       "end\n"
                       "local moving = {}\n";
    text += "for i = 0, " + std::to_string(kBoxes - 1) + " do\n"
            "  local x = nextNumber() % " + std::to_string(kWidth - kPictureSide) + "\n"
            "  local y = nextNumber() % " + std::to_string(kHeight - kPictureSide) + "\n"
            "  local picture = nextNumber() % " + std::to_string(kPictures) + "\n"
            "  local box = object.create('HiddenObject', 'hidden' .. i, nil,\n"
            "    {x = x, y = y, w = 64, h = 64, image = 'p' .. picture})\n"
            "  if i < " + std::to_string(kMoving) + " then moving[#moving + 1] = {box, x, y} end\n"
            "end\n";
    text += "object.create('Label', 'label', nil, {x = 20, y = 700, w = 1000, h = 40, font = 'sans',\n"
            "  text = string.rep('Find the key, the rope and the hook! ', 3):sub(1, 100),\n"
            "  text_color = '0xFFFFE6', hit_test = 'disabled'})\n";
    text += "for s = 0, " + std::to_string(kSystems - 1) + " do\n"
            "  object.create('Particle', 'sparks' .. s, nil, {x = 80 + (s % 5) * 200, y = 80 + math.floor(s / 5) * 150,\n"
            "    w = 40, h = 40, filename = 'sparks' .. s .. '.xml'})\n"
            "end\n";
    text += "local frame = 0\n"
            "function OnUpdate(dt)\n"
            "  frame = frame + 1\n"
            "  for i, entry in ipairs(moving) do\n"
            "    object.setProperty(entry[1], 'x', entry[2] + math.floor(20 * math.cos(0.05 * (frame + i))))\n"
            "    object.setProperty(entry[1], 'y', entry[3] + math.floor(20 * math.sin(0.05 * (frame + i))))\n"
            "  end\n"
            "end\n";
    return text;
}

std::string particleFile(int s)
{
    return "<sparks" + std::to_string(s) + ">\n"
           "  <Texture filename=\"../textures/spark" + std::to_string(s) + ".png\" name=\"spark\"/>\n"
           "  <Space name=\"air\">\n"
           "    <Emitter name=\"spray\" type=\"Cylinder\" dimensions=\"60,10,60\" emission_rate=\"100\" limit=\"" +
           std::to_string(kParticles) + "\" life=\"2;3\" direction=\"-10,-20,0;10,-30,0\" angle=\"0;360\">"
           "<Texture reference=\"spark\"/></Emitter>\n"
           "  </Space>\n"
           "</sparks" + std::to_string(s) + ">\n";
}

// The game folder, with the per-user folder beside it.
struct HallGame {
    yktypes::testing::TempDir dir;

    HallGame()
    {
        const std::string game = dir / "game";
        writeFile(game + "/cfg/vorn.cfg", "title: Hidden Hall\ndisplay_title: Hidden Hall\nwidth: " +
                                              std::to_string(kWidth) + "\nheight: " + std::to_string(kHeight) +
                                              "\naudio_mute: 1\ntarget: pc\nscene: hall.room\n\n[tarvo]\nvsync: 0\n\n"
                                              "[cfg]\nfullscreen: 0\n[]\n");
        writeFile(game + "/data/ui/ui.dts", "<Dataset/>\n");
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        writeFile(game + "/data/ui/fonts/DejaVuSans.ttf",
                  std::string(std::istreambuf_iterator<char>(font), std::istreambuf_iterator<char>()));
        writeFile(game + "/data/lib/hall.lua", "function ui.setup()\n  font.create('DejaVuSans.ttf', 'sans', 20, 1)\nend\n");
        const std::string chapter = game + "/data/chapters/hall";
        std::string datadef = "<Dataset>\n  <Texture filename=\"textures/room.png\" prefix_images=\"0\"><Image name=\"room\" "
                              "rect=\"0,0," + std::to_string(kWidth) + "," + std::to_string(kHeight) + "\"/></Texture>\n";
        writePng(chapter + "/textures/room.png", kWidth, kHeight, backgroundPixels());
        for (int i = 0; i < kPictures; ++i) {
            const std::string name = "p" + std::to_string(i);
            writePng(chapter + "/textures/" + name + ".png", kPictureSide, kPictureSide, picturePixels(i));
            datadef += "  <Texture filename=\"textures/" + name + ".png\" prefix_images=\"0\"><Image name=\"" + name +
                       "\" rect=\"0,0,64,64\"/></Texture>\n";
        }
        writeFile(chapter + "/hall.datadef", datadef + "</Dataset>\n");
        for (int s = 0; s < kSystems; ++s) {
            writePng(chapter + "/textures/spark" + std::to_string(s) + ".png", kParticleSide, kParticleSide,
                     particlePixels(s));
            writeFile(chapter + "/particles/sparks" + std::to_string(s) + ".xml", particleFile(s));
        }
        writeFile(chapter + "/scenes/room.scene", sceneScript());
    }
};

// The CPU seconds llvmpipe's rasteriser threads ("llvmpipe-N") have used so far, from /proc.
double rasteriserSeconds()
{
    double seconds = 0.0;
    for (const ystr& task : yktypes::Dir::directories("/proc/self/task")) {
        const std::string folder = "/proc/self/task/" + std::string(yktypes::Dir::baseName(task));
        std::ifstream commFile(folder + "/comm");
        std::string comm;
        std::getline(commFile, comm);
        if (comm.compare(0, 9, "llvmpipe-") != 0)
            continue;
        std::ifstream statFile(folder + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // After the name in parentheses: state is field 3, utime and stime fields 14 and 15.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        long long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                user = std::stoll(field);
            else if (i == 15)
                system = std::stoll(field);
        }
        seconds += double(user + system) / double(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

// One frame as the window's main loop runs it, with a fixed frame time.
void frame()
{
    tarvo::AsyncTextureLoader::update();
    tarvo::window->updateDelegate->onUpdate(kFrame);
    tarvo::renderSystem->presentFrame();
}

void runHall(benchmark::State& state, bool pages)
{
    // Set before the first OpenGL context of the process; a value given outside wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    const HallGame game;
    setenv("XDG_DATA_HOME", (game.dir / "user").c_str(), 1);
    yktypes::testing::SilencedStdout quiet; // the log writes every line there
    const yktypes::testing::WorkingDir inGame(game.dir / "game");
    destroyEngineState();
    auto* system = new tarvo::OpenGL_RenderSystem();
    system->setTexturePages(pages);
    tarvo::renderSystem = system;
    if (!loadCfg(true)) {
        state.SkipWithError("the game's configuration did not load");
        tarvo::destroy();
        return;
    }
    systemInit();
    // The start scene loads a texture a frame; then the first frames upload what they draw.
    for (int i = 0; i < 2000 && ui()->isLoading(); ++i)
        frame();
    for (int i = 0; i < 30; ++i)
        frame();
    const long long calls = system->getDrawCallCount();
    const double rasteriser = rasteriserSeconds();
    for (auto _ : state)
        frame();
    state.counters["calls"] = double(system->getDrawCallCount() - calls) / double(state.iterations());
    // Milliseconds of the rasteriser threads' CPU a frame (at the kernel's tick resolution).
    state.counters["rasterMs"] = 1000.0 * (rasteriserSeconds() - rasteriser) / double(state.iterations());
    if (pages)
        state.counters["limit"] = 1.0;
    systemDestroy();
    destroyEngineState();
}

void HiddenObjectGame_ours(benchmark::State& state)
{
    runHall(state, true);
}

void HiddenObjectGame_ref(benchmark::State& state)
{
    runHall(state, false);
}

} // namespace

BENCHMARK(HiddenObjectGame_ours)->Name("HiddenObjectGame/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(HiddenObjectGame_ref)->Name("HiddenObjectGame/ref")->Unit(benchmark::kMillisecond);
