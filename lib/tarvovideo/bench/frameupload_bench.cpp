// Video frame uploads through the OpenGL render system against direct OpenGL.
//
// VideoFrameUpload is a game frame that shows a video: the frame shown is drawn from its texture and
// the frame presented, then the next decoded frame (1280 x 720, BGRA) is uploaded. Ours uploads it as
// a video object does, through tarvo's Texture::write into the texture of the pair that was not drawn
// from (the pair taking turns); the reference uploads it by glTexSubImage2D into the texture of its
// pair that was not drawn from. Both sides draw the frame they uploaded in the round after, as a video
// shows it: drawing from a freshly written texture costs the rasteriser more than drawing one that
// never changes. An upload into the texture the renderer still draws from would wait for that drawing.
//
// VideoFrameUpload720pBgra is the upload alone: Texture::write against glTexSubImage2D of the same
// buffer into a texture of the same size and format, each ending with glFinish, so the copy into the
// texture is measured too.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "glbench.h"
#include "rendersystems/opengl/gltexture.h"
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
    if (!device.use(kWidth, kHeight)) {
        state.SkipWithError("no OpenGL context");
        return false;
    }
    const vtypes::Rectangle whole(0, 0, kWidth, kHeight);
    device.system->setViewport(whole);
    device.system->setOrthoProjection(whole);
    framePixels();
    return true;
}

// A volatile BGRA texture of the frame's size, as a video object makes.
std::unique_ptr<tarvo::Texture> frameTexture() {
    yktypes::testing::SilencedStdout quiet;
    std::unique_ptr<tarvo::Texture> texture(glbench::device().system->newTexture(false));
    if (!texture->createFilled(kWidth, kHeight, tarvo::Color(0, 0, 0, 0), tarvo::Image::BGRA, tarvo::Texture::Volatile))
        return nullptr;
    texture->setAddressMode(tarvo::Texture::Clamp);
    return texture;
}

// A texture of the frame's size made by direct OpenGL, bound to texture unit 1 (which the render
// system leaves alone), unit 0 active again.
GLuint plainTexture() {
    GLuint name = 0;
    tarvo::gl::GenTextures(1, &name);
    tarvo::gl::ActiveTexture(GL_TEXTURE1);
    tarvo::gl::BindTexture(GL_TEXTURE_2D, name);
    tarvo::gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    tarvo::gl::ActiveTexture(GL_TEXTURE0);
    return name;
}

// The frame uploaded into the texture by glTexSubImage2D.
void plainUpload(GLuint name, const uint8_t* pixels) {
    tarvo::gl::ActiveTexture(GL_TEXTURE1);
    tarvo::gl::BindTexture(GL_TEXTURE_2D, name);
    tarvo::gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    tarvo::gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    tarvo::gl::ActiveTexture(GL_TEXTURE0);
}

// The frame shown drawn over the window, and the frame presented.
void showFrame(tarvo::Texture* shown) {
    tarvo::RenderSystem* system = glbench::device().system;
    system->bindTexture(shown);
    system->drawTexturedRect(vtypes::Rectangle(0, 0, kWidth, kHeight), vtypes::Rectangle(0, 0, 1, 1));
    system->presentFrame();
}

// Rounds of a game frame showing a video from a pair of frame textures taking turns: the frame shown
// is drawn and presented, then `upload` writes the next frame into the other texture of the pair.
template <typename Upload>
void runVideoFrames(benchmark::State& state, Upload upload) {
    if (!start(state))
        return;
    std::unique_ptr<tarvo::Texture> textures[2] = {frameTexture(), frameTexture()};
    if (!textures[0] || !textures[1]) {
        state.SkipWithError("no frame texture");
        return;
    }
    const uint8_t* pixels = framePixels().data();
    int shown = 0;
    for (auto _ : state) {
        showFrame(textures[shown].get());
        if (!upload(textures[1 - shown].get(), pixels)) {
            state.SkipWithError("the texture refused the frame");
            break;
        }
        shown = 1 - shown;
    }
    tarvo::gl::Finish();
    textures[0].reset();
    textures[1].reset();
    glbench::device().leave();
}

void BM_VideoFrame_Ours(benchmark::State& state) {
    runVideoFrames(state, [](tarvo::Texture* next, const uint8_t* pixels) {
        return next->write(0, 0, kWidth, kHeight, 0, 0, pixels, kWidth, kHeight, tarvo::Image::BGRA);
    });
    state.counters["limit"] = 1.3;
}

void BM_VideoFrame_Ref(benchmark::State& state) {
    runVideoFrames(state, [](tarvo::Texture* next, const uint8_t* pixels) {
        plainUpload(static_cast<tarvo::OpenGL_Texture*>(next)->getDeviceTexture(), pixels);
        return true;
    });
}

void BM_FrameUpload_Ours(benchmark::State& state) {
    if (!start(state))
        return;
    std::unique_ptr<tarvo::Texture> texture = frameTexture();
    if (!texture) {
        state.SkipWithError("no frame texture");
        return;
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
    GLuint name = plainTexture();
    const uint8_t* pixels = framePixels().data();
    for (auto _ : state) {
        plainUpload(name, pixels);
        tarvo::gl::Finish();
    }
    tarvo::gl::DeleteTextures(1, &name);
    glbench::device().leave();
}

}  // namespace

BENCHMARK(BM_VideoFrame_Ours)->Name("VideoFrameUpload/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoFrame_Ref)->Name("VideoFrameUpload/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameUpload_Ours)->Name("VideoFrameUpload720pBgra/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameUpload_Ref)->Name("VideoFrameUpload720pBgra/ref")->Unit(benchmark::kMillisecond);
