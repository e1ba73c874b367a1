// One 1280 x 720 BGRA video frame uploaded into its texture through tarvo's Texture::write, as a video
// object does for each displayed frame, against glTexSubImage2D of the same buffer into a texture of the
// same size and format. Each upload ends with glFinish, so the copy into the texture is measured too.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "glbench.h"
#include "yktypes/testing/silencedstdout.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A frame whose every byte differs from its neighbours, as a decoded picture's would.
const std::vector<uint8_t>& framePixels() {
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 131 / 7);
        return bytes;
    }();
    return pixels;
}

bool start(benchmark::State& state) {
    yktypes::testing::SilencedStdout quiet;
    glbench::Device& device = glbench::device();
    if (!device.use(320, 240)) {
        state.SkipWithError("no OpenGL context");
        return false;
    }
    framePixels();
    return true;
}

void BM_FrameUpload_Ours(benchmark::State& state) {
    if (!start(state))
        return;
    std::unique_ptr<tarvo::Texture> texture(glbench::device().system->newTexture(false));
    {
        yktypes::testing::SilencedStdout quiet;
        texture->createFilled(kWidth, kHeight, tarvo::Color(0, 0, 0, 0), tarvo::Image::BGRA, tarvo::Texture::Volatile);
    }
    const uint8_t* pixels = framePixels().data();
    for (auto _ : state) {
        if (!texture->write(0, 0, kWidth, kHeight, 0, 0, pixels, kWidth, kHeight, tarvo::Image::BGRA)) {
            state.SkipWithError("the texture refused the frame");
            break;
        }
        tarvo::gl::Finish();
    }
    state.counters["limit"] = 1.1;
    texture.reset();
    glbench::device().leave();
}

void BM_FrameUpload_Ref(benchmark::State& state) {
    if (!start(state))
        return;
    GLuint name = 0;
    tarvo::gl::GenTextures(1, &name);
    tarvo::gl::ActiveTexture(GL_TEXTURE1);
    tarvo::gl::BindTexture(GL_TEXTURE_2D, name);
    tarvo::gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    tarvo::gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const uint8_t* pixels = framePixels().data();
    for (auto _ : state) {
        tarvo::gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        tarvo::gl::Finish();
    }
    tarvo::gl::DeleteTextures(1, &name);
    tarvo::gl::ActiveTexture(GL_TEXTURE0);
    glbench::device().leave();
}

}  // namespace

BENCHMARK(BM_FrameUpload_Ours)->Name("VideoFrameUpload720pBgra/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameUpload_Ref)->Name("VideoFrameUpload720pBgra/ref")->Unit(benchmark::kMillisecond);
