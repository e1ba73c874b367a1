// Arbitrary particle files: loading, copying, a few steps and a draw must end cleanly, with the file's
// own errors as exceptions and never a crash or a hang. The files run as the game would run them, with
// their own limits and pre-updates: the library's budgets must keep every input quick and small.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "recordingrendersystem.h"
#include "tarvo/tarvo.h"
#include "tarvoparticle/space.h"
#include "tarvoparticle/tarvoparticle.h"
#include "yktypes/exceptions.h"
#include "yktypes/testing/tempdir.h"

namespace {

recording::RecordingRenderSystem* renderSystem = nullptr;
yktypes::testing::TempDir* folder = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Warnings are expected by the thousand; the log writes them to standard output.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    folder = new yktypes::testing::TempDir;
    if (chdir(folder->path.c_str()) != 0)
        return 0;
    // A texture that exists (but does not decode), so texture references can resolve.
    std::ofstream("spark.png") << "not a picture";
    tarvo::textureExtensions = yarray<ystr>{".png"};
    renderSystem = new recording::RecordingRenderSystem;
    tarvo::renderSystem = renderSystem;
    renderSystem->create(tarvo::RenderSystem::Options{});
    tarvoparticle::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream("input.xml", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                          static_cast<std::streamsize>(size));
    try {
        std::unique_ptr<tarvoparticle::System> system(tarvoparticle::loadSystem("input.xml", ""));
        std::unique_ptr<tarvoparticle::System> copy(new tarvoparticle::System(*system));
        for (int step = 0; step < 4; ++step) {
            system->update(0.05f);
            for (tarvoparticle::Space* space : system->getSpaces())
                space->draw(step % 2 ? tarvo::Color(255, 255, 255, 255) : tarvo::Color(10, 20, 30, 40),
                            vtypes::Vector2(1, 2));
        }
        if (!system->getSpaces().empty())
            system->getSpaces().front()->reset();
        copy->update(0.1f);
        renderSystem->calls.clear();
    } catch (const yktypes::exception& e) {
        (void)e.message();
    }
    tarvoparticle::clearCache();
    return 0;
}
