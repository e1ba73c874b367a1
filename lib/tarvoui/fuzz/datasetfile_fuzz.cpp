// Loads arbitrary bytes as a dataset file in a folder holding the test fixtures (textures, include
// files, texts): every outcome must be a loaded dataset or a clean exception with nothing left behind.

#include "recordingrendersystem.h"
#include "tarvoui/dataset.h"
#include "tarvoui/tarvoui.h"
#include "tarvoui/testing/headlesswindow.h"

#include <tarvo/tarvo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kInput = "fuzz.dts";

void prepare() {
    // The log would flood standard output; libFuzzer reports on standard error.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    std::string folder = (std::filesystem::temp_directory_path() / "vorn-dsfuzz-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        std::abort();
    std::filesystem::copy(VORN_TEST_DATA "/dataset", folder, std::filesystem::copy_options::recursive);
    std::filesystem::current_path(folder);
    tarvo::renderSystem = new recording::RecordingRenderSystem();
    tarvo::window = new tarvoui::testing::HeadlessWindow();
    tarvo::textureExtensions << ".jpt" << ".png" << ".jpg";
    tarvoui::init();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(kInput, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto* dataset = new tarvoui::Dataset(kInput, "fuzz");
    try {
        dataset->load();
        dataset->update(0.1f);
        tarvoui::processEvents();
        dataset->unload();
    } catch (const yktypes::exception&) {
        if (dataset->isLoaded() || !dataset->getObjects().empty() || !dataset->getAnimators().empty() ||
            !dataset->getImages().empty() || !dataset->getTextures().empty())
            std::abort();  // a failed load leaves nothing behind
    }
    delete dataset;
    return 0;
}
