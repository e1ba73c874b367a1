// The OpenGL render system drawn on Mesa's software rasteriser: every picture is read back with a
// screenshot and compared pixel by pixel against the blend and colour equations.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "imagefixtures.h"
#include <SDL.h>

#include "rendersystems/opengl/glfunctions.h"
#include "rendersystems/opengl/glrendersystem.h"
#include "rendersystems/opengl/gltexture.h"
#include "rendersystems/opengl/gltexturepages.h"
#include "tarvo/delegates.h"
#include "tarvo/image.h"
#include "tarvo/tarvo.h"
#include "tarvo/window.h"
#include "yktypes/exceptions.h"
#include "yktypes/testing/logcapture.h"

using tarvo::BlendMode;
using tarvo::Color;
using tarvo::ColorMode;
using tarvo::Image;
using tarvo::RenderOperation;
using tarvo::Texture;
using vtypes::Rectangle;
using yktypes::testing::LogCapture;

namespace {

constexpr int W = 128;
constexpr int H = 96;
using Rgb = std::array<int, 3>;

tarvo::OpenGL_RenderSystem* gl() { return static_cast<tarvo::OpenGL_RenderSystem*>(tarvo::renderSystem); }

class LowMemoryCounter : public tarvo::SystemDelegate {
public:
    void onLowMemoryWarning() override { ++warnings; }
    int warnings = 0;
};

// A screenshot in RGBA, kept as bytes.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Rgb at(int x, int y) const {
        const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
        return {p[0], p[1], p[2]};
    }
    int alpha(int x, int y) const { return rgba[(size_t(y) * width + x) * 4 + 3]; }
};

Shot shoot() {
    Image* image = tarvo::renderSystem->takeScreenshot(Image::RGBA);
    Shot shot;
    if (!image) return shot;
    shot.width = image->width;
    shot.height = image->height;
    shot.rgba.assign(image->data, image->data + size_t(image->width) * image->height * 4);
    Image::destroy(image);
    return shot;
}

// llvmpipe rounds blending and filtering slightly differently from exact arithmetic.
::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance = 2) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << "), expected (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    }
    return ::testing::AssertionSuccess();
}

int clamp255(double value) { return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, value)))); }

Rgb blendOverBlack(const Rgb& rgb, double alpha) {
    return {clamp255(rgb[0] * alpha), clamp255(rgb[1] * alpha), clamp255(rgb[2] * alpha)};
}

class GlRenderSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            open();
        } catch (const yktypes::exception& error) {
            FAIL() << error.getMessage();
        }
    }

    static void open() {
        tarvo::createRenderSystem();
        tarvo::renderSystem->create(tarvo::RenderSystem::Options());
        gl()->setVSync(false);
        tarvo::createWindow();
        ASSERT_TRUE(tarvo::window->create(W, H, false, "gl test", tarvo::Window::Options()));
        tarvo::window->systemDelegate = &lowMemory;
        tarvo::renderSystem->attachWindow(tarvo::window);
        folder = std::filesystem::temp_directory_path() / ("vorn-gl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }

    static void TearDownTestSuite() {
        tarvo::destroy();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void SetUp() override {
        ASSERT_NE(tarvo::renderSystem, nullptr);
        gl()->setPowerOfTwoOnly(false);
        gl()->setTexturePages(true);
        fullScreen();
        tarvo::renderSystem->modelviewMatrix.setIdentity();
        tarvo::renderSystem->applyModelviewMatrix(tarvo::renderSystem->modelviewMatrix);
        tarvo::renderSystem->setTextureBlendMode(BlendMode::Default);
        tarvo::renderSystem->setTextureColorMode(ColorMode::Default, 1.0f);
        tarvo::renderSystem->clear(true, false);
        lowMemory.warnings = 0;
    }

    void TearDown() override {
        for (Texture* texture : made) delete texture;
        made.clear();
    }

    static void fullScreen() {
        tarvo::renderSystem->setViewport(Rectangle(0, 0, W, H));
        tarvo::renderSystem->setOrthoProjection(Rectangle(0, 0, W, H));
    }

    Texture* fromData(int width, int height, const std::vector<uint8_t>& bytes, Image::Format format,
                      Texture::Type type) {
        Texture* texture = tarvo::renderSystem->newTexture(false);
        made.push_back(texture);
        EXPECT_TRUE(texture->createFromData(width, height, bytes.data(), format, type));
        return texture;
    }

    // A texture whose every pixel is the colour.
    Texture* solid(const Color& color, Texture::Type type = Texture::Managed, int size = 4) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < size * size; ++i) bytes.insert(bytes.end(), {color.r, color.g, color.b, color.a});
        return fromData(size, size, bytes, Image::RGBA, type);
    }

    void drawTexture(Texture* texture, const Rectangle& rect, const Rectangle& uv = Rectangle(0, 0, 1, 1)) {
        tarvo::renderSystem->bindTexture(texture);
        tarvo::renderSystem->drawTexturedRect(rect, uv);
    }

    // A texture of its own, as made where there are no texture pages.
    Texture* unpaged(int width, int height, const std::vector<uint8_t>& bytes, Image::Format format,
                     Texture::Type type = Texture::Managed) {
        gl()->setTexturePages(false);
        Texture* texture = fromData(width, height, bytes, format, type);
        gl()->setTexturePages(true);
        return texture;
    }

    // A small image file of the pixels (RGBA), and the texture made from it.
    Texture* fileTexture(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba) {
        const std::string file = (folder / name).string();
        const imagefixtures::Bytes png = imagefixtures::encodePng8(width, height, 4, rgba);
        FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) return nullptr;
        std::fwrite(png.data(), 1, png.size(), out);
        std::fclose(out);
        Texture* texture = tarvo::renderSystem->createTexture(false, file, Texture::Immediate);
        if (texture) made.push_back(texture);
        return texture;
    }

    // Pixels of varied colours and alphas, `channels` bytes each (4: RGBA, 1: alpha alone).
    static std::vector<uint8_t> pattern(int width, int height, int channels, int seed) {
        std::vector<uint8_t> bytes(size_t(width) * height * channels);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 97 + size_t(seed) * 31 + i * i * 13) % 251);
        return bytes;
    }

    // The texture drawn in the ways that read its edges through the filter, over a coloured ground:
    // scaled up at places between pixels, scaled down, texel for pixel, and a part of it scaled up.
    Shot drawnEveryWay(Texture* texture) {
        tarvo::renderSystem->clearRect(false, Rectangle(0, 0, W, H), Color(40, 120, 200, 255));
        drawTexture(texture, Rectangle(2.3f, 1.6f, 37.5f, 26.25f));
        drawTexture(texture, Rectangle(45.5f, 3.25f, 4.5f, 3.0f));
        drawTexture(texture, Rectangle(55, 2, float(texture->getWidth()), float(texture->getHeight())));
        drawTexture(texture, Rectangle(70.4f, 10.1f, 30, 30), Rectangle(0.2f, 0.1f, 0.6f, 0.8f));
        drawTexture(texture, Rectangle(4.1f, 40.7f, 90.2f, 50.3f), Rectangle(0.9f, 0.95f, 0.1f, 0.05f));
        return shoot();
    }

    // Where two pictures differ, for the failure message.
    static std::string differences(const Shot& a, const Shot& b) {
        if (a.rgba.size() != b.rgba.size()) return "sizes differ";
        int count = 0;
        std::string first;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (a.at(x, y) != b.at(x, y) && count++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y);
        return std::to_string(count) + " pixels differ, the first at " + first;
    }

    static LowMemoryCounter lowMemory;
    static std::filesystem::path folder;
    std::vector<Texture*> made;
};

LowMemoryCounter GlRenderSystemTest::lowMemory;
std::filesystem::path GlRenderSystemTest::folder;

TEST_F(GlRenderSystemTest, NameAndNativeColourWord) {
    EXPECT_EQ(tarvo::getRenderSystemName(), "OpenGL");
    EXPECT_EQ(tarvo::renderSystem->getNativeColorUInt(Color(0x11, 0x22, 0x33, 0x44)), 0x44112233u);
    EXPECT_EQ(tarvo::renderSystem->getPixelCenterOffset(), 0.0f);
    const tarvo::RenderSystem::Caps caps = tarvo::renderSystem->getCaps();
    EXPECT_GE(caps.maxTextureSize, 2048);
    EXPECT_TRUE(caps.npot);
    EXPECT_FALSE(tarvo::renderSystem->getDisplayModes().empty());
}

TEST_F(GlRenderSystemTest, NativeTextureFormats) {
    const std::pair<int, Image::Format> table[] = {
        {1, Image::BGRA},  {2, Image::BGRA},  {3, Image::BGRA},       {4, Image::BGRA},       {5, Image::BGRX},
        {6, Image::BGRX},  {7, Image::BGRX},  {8, Image::BGRX},       {9, Image::BGRX},       {10, Image::BGRX},
        {11, Image::Alpha}, {12, Image::Greyscale}, {13, Image::Compressed}, {0, Image::NoFormat}, {14, Image::NoFormat}};
    for (const auto& [format, native] : table)
        EXPECT_EQ(tarvo::renderSystem->getNativeTextureFormat(Image::Format(format)), native) << format;
}

// Each blend mode over an opaque background, against the equations of the mode table.
TEST_F(GlRenderSystemTest, BlendModesFollowTheirEquations) {
    const Color source(200, 100, 50, 128);
    const double a = 128 / 255.0;
    const Rgb s = {200, 100, 50};
    struct Case {
        BlendMode mode;
        Rgb expected;
    };
    const Case cases[] = {
        {BlendMode::Default, {clamp255(200 * a + 40 * (1 - a)), clamp255(100 * a + 120 * (1 - a)), clamp255(50 * a + 200 * (1 - a))}},
        {BlendMode::Alpha, {clamp255(200 * a + 40 * (1 - a)), clamp255(100 * a + 120 * (1 - a)), clamp255(50 * a + 200 * (1 - a))}},
        {BlendMode::Add, {clamp255(200 * a + 40), clamp255(100 * a + 120), clamp255(50 * a + 200)}},
        {BlendMode::Subtract, {clamp255(40 - 200 * a), clamp255(120 - 100 * a), clamp255(200 - 50 * a)}},
        {BlendMode::Overwrite, s},
    };
    int x = 0;
    for (const Case& c : cases) {
        tarvo::renderSystem->clearRect(false, Rectangle(x, 0, 10, 10), Color(40, 120, 200, 255));
        tarvo::renderSystem->setTextureBlendMode(c.mode);
        tarvo::renderSystem->drawFilledRect(Rectangle(x, 0, 10, 10), source);
        x += 10;
    }
    const Shot shot = shoot();
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(near(shot.at(i * 10 + 5, 5), cases[i].expected)) << "blend mode " << i;
        EXPECT_EQ(shot.alpha(i * 10 + 5, 5), 255);
    }
    EXPECT_TRUE(near(shot.at(60, 5), {0, 0, 0}));
}

// The alpha channel only shows in a render target: draw into one with each mode, then show the
// target over black (colour x alpha).
TEST_F(GlRenderSystemTest, BlendModesWriteAlphaIntoRenderTargets) {
    const double d = 100 / 255.0, s = 128 / 255.0;
    struct Case {
        BlendMode mode;
        double red;  // white source over white destination
        double alpha;
    };
    const Case cases[] = {
        {BlendMode::Default, 1.0, s + d * (1 - s)},
        {BlendMode::Alpha, 1.0, s + d * (1 - s)},
        {BlendMode::Add, 1.0, s + d * (1 - s)},
        {BlendMode::Subtract, 1.0 - s, s + d * (1 - s)},
        {BlendMode::Overwrite, 1.0, s},
    };
    for (int i = 0; i < 5; ++i) {
        Texture* target = tarvo::renderSystem->newTexture(false);
        made.push_back(target);
        ASSERT_TRUE(target->createFilled(8, 8, Color(255, 255, 255, 100), Image::BGRA, Texture::RenderTarget));
        tarvo::renderSystem->setRenderTarget(target);
        EXPECT_EQ(tarvo::renderSystem->getRenderTarget(), target);
        tarvo::renderSystem->setOrthoProjection(Rectangle(0, 0, 8, 8));
        tarvo::renderSystem->setTextureBlendMode(cases[i].mode);
        tarvo::renderSystem->drawFilledRect(Rectangle(0, 0, 8, 8), Color(255, 255, 255, 128));
        tarvo::renderSystem->setRenderTarget(nullptr);
        fullScreen();
        tarvo::renderSystem->setTextureBlendMode(BlendMode::Default);
        drawTexture(target, Rectangle(i * 10, 0, 8, 8));
    }
    const Shot shot = shoot();
    for (int i = 0; i < 5; ++i) {
        const int value = clamp255(255 * cases[i].red * cases[i].alpha);
        EXPECT_TRUE(near(shot.at(i * 10 + 4, 4), {value, value, value}, 3)) << "blend mode " << i;
    }
}

TEST_F(GlRenderSystemTest, RenderTargetKeepsItsRowOrder) {
    Texture* target = tarvo::renderSystem->newTexture(false);
    made.push_back(target);
    ASSERT_TRUE(target->createFilled(16, 16, Color(0, 0, 0, 0), Image::BGRA, Texture::RenderTarget));
    tarvo::renderSystem->setRenderTarget(target);
    tarvo::renderSystem->setOrthoProjection(Rectangle(0, 0, 16, 16));
    tarvo::renderSystem->drawFilledRect(Rectangle(0, 0, 16, 4), Color(255, 0, 0, 255));
    tarvo::renderSystem->clearRect(false, Rectangle(12, 12, 4, 4), Color(0, 255, 0, 255));
    tarvo::renderSystem->setRenderTarget(nullptr);
    fullScreen();
    drawTexture(target, Rectangle(0, 0, 16, 16));
    const Shot shot = shoot();
    EXPECT_TRUE(near(shot.at(8, 1), {255, 0, 0}));
    EXPECT_TRUE(near(shot.at(8, 10), {0, 0, 0}));
    EXPECT_TRUE(near(shot.at(14, 14), {0, 255, 0}));
    EXPECT_TRUE(near(shot.at(10, 14), {0, 0, 0}));
}

// Each colour mode with a texture and a tint, shown over black (colour x alpha).
TEST_F(GlRenderSystemTest, ColorModesFollowTheirEquations) {
    Texture* texture = solid(Color(200, 100, 50, 160));
    const Color tint(100, 200, 250, 200);
    const double alpha = (160 / 255.0) * (200 / 255.0);
    const double f = int(0.25f * 255.0f) / 255.0;
    struct Case {
        ColorMode mode;
        Rgb rgb;
    };
    const Case cases[] = {
        {ColorMode::Default, {clamp255(200 * 100 / 255.0), clamp255(100 * 200 / 255.0), clamp255(50 * 250 / 255.0)}},
        {ColorMode::Multiply, {clamp255(200 * 100 / 255.0), clamp255(100 * 200 / 255.0), clamp255(50 * 250 / 255.0)}},
        {ColorMode::Lerp, {clamp255(f * 100 + (1 - f) * 200), clamp255(f * 200 + (1 - f) * 100), clamp255(f * 250 + (1 - f) * 50)}},
        {ColorMode::AlphaMap, {100, 200, 250}},
    };
    tarvo::renderSystem->bindTexture(texture);
    for (int i = 0; i < 4; ++i) {
        tarvo::renderSystem->setTextureColorMode(cases[i].mode, 0.25f);
        const tarvo::TexturedVertex quad[4] = {{float(i * 10), 0, 0, 0, 0}, {float(i * 10 + 8), 0, 0, 1, 0},
                                               {float(i * 10), 8, 0, 0, 1}, {float(i * 10 + 8), 8, 0, 1, 1}};
        tarvo::renderSystem->renderTexturedTinted(RenderOperation::TriangleStrip, quad, 4, tint);
    }
    const Shot shot = shoot();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(shot.at(i * 10 + 4, 4), blendOverBlack(cases[i].rgb, alpha), 3)) << "colour mode " << i;
}

// Colour modes, lerp factors and untextured draws travel with the vertices: one batch, one draw
// call, and every quad still shows its own equation.
TEST_F(GlRenderSystemTest, MixedColourModesDrawAsOneCallWithTheirOwnEquations) {
    Texture* texture = solid(Color(200, 100, 50, 160));
    const Color tint(100, 200, 250, 200);
    const double alpha = (160 / 255.0) * (200 / 255.0);
    const auto lerp = [](float factor) {
        const double f = int(factor * 255.0f) / 255.0;
        return Rgb{clamp255(f * 100 + (1 - f) * 200), clamp255(f * 200 + (1 - f) * 100), clamp255(f * 250 + (1 - f) * 50)};
    };
    const Rgb modulated = {clamp255(200 * 100 / 255.0), clamp255(100 * 200 / 255.0), clamp255(50 * 250 / 255.0)};
    struct Case {
        ColorMode mode;
        float factor;
        bool textured;
        Rgb shown;  // over black
    };
    const Case cases[] = {
        {ColorMode::AlphaMap, 1.0f, true, blendOverBlack({100, 200, 250}, alpha)},
        {ColorMode::Default, 1.0f, true, blendOverBlack(modulated, alpha)},
        {ColorMode::Lerp, 0.25f, true, blendOverBlack(lerp(0.25f), alpha)},
        {ColorMode::Lerp, 0.75f, true, blendOverBlack(lerp(0.75f), alpha)},
        {ColorMode::AlphaMap, 1.0f, false, blendOverBlack({100, 200, 250}, 200 / 255.0)},
        {ColorMode::Multiply, 1.0f, true, blendOverBlack(modulated, alpha)},
        {ColorMode::AlphaMap, 1.0f, true, blendOverBlack({100, 200, 250}, alpha)},
    };
    tarvo::renderSystem->bindTexture(texture);
    gl()->flush();
    const long long callsBefore = gl()->getDrawCallCount();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        tarvo::renderSystem->setTextureColorMode(c.mode, c.factor);
        const Rectangle rect(float(i * 10), 0, 8, 8);
        if (c.textured) {
            tarvo::renderSystem->bindTexture(texture);
            const tarvo::TexturedVertex quad[4] = {{rect.x, 0, 0, 0, 0}, {rect.x + 8, 0, 0, 1, 0},
                                                   {rect.x, 8, 0, 0, 1}, {rect.x + 8, 8, 0, 1, 1}};
            tarvo::renderSystem->renderTexturedTinted(RenderOperation::TriangleStrip, quad, 4, tint);
        } else {
            tarvo::renderSystem->drawFilledRect(rect, tint);
        }
    }
    tarvo::renderSystem->setTextureColorMode(ColorMode::Default, 1.0f);
    const Shot shot = shoot();
    EXPECT_EQ(gl()->getDrawCallCount() - callsBefore, 1);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_TRUE(near(shot.at(i * 10 + 4, 4), cases[i].shown, 3)) << "quad " << i;
}

TEST_F(GlRenderSystemTest, UnsupportedModesWarnAndChangeNothing) {
    LogCapture log;
    tarvo::renderSystem->setTextureBlendMode(BlendMode::Overwrite);
    tarvo::renderSystem->setTextureBlendMode(static_cast<BlendMode>(5));
    tarvo::renderSystem->setTextureColorMode(static_cast<ColorMode>(4), 1.0f);
    tarvo::renderSystem->setTextureFilter(static_cast<Texture::Filter>(3));
    tarvo::renderSystem->setTextureAddressMode(static_cast<Texture::AddressMode>(2));
    EXPECT_EQ(log.countContaining("Trying to set unsupported texture blend mode!"), 1);
    EXPECT_EQ(log.countContaining("Trying to set unsupported texture color mode!"), 1);
    EXPECT_EQ(log.countContaining("Trying to set unsupported texture filter!"), 1);
    EXPECT_EQ(log.countContaining("Trying to set unsupported texture address mode!"), 1);
    // Overwrite still holds: a half-transparent colour replaces the background.
    tarvo::renderSystem->clearRect(false, Rectangle(0, 0, 8, 8), Color(0, 0, 255, 255));
    tarvo::renderSystem->drawFilledRect(Rectangle(0, 0, 8, 8), Color(200, 0, 0, 10));
    EXPECT_TRUE(near(shoot().at(4, 4), {200, 0, 0}));
}

TEST_F(GlRenderSystemTest, TintsAndVertexColoursReachThePixels) {
    Texture* white = solid(Color(255, 255, 255, 255));
    tarvo::renderSystem->drawFilledRect(Rectangle(0, 0, 8, 8), Color(10, 130, 250, 255));
    const tarvo::ColoredVertex colored[3] = {{20, 0, 0, 0xFF204060u}, {40, 0, 0, 0xFF204060u}, {20, 20, 0, 0xFF204060u}};
    tarvo::renderSystem->renderColored(RenderOperation::TriangleList, colored, 3);
    tarvo::renderSystem->bindTexture(white);
    const tarvo::ColoredTexturedVertex textured[4] = {{50, 0, 0, 0xFFC08040u, 0, 0}, {58, 0, 0, 0xFFC08040u, 1, 0},
                                                       {50, 8, 0, 0xFFC08040u, 0, 1}, {58, 8, 0, 0xFFC08040u, 1, 1}};
    tarvo::renderSystem->renderColoredTextured(RenderOperation::TriangleStrip, textured, 4);
    const tarvo::TexturedVertex plain[4] = {{60, 0, 0, 0, 0}, {68, 0, 0, 1, 0}, {60, 8, 0, 0, 1}, {68, 8, 0, 1, 1}};
    tarvo::renderSystem->renderTexturedTinted(RenderOperation::TriangleStrip, plain, 4, Color(7, 77, 177, 255));
    const tarvo::PlainVertex fan[4] = {{70, 0, 0}, {78, 0, 0}, {78, 8, 0}, {70, 8, 0}};
    tarvo::renderSystem->renderPlain(RenderOperation::TriangleFan, fan, 4);
    tarvo::renderSystem->drawRect(Rectangle(80.5f, 0.5f, 10, 10), Color(255, 0, 255, 255));
    const Shot shot = shoot();
    EXPECT_TRUE(near(shot.at(4, 4), {10, 130, 250}));
    EXPECT_TRUE(near(shot.at(22, 2), {0x20, 0x40, 0x60}));
    EXPECT_TRUE(near(shot.at(54, 4), {0xC0, 0x80, 0x40}));
    EXPECT_TRUE(near(shot.at(64, 4), {7, 77, 177}));
    EXPECT_TRUE(near(shot.at(74, 4), {255, 255, 255}));
    EXPECT_TRUE(near(shot.at(85, 0), {255, 0, 255}));
    EXPECT_TRUE(near(shot.at(85, 5), {0, 0, 0}));
}

// Every pixel format goes to the device by its own path; each texture type keeps the picture.
struct FormatCase {
    Image::Format format;
    std::vector<uint8_t> pixel;  // (200, 100, 50, 128) in the format's byte order; X bytes are 7
    Rgb expected;                // over a blue background with the default modes
};

// Parameters: the texture type, and whether one-channel formats are widened to four bytes a texel.
class GlTextureFormatTest : public GlRenderSystemTest,
                            public ::testing::WithParamInterface<std::tuple<Texture::Type, bool>> {
protected:
    void TearDown() override {
        GlRenderSystemTest::TearDown();
        gl()->setWideSingleChannelTextures(wideByDefault);
    }
    const bool wideByDefault = gl()->widensSingleChannelTextures();
};

TEST_F(GlRenderSystemTest, OnlyTheSoftwareRasteriserWidensSingleChannelTextures) {
    const char* renderer = reinterpret_cast<const char*>(tarvo::gl::GetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(gl()->widensSingleChannelTextures(), std::string(renderer).find("llvmpipe") != std::string::npos);
}

TEST_P(GlTextureFormatTest, EveryFormatDrawsItsPixels) {
    gl()->setWideSingleChannelTextures(std::get<1>(GetParam()));
    const double a = 128 / 255.0;
    const Rgb blended = {clamp255(200 * a), clamp255(100 * a), clamp255(50 * a + 255 * (1 - a))};
    const Rgb opaque = {200, 100, 50};
    const std::vector<FormatCase> cases = {
        {Image::RGBA, {200, 100, 50, 128}, blended}, {Image::ARGB, {128, 200, 100, 50}, blended},
        {Image::BGRA, {50, 100, 200, 128}, blended}, {Image::ABGR, {128, 50, 100, 200}, blended},
        {Image::RGBX, {200, 100, 50, 7}, opaque},    {Image::XRGB, {7, 200, 100, 50}, opaque},
        {Image::BGRX, {50, 100, 200, 7}, opaque},    {Image::XBGR, {7, 50, 100, 200}, opaque},
        {Image::RGB, {200, 100, 50}, opaque},        {Image::BGR, {50, 100, 200}, opaque},
        {Image::Alpha, {128}, {0, 0, clamp255(255 * (1 - a))}},
        {Image::Greyscale, {90}, {90, 90, 90}},
    };
    int x = 0;
    for (const FormatCase& c : cases) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 16; ++i) bytes.insert(bytes.end(), c.pixel.begin(), c.pixel.end());
        Texture* texture = fromData(4, 4, bytes, c.format, std::get<0>(GetParam()));
        tarvo::renderSystem->clearRect(false, Rectangle(x, 0, 8, 8), Color(0, 0, 255, 255));
        drawTexture(texture, Rectangle(x, 0, 8, 8));
        x += 10;
    }
    const Shot shot = shoot();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(near(shot.at(int(i) * 10 + 4, 4), cases[i].expected)) << "format " << cases[i].format;
}

INSTANTIATE_TEST_SUITE_P(Types, GlTextureFormatTest,
                         ::testing::Combine(::testing::Values(Texture::Managed, Texture::Immutable, Texture::Volatile),
                                            ::testing::Bool()));

TEST_F(GlRenderSystemTest, ClearsUseTopLeftWindowPixels) {
    tarvo::renderSystem->clearRect(false, Rectangle(0, 0, W, H), Color(9, 9, 9, 255));
    tarvo::renderSystem->clearRect(false, Rectangle(10, 5, 20, 8), Color(255, 0, 0, 255));
    Shot shot = shoot();
    EXPECT_TRUE(near(shot.at(10, 5), {255, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(29, 12), {255, 0, 0}, 0));
    for (const auto& [x, y] : {std::pair{9, 5}, {10, 4}, {30, 12}, {10, 13}})
        EXPECT_TRUE(near(shot.at(x, y), {9, 9, 9}, 0)) << x << "," << y;

    // clear takes the viewport, as the device's clear did.
    tarvo::renderSystem->setViewport(Rectangle(64, 48, 64, 48));
    tarvo::renderSystem->clear(true, false);
    shot = shoot();
    EXPECT_TRUE(near(shot.at(64, 48), {0, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(63, 48), {9, 9, 9}, 0));
    EXPECT_TRUE(near(shot.at(64, 47), {9, 9, 9}, 0));
}

TEST_F(GlRenderSystemTest, TextureAtIntegerCoordinatesMapsTexelForPixel) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) bytes.insert(bytes.end(), {uint8_t(x * 60), uint8_t(y * 60), uint8_t(17 * (x + y)), 255});
    Texture* texture = fromData(4, 4, bytes, Image::RGBA, Texture::Managed);
    ASSERT_EQ(texture->getFilter(), Texture::Linear);
    drawTexture(texture, Rectangle(5, 7, 4, 4));
    const Shot shot = shoot();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(near(shot.at(5 + x, 7 + y), {x * 60, y * 60, 17 * (x + y)}, 1)) << x << "," << y;
}

// A linearly filtered texture drawn texel for pixel reads one texel at each pixel, so it is drawn
// with point sampling (the same colours, fewer reads); any other mapping, and any batch holding one,
// still filters. Render targets, drawn upside down, are recognised too.
TEST_F(GlRenderSystemTest, LinearTexturesSamplePointsOnlyWhereTexelsLandOnPixels) {
    Texture* texture = fromData(2, 1, {0, 0, 0, 255, 255, 255, 255, 255}, Image::RGBA, Texture::Managed);
    ASSERT_EQ(texture->getFilter(), Texture::Linear);
    texture->setAddressMode(Texture::Clamp);
    const auto samplerAfter = [&](std::initializer_list<Rectangle> rects) {
        for (const Rectangle& rect : rects) drawTexture(texture, rect);
        gl()->flush();
        GLint bound = 0;
        tarvo::gl::GetIntegerv(GL_SAMPLER_BINDING, &bound);
        return bound;
    };
    const GLint exact = samplerAfter({Rectangle(0, 0, 2, 1), Rectangle(4, 0, 2, 1)});
    const GLint shifted = samplerAfter({Rectangle(0.5f, 2, 2, 1)});
    const GLint scaled = samplerAfter({Rectangle(0, 4, 4, 1)});
    const GLint mixed = samplerAfter({Rectangle(0, 6, 2, 1), Rectangle(0.5f, 8, 2, 1)});
    EXPECT_NE(exact, shifted);
    EXPECT_EQ(scaled, shifted);
    EXPECT_EQ(mixed, shifted);

    Texture* target = tarvo::renderSystem->newTexture(false);
    made.push_back(target);
    ASSERT_TRUE(target->createFilled(4, 4, Color(0, 0, 0, 0), Image::BGRA, Texture::RenderTarget));
    tarvo::renderSystem->setRenderTarget(target);
    tarvo::renderSystem->setOrthoProjection(Rectangle(0, 0, 4, 4));
    EXPECT_EQ(samplerAfter({Rectangle(0, 1, 2, 1)}), exact);
    tarvo::renderSystem->setRenderTarget(nullptr);
    fullScreen();

    const Shot shot = shoot();
    const auto red = [&](int x, int y) { return shot.at(x, y)[0]; };
    for (const int y : {0, 6}) {
        EXPECT_EQ(red(0, y), 0) << "row " << y;
        EXPECT_EQ(red(1, y), 255) << "row " << y;
    }
    for (const auto& [x, y] : {std::pair{1, 2}, {1, 4}, {2, 4}, {1, 8}})
        EXPECT_TRUE(red(x, y) > 20 && red(x, y) < 235) << x << "," << y << ": " << red(x, y);
}

TEST_F(GlRenderSystemTest, ViewportProjectionAndTranslation) {
    const Color green(0, 255, 0, 255);
    tarvo::renderSystem->setViewport(Rectangle(16, 8, 32, 24));
    tarvo::renderSystem->setOrthoProjection(Rectangle(0, 0, 32, 24));
    tarvo::renderSystem->drawFilledRect(Rectangle(0, 0, 1, 1), green);
    tarvo::renderSystem->drawFilledRect(Rectangle(31, 23, 4, 4), green);  // clipped at the viewport
    fullScreen();
    // The rectangle's position is added: (-10, -5) shows the area from (10, 5) at the top left.
    tarvo::renderSystem->setOrthoProjection(Rectangle(-10, -5, W, H));
    tarvo::renderSystem->drawFilledRect(Rectangle(10, 5, 1, 1), Color(255, 0, 0, 255));
    fullScreen();
    tarvo::renderSystem->translate(100, 50, 0);
    tarvo::renderSystem->drawFilledRect(Rectangle(0, 0, 2, 2), Color(0, 0, 255, 255));
    const Shot shot = shoot();
    EXPECT_TRUE(near(shot.at(16, 8), {0, 255, 0}, 0));
    EXPECT_TRUE(near(shot.at(15, 8), {0, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(16, 9), {0, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(47, 31), {0, 255, 0}, 0));
    EXPECT_TRUE(near(shot.at(48, 32), {0, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(0, 0), {255, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(1, 1), {0, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(101, 51), {0, 0, 255}, 0));
    EXPECT_TRUE(near(shot.at(102, 51), {0, 0, 0}, 0));
}

// Flat projections interpolate linearly (every w is 1), a projection with perspective keeps
// perspective-correct colours, and the two still merge into one call.
TEST_F(GlRenderSystemTest, PerspectiveProjectionsInterpolatePerspectiveCorrectAndMergeWithFlatOnes) {
    gl()->flush();
    const long long callsBefore = gl()->getDrawCallCount();
    tarvo::renderSystem->drawFilledRect(Rectangle(0, H - 4, 4, 4), Color(0, 255, 0, 255));
    // x and y map as the full-screen flat projection does, but w grows from 1 at the top to 2 at the
    // bottom: the bottom edge shows halfway up, and the middle row of the screen is the quad's middle.
    vtypes::Matrix4 projection;
    std::fill(std::begin(projection.m), std::end(projection.m), 0.0f);
    projection.m[0] = 2.0f / W;
    projection.m[12] = -1.0f;
    projection.m[5] = -2.0f / H;
    projection.m[13] = 1.0f;
    projection.m[7] = 1.0f / H;
    projection.m[15] = 1.0f;
    tarvo::renderSystem->applyProjectionMatrix(projection);
    const uint32_t red = gl()->getNativeColorUInt(Color(255, 0, 0, 255));
    const uint32_t blue = gl()->getNativeColorUInt(Color(0, 0, 255, 255));
    const tarvo::ColoredVertex quad[4] = {{0, 0, 0, red}, {W, 0, 0, red}, {0, H, 0, blue}, {W, H, 0, blue}};
    tarvo::renderSystem->renderColored(RenderOperation::TriangleStrip, quad, 4);
    const Shot shot = shoot();
    fullScreen();
    EXPECT_EQ(gl()->getDrawCallCount() - callsBefore, 1);
    EXPECT_TRUE(near(shot.at(1, H - 2), {0, 255, 0}, 0));
    // Halfway between red and blue; interpolated linearly on the screen it would be a third of the way.
    EXPECT_TRUE(near(shot.at(W / 2, H / 2), {128, 0, 128}, 3));
    EXPECT_TRUE(near(shot.at(W / 2, H * 3 / 4 + 2), {0, 0, 0}, 0));
}

// Tinted draws up to 65,536 vertices go through the stream, larger ones through a temporary array;
// both must draw every vertex, after what was drawn before them.
class GlTintBoundaryTest : public GlRenderSystemTest, public ::testing::WithParamInterface<int> {};

TEST_P(GlTintBoundaryTest, DrawsEveryVertex) {
    const int count = GetParam();
    Texture* white = solid(Color(255, 255, 255, 255));
    tarvo::renderSystem->drawFilledRect(Rectangle(0, 0, W, H), Color(0, 0, 200, 255));
    std::vector<tarvo::PlainVertex> points(count, tarvo::PlainVertex{0.5f, 0.5f, 0});
    points.back() = tarvo::PlainVertex{20.5f, 10.5f, 0};
    tarvo::renderSystem->renderPlainTinted(RenderOperation::PointList, points.data(), count, Color(255, 0, 0, 255));
    std::vector<tarvo::TexturedVertex> texturedPoints(count, tarvo::TexturedVertex{1.5f, 0.5f, 0, 0.5f, 0.5f});
    texturedPoints.back() = tarvo::TexturedVertex{30.5f, 10.5f, 0, 0.5f, 0.5f};
    tarvo::renderSystem->bindTexture(white);
    tarvo::renderSystem->renderTexturedTinted(RenderOperation::PointList, texturedPoints.data(), count,
                                              Color(0, 255, 0, 255));
    const Shot shot = shoot();
    EXPECT_TRUE(near(shot.at(0, 0), {255, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(20, 10), {255, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(1, 0), {0, 255, 0}, 0));
    EXPECT_TRUE(near(shot.at(30, 10), {0, 255, 0}, 0));
    EXPECT_TRUE(near(shot.at(21, 10), {0, 0, 200}, 0));
}

INSTANTIATE_TEST_SUITE_P(Counts, GlTintBoundaryTest, ::testing::Values(65535, 65536, 65537, 200000));

// The stream buffers are reused from their start once full: batches drawn after several laps
// still draw their own vertices.
TEST_F(GlRenderSystemTest, StreamedBatchesStayRightAcrossManyLaps) {
    const int count = 40000;  // four batches fill the stream more than once
    for (int round = 0; round < 8; ++round) {
        const float x = float(round * 3) + 0.5f;
        std::vector<tarvo::ColoredVertex> points(count, tarvo::ColoredVertex{x, 0.5f, 0, 0xFF000000u | uint32_t(round * 20)});
        points.back().y = 5.5f;
        tarvo::renderSystem->renderColored(RenderOperation::PointList, points.data(), count);
        gl()->flush();
    }
    const Shot shot = shoot();
    for (int round = 0; round < 8; ++round) {
        EXPECT_TRUE(near(shot.at(round * 3, 0), {0, 0, round * 20}, 0)) << round;
        EXPECT_TRUE(near(shot.at(round * 3, 5), {0, 0, round * 20}, 0)) << round;
    }
}

// A batch drawn in one state with flat vertices goes to the device in the short form; vertices whose
// depth lies outside the clip range keep the full one, and stay clipped.
TEST_F(GlRenderSystemTest, ShortVerticesLeaveDepthClippingAsItWas) {
    const uint32_t red = gl()->getNativeColorUInt(Color(255, 0, 0, 255));
    const uint32_t green = gl()->getNativeColorUInt(Color(0, 255, 0, 255));
    const tarvo::ColoredVertex inside[4] = {{0, 0, 0, green}, {8, 0, 0, green}, {0, 8, 0, green}, {8, 8, 0, green}};
    const tarvo::ColoredVertex beyond[4] = {{0, 0, 5, red}, {8, 0, 5, red}, {0, 8, 5, red}, {8, 8, 5, red}};
    tarvo::renderSystem->renderColored(RenderOperation::TriangleStrip, inside, 4);
    gl()->flush();
    tarvo::renderSystem->renderColored(RenderOperation::TriangleStrip, beyond, 4);
    EXPECT_TRUE(near(shoot().at(4, 4), {0, 255, 0}, 0));
}

// Where the driver keeps the streams mapped, they are written in place; mapped batch by batch, they
// draw the same picture.
TEST_F(GlRenderSystemTest, StreamsMappedOnceOrPerBatchDrawTheSamePicture) {
    EXPECT_TRUE(gl()->hasPersistentStreams());
    auto picture = [this] {
        tarvo::renderSystem->clear(true, false);
        Texture* blue = solid(Color(0, 0, 255, 255));
        Texture* half = solid(Color(255, 255, 255, 128));
        drawTexture(blue, Rectangle(0, 0, 16, 16));
        tarvo::renderSystem->setTextureColorMode(ColorMode::Lerp, 0.5f);
        tarvo::renderSystem->renderTexturedTinted(RenderOperation::TriangleStrip,
                                                  std::array<tarvo::TexturedVertex, 4>{{{8, 8, 0, 0, 0},
                                                                                        {40, 8, 0, 1, 0},
                                                                                        {8, 40, 0, 0, 1},
                                                                                        {40, 40, 0, 1, 1}}}
                                                      .data(),
                                                  4, Color(255, 0, 0, 255));
        tarvo::renderSystem->setTextureColorMode(ColorMode::Default, 1.0f);
        for (int lap = 0; lap < 20; ++lap) drawTexture(lap % 2 ? blue : half, Rectangle(float(lap * 4), 50, 6, 6));
        tarvo::renderSystem->drawFilledRect(Rectangle(60, 60, 10, 10), Color(10, 200, 30, 255));
        return shoot();
    };
    const Shot mappedOnce = picture();
    gl()->setPersistentStreams(false);
    tarvo::renderSystem->attachWindow(tarvo::window);
    const bool persistent = gl()->hasPersistentStreams();
    fullScreen();
    const Shot mappedPerBatch = picture();
    gl()->setPersistentStreams(true);
    tarvo::renderSystem->attachWindow(tarvo::window);
    fullScreen();
    EXPECT_FALSE(persistent);
    EXPECT_TRUE(mappedOnce.rgba == mappedPerBatch.rgba);
}

// A window attached again gets a new context: its first frame draws every texture stage as the
// frames after it do, the batch of mixed colour modes (the stage that chooses per vertex) included.
TEST_F(GlRenderSystemTest, FirstFrameOnAReattachedWindowDrawsEveryStage) {
    const uint32_t green = gl()->getNativeColorUInt(Color(0, 255, 0, 255));
    const auto frame = [this, green] {
        tarvo::renderSystem->clear(true, false);
        Texture* blue = solid(Color(0, 0, 255, 255));
        drawTexture(blue, Rectangle(0, 0, 8, 8));
        tarvo::renderSystem->setTextureColorMode(ColorMode::Lerp, 0.5f);
        const tarvo::TexturedVertex quad[4] = {{10, 0, 0, 0, 0}, {18, 0, 0, 1, 0}, {10, 8, 0, 0, 1}, {18, 8, 0, 1, 1}};
        tarvo::renderSystem->renderTexturedTinted(RenderOperation::TriangleStrip, quad, 4, Color(255, 0, 0, 255));
        tarvo::renderSystem->setTextureColorMode(ColorMode::Default, 1.0f);
        gl()->flush();
        drawTexture(blue, Rectangle(20, 0, 8, 8));
        gl()->flush();
        const tarvo::ColoredVertex plain[4] = {{30, 0, 0, green}, {38, 0, 0, green}, {30, 8, 0, green}, {38, 8, 0, green}};
        tarvo::renderSystem->renderColored(RenderOperation::TriangleStrip, plain, 4);
        return shoot();
    };
    for (const bool persistent : {true, false}) {
        gl()->setPersistentStreams(persistent);
        tarvo::renderSystem->attachWindow(tarvo::window);
        fullScreen();
        const Shot first = frame();
        const Shot second = frame();
        EXPECT_TRUE(near(first.at(4, 4), {0, 0, 255}, 0)) << "persistent " << persistent;
        EXPECT_TRUE(near(first.at(14, 4), {127, 0, 127}, 2)) << "persistent " << persistent;
        EXPECT_TRUE(near(first.at(24, 4), {0, 0, 255}, 0)) << "persistent " << persistent;
        EXPECT_TRUE(near(first.at(34, 4), {0, 255, 0}, 0)) << "persistent " << persistent;
        EXPECT_TRUE(first.rgba == second.rgba) << "persistent " << persistent;
    }
    gl()->setPersistentStreams(true);
    tarvo::renderSystem->attachWindow(tarvo::window);
    fullScreen();
}

TEST_F(GlRenderSystemTest, InvalidOperationsDrawNothing) {
    const tarvo::PlainVertex quad[4] = {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}, {8, 8, 0}};
    tarvo::renderSystem->renderPlain(static_cast<RenderOperation>(0), quad, 4);
    tarvo::renderSystem->renderPlain(static_cast<RenderOperation>(7), quad, 4);
    tarvo::renderSystem->renderPlain(RenderOperation::TriangleList, quad, 2);
    EXPECT_TRUE(near(shoot().at(2, 2), {0, 0, 0}, 0));
}

// Merged draws keep their order across texture changes and texture writes.
TEST_F(GlRenderSystemTest, MergedDrawsKeepOrderAcrossStateChangesAndWrites) {
    Texture* red = solid(Color(255, 0, 0, 255));
    Texture* green = solid(Color(0, 255, 0, 255), Texture::Volatile);
    drawTexture(red, Rectangle(0, 0, 4, 4));
    drawTexture(green, Rectangle(10, 0, 4, 4));
    drawTexture(red, Rectangle(20, 0, 4, 4));
    ASSERT_TRUE(red->fillRect(0, 0, 4, 4, Color(0, 0, 255, 255)));
    drawTexture(red, Rectangle(30, 0, 4, 4));
    ASSERT_TRUE(green->fillRect(0, 0, 4, 4, Color(255, 255, 0, 255)));
    drawTexture(green, Rectangle(40, 0, 4, 4));
    tarvo::renderSystem->setTextureBlendMode(BlendMode::Add);
    drawTexture(red, Rectangle(40, 0, 4, 4));
    const Shot shot = shoot();
    EXPECT_TRUE(near(shot.at(2, 2), {255, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(12, 2), {0, 255, 0}, 0));
    EXPECT_TRUE(near(shot.at(22, 2), {255, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(32, 2), {0, 0, 255}, 0));
    EXPECT_TRUE(near(shot.at(42, 2), {255, 255, 255}, 0));
}

TEST_F(GlRenderSystemTest, FiltersAndAddressModes) {
    Texture* texture = fromData(2, 1, {0, 0, 0, 255, 255, 255, 255, 255}, Image::RGBA, Texture::Managed);
    struct Case {
        Texture::Filter filter;
        Texture::AddressMode mode;
        float uvWidth;
        std::array<int, 4> expected;  // red of the four pixels; -1: between black and white
    };
    const Case cases[] = {
        {Texture::Nearest, Texture::Clamp, 1, {0, 0, 255, 255}},
        {Texture::Linear, Texture::Clamp, 1, {0, -1, -1, 255}},
        {Texture::Nearest, Texture::Wrap, 2, {0, 255, 0, 255}},
        {Texture::Nearest, Texture::Clamp, 2, {0, 255, 255, 255}},
    };
    for (int i = 0; i < 4; ++i) {
        texture->setFilter(cases[i].filter);
        texture->setAddressMode(cases[i].mode);
        drawTexture(texture, Rectangle(0, float(i * 2), 4, 1), Rectangle(0, 0, cases[i].uvWidth, 1));
    }
    const Shot shot = shoot();
    for (int i = 0; i < 4; ++i)
        for (int x = 0; x < 4; ++x) {
            const int red = shot.at(x, i * 2)[0];
            if (cases[i].expected[x] < 0)
                EXPECT_TRUE(red > 20 && red < 235) << "case " << i << " pixel " << x << ": " << red;
            else
                EXPECT_NEAR(red, cases[i].expected[x], 1) << "case " << i << " pixel " << x;
        }
}

TEST_F(GlRenderSystemTest, ScreenshotIsOpaqueTopDownAndConverted) {
    tarvo::renderSystem->drawFilledRect(Rectangle(0, 0, W, 2), Color(255, 0, 0, 255));
    tarvo::renderSystem->drawFilledRect(Rectangle(0, 10, W, 2), Color(0, 255, 0, 60));
    const Shot shot = shoot();
    ASSERT_EQ(shot.width, W);
    ASSERT_EQ(shot.height, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(shot.alpha(x, y), 255);
    EXPECT_TRUE(near(shot.at(3, 0), {255, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(3, H - 1), {0, 0, 0}, 0));

    Image* bgr = tarvo::renderSystem->takeScreenshot(Image::BGR);
    ASSERT_NE(bgr, nullptr);
    EXPECT_EQ(bgr->format, Image::BGR);
    EXPECT_EQ(bgr->data[2], 255);
    EXPECT_EQ(bgr->data[0], 0);
    Image::destroy(bgr);
}

// Device loss: every texture gives up its device texture; the next use reloads managed and
// immutable textures from their CPU copy, file textures from their file; volatile textures come
// back cleared and render targets empty.
TEST_F(GlRenderSystemTest, DeviceLossReloadsEveryTextureKind) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {30, 60, 90, 255});
    const std::string file = (folder / "loss.png").string();
    const imagefixtures::Bytes png = imagefixtures::encodePng8(4, 4, 4, pixels);
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(png.data(), 1, png.size(), out);
    std::fclose(out);

    Texture* managed = solid(Color(200, 0, 0, 255), Texture::Managed);
    Texture* immutable = solid(Color(0, 200, 0, 255), Texture::Immutable);
    Texture* fromFile = tarvo::renderSystem->createTexture(false, file, Texture::Immediate);
    ASSERT_NE(fromFile, nullptr);
    made.push_back(fromFile);
    Texture* volatileTexture = solid(Color(0, 0, 200, 255), Texture::Volatile);
    Texture* target = tarvo::renderSystem->newTexture(false);
    made.push_back(target);
    ASSERT_TRUE(target->createFilled(4, 4, Color(250, 250, 250, 255), Image::BGRA, Texture::RenderTarget));
    const std::vector<Texture*> all = {managed, immutable, fromFile, volatileTexture, target};
    const std::vector<Rgb> after = {{200, 0, 0}, {0, 200, 0}, {30, 60, 90}, {0, 0, 0}, {0, 0, 0}};

    for (int round = 0; round < 2; ++round) {
        LogCapture log;
        if (round == 0)
            gl()->simulateDeviceLoss();
        else
            tarvo::renderSystem->reset();
        EXPECT_EQ(log.countContaining(round == 0 ? "OpenGL Device lost, attempting to restore..." : "Resetting rendersystem."), 1);
        EXPECT_EQ(log.countContaining("OpenGL Device restored."), 1);
        for (Texture* texture : all) EXPECT_FALSE(texture->isLoaded());
        fullScreen();
        tarvo::renderSystem->clear(true, false);
        tarvo::renderSystem->setTextureBlendMode(BlendMode::Overwrite);
        for (size_t i = 0; i < all.size(); ++i) drawTexture(all[i], Rectangle(float(i) * 10, 0, 4, 4));
        const Shot shot = shoot();
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_TRUE(all[i]->isLoaded()) << i;
            EXPECT_TRUE(near(shot.at(int(i) * 10 + 2, 2), after[i], 0)) << "texture " << i << " round " << round;
        }
        EXPECT_EQ(log.countContaining("Loading texture: '" + file + "'"), 1);
    }
}

TEST_F(GlRenderSystemTest, PowerOfTwoDevicePadsTextures) {
    gl()->setPowerOfTwoOnly(true);
    const tarvo::RenderSystem::Caps caps = tarvo::renderSystem->getCaps();
    EXPECT_FALSE(caps.npot || caps.npotLimited);
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) bytes.insert(bytes.end(), {uint8_t(x * 2), uint8_t(y * 4), 77, 255});
    for (Texture::Type type : {Texture::Managed, Texture::Volatile}) {
        Texture* texture = fromData(100, 60, bytes, Image::RGBA, type);
        texture->setFilter(Texture::Nearest);
        auto* device = static_cast<tarvo::OpenGL_Texture*>(texture);
        EXPECT_EQ(device->getDeviceWidth(), 128);
        EXPECT_EQ(device->getDeviceHeight(), 64);
        EXPECT_FLOAT_EQ(texture->getUVScaleX(), 0.78125f);
        EXPECT_FLOAT_EQ(texture->getUVScaleY(), 0.9375f);
        EXPECT_EQ(texture->getAddressMode(), Texture::Clamp);
        EXPECT_EQ(texture->getWidth(), 100);
        tarvo::renderSystem->clear(true, false);
        drawTexture(texture, Rectangle(0, 0, 100, 60));
        const Shot shot = shoot();
        for (const auto& [x, y] : {std::pair{0, 0}, {99, 59}, {50, 30}, {99, 0}, {0, 59}})
            EXPECT_TRUE(near(shot.at(x, y), {x * 2, y * 4, 77}, 0)) << x << "," << y << " type " << type;
        EXPECT_TRUE(near(shot.at(100, 30), {0, 0, 0}, 0));
    }
}

// Small textures share texture pages. A picture with bright neighbours on its page shows, drawn
// scaled with either filter, the pixels it shows from a texture of its own: the border of edge
// texels around it keeps the filter from reading them. (The draws put no pixel centre on a texel
// edge, where rounding decides; see PagedPicturesDifferFromTexturesOfTheirOwnOnlyWhereRoundingDecides.)
TEST_F(GlRenderSystemTest, PagedPicturesDrawAsFromTexturesOfTheirOwn) {
    for (const int channels : {4, 1}) {
        const Image::Format format = channels == 4 ? Image::RGBA : Image::Alpha;
        const std::vector<uint8_t> bright(size_t(7) * 5 * channels, 255);
        Texture* left = fromData(7, 5, bright, format, Texture::Managed);
        Texture* picture = fromData(7, 5, pattern(7, 5, channels, 1), format, Texture::Managed);
        Texture* right = fromData(7, 5, bright, format, Texture::Immutable);
        Texture* below = fromData(7, 2, bright, format, Texture::Managed);
        Texture* own = unpaged(7, 5, pattern(7, 5, channels, 1), format);
        const auto* placed = static_cast<tarvo::OpenGL_Texture*>(picture);
        ASSERT_TRUE(placed->isPaged());
        ASSERT_FALSE(static_cast<tarvo::OpenGL_Texture*>(own)->isPaged());
        for (Texture* neighbour : {left, right, below})
            ASSERT_EQ(static_cast<tarvo::OpenGL_Texture*>(neighbour)->getDeviceTexture(), placed->getDeviceTexture());
        // Side by side on a shelf, and the next shelf below, each with its one-texel border.
        EXPECT_EQ(static_cast<tarvo::OpenGL_Texture*>(right)->getPageX(), placed->getPageX() + 9);
        EXPECT_EQ(static_cast<tarvo::OpenGL_Texture*>(left)->getPageX(), placed->getPageX() - 9);
        EXPECT_EQ(static_cast<tarvo::OpenGL_Texture*>(below)->getPageY(), placed->getPageY() + 7);
        for (const Texture::Filter filter : {Texture::Linear, Texture::Nearest}) {
            picture->setFilter(filter);
            own->setFilter(filter);
            const Shot onPage = drawnEveryWay(picture);
            const Shot alone = drawnEveryWay(own);
            EXPECT_TRUE(onPage.rgba == alone.rgba)
                << differences(onPage, alone) << " (channels " << channels << ", filter " << filter << ")";
        }
    }
}

TEST_F(GlRenderSystemTest, PicturesOnOnePageDrawInOneCall) {
    Texture* first = solid(Color(255, 0, 0, 255));
    Texture* second = solid(Color(0, 255, 0, 255), Texture::Immutable);
    Texture* third = fromData(2, 2, pattern(2, 2, 4, 3), Image::RGBA, Texture::Managed);
    gl()->flush();
    const long long callsBefore = gl()->getDrawCallCount();
    for (int i = 0; i < 30; ++i) {
        Texture* drawn = i % 3 == 0 ? first : i % 3 == 1 ? second : third;
        drawTexture(drawn, Rectangle(float(i * 4), 0, 4, 4));
    }
    const Shot shot = shoot();
    EXPECT_EQ(gl()->getDrawCallCount() - callsBefore, 1);
    EXPECT_TRUE(near(shot.at(1, 1), {255, 0, 0}, 0));
    EXPECT_TRUE(near(shot.at(5, 1), {0, 255, 0}, 0));
    EXPECT_TRUE(near(shot.at(13, 1), {255, 0, 0}, 0));
}

// A picture that goes frees its place; the next that fits takes it, and draws as from its own
// texture, its neighbours unchanged. A page left empty is given up.
TEST_F(GlRenderSystemTest, APictureRemovedLeavesItsPlaceToTheNext) {
    const int pagesBefore = gl()->texturePages().pageCount();
    Texture* a = fromData(6, 6, pattern(6, 6, 4, 1), Image::RGBA, Texture::Managed);
    Texture* b = fromData(6, 6, pattern(6, 6, 4, 2), Image::RGBA, Texture::Managed);
    Texture* c = fromData(6, 6, pattern(6, 6, 4, 3), Image::RGBA, Texture::Managed);
    const auto* placedB = static_cast<tarvo::OpenGL_Texture*>(b);
    const int x = placedB->getPageX(), y = placedB->getPageY();
    const int pages = gl()->texturePages().pageCount();
    EXPECT_EQ(pages, pagesBefore + (pagesBefore == 0 ? 1 : 0));
    made.erase(std::find(made.begin(), made.end(), b));
    delete b;
    Texture* d = fromData(5, 6, pattern(5, 6, 4, 4), Image::RGBA, Texture::Managed);
    const auto* placedD = static_cast<tarvo::OpenGL_Texture*>(d);
    EXPECT_EQ(placedD->getPageX(), x);
    EXPECT_EQ(placedD->getPageY(), y);
    EXPECT_EQ(gl()->texturePages().pageCount(), pages);

    const std::pair<Texture*, Texture*> pairs[] = {
        {a, unpaged(6, 6, pattern(6, 6, 4, 1), Image::RGBA)},
        {c, unpaged(6, 6, pattern(6, 6, 4, 3), Image::RGBA)},
        {d, unpaged(5, 6, pattern(5, 6, 4, 4), Image::RGBA)},
    };
    for (const auto& [onPage, alone] : pairs) {
        const Shot paged = drawnEveryWay(onPage);
        const Shot own = drawnEveryWay(alone);
        EXPECT_TRUE(paged.rgba == own.rgba) << differences(paged, own) << " (" << onPage->getWidth() << " wide)";
    }

    for (Texture* texture : made) delete texture;
    made.clear();
    EXPECT_EQ(gl()->texturePages().pageCount(), 0);
    EXPECT_EQ(gl()->texturePages().placeCount(), 0);
}

// A device loss gives every page up with the textures on it; their next use builds the pages again,
// with the same pictures.
TEST_F(GlRenderSystemTest, DeviceLossGivesThePagesUpAndUseBuildsThemAgain) {
    std::vector<uint8_t> rgba = pattern(5, 3, 4, 7);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // a file keeps what an opaque picture shows
    const std::vector<Texture*> textures = {
        fromData(9, 4, pattern(9, 4, 4, 5), Image::RGBA, Texture::Managed),
        fromData(3, 8, pattern(3, 8, 4, 6), Image::RGBA, Texture::Immutable),
        fromData(6, 6, pattern(6, 6, 1, 8), Image::Alpha, Texture::Managed),
        fileTexture("paged.png", 5, 3, rgba),
    };
    ASSERT_NE(textures.back(), nullptr);
    auto drawAll = [&] {
        tarvo::renderSystem->clearRect(false, Rectangle(0, 0, W, H), Color(40, 120, 200, 255));
        for (size_t i = 0; i < textures.size(); ++i) drawTexture(textures[i], Rectangle(float(i) * 30 + 0.5f, 3.3f, 25, 19));
        return shoot();
    };
    const Shot before = drawAll();
    for (Texture* texture : textures) EXPECT_TRUE(static_cast<tarvo::OpenGL_Texture*>(texture)->isPaged());
    EXPECT_GE(gl()->texturePages().pageCount(), 2);  // four-byte and one-byte texels do not share

    gl()->simulateDeviceLoss();
    EXPECT_EQ(gl()->texturePages().pageCount(), 0);
    EXPECT_EQ(gl()->texturePages().placeCount(), 0);
    fullScreen();
    const Shot after = drawAll();
    for (Texture* texture : textures) EXPECT_TRUE(static_cast<tarvo::OpenGL_Texture*>(texture)->isPaged());
    EXPECT_EQ(gl()->texturePages().placeCount(), 4);
    EXPECT_TRUE(before.rgba == after.rgba) << differences(before, after);
}

// What a page cannot hold keeps a texture of its own: pictures larger than a page takes, volatile
// textures and render targets, textures drawn with wrapping, and all on a device that pads to
// powers of two. A paged texture that is to wrap, or read beyond its border, leaves its page then.
TEST_F(GlRenderSystemTest, TexturesAPageCannotHoldKeepTheirOwn) {
    const int largest = tarvo::GlTexturePages::largestPicture;
    auto paged = [](Texture* texture) { return static_cast<tarvo::OpenGL_Texture*>(texture)->isPaged(); };
    EXPECT_TRUE(paged(fromData(largest, 1, std::vector<uint8_t>(size_t(largest) * 4, 9), Image::RGBA, Texture::Managed)));
    EXPECT_FALSE(paged(fromData(largest + 1, 1, std::vector<uint8_t>(size_t(largest + 1) * 4, 9), Image::RGBA, Texture::Managed)));
    EXPECT_FALSE(paged(fromData(1, largest + 1, std::vector<uint8_t>(size_t(largest + 1) * 4, 9), Image::RGBA, Texture::Immutable)));
    EXPECT_FALSE(paged(solid(Color(1, 2, 3, 255), Texture::Volatile)));
    Texture* target = tarvo::renderSystem->newTexture(false);
    made.push_back(target);
    ASSERT_TRUE(target->createFilled(4, 4, Color(0, 0, 0, 0), Image::BGRA, Texture::RenderTarget));
    EXPECT_FALSE(paged(target));
    gl()->setPowerOfTwoOnly(true);
    EXPECT_FALSE(paged(solid(Color(1, 2, 3, 255))));
    gl()->setPowerOfTwoOnly(false);

    // Set to wrap before it loads: never on a page.
    Texture* wrapping = tarvo::renderSystem->newTexture(false);
    made.push_back(wrapping);
    wrapping->setAddressMode(Texture::Wrap);
    ASSERT_TRUE(wrapping->createFromData(2, 1, std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}.data(),
                                         Image::RGBA, Texture::Managed));
    EXPECT_FALSE(paged(wrapping));

    // Paged, then set to wrap or drawn beyond its border: the picture moves to a texture of its own
    // and is drawn as one.
    const std::vector<uint8_t> blackWhite = {0, 0, 0, 255, 255, 255, 255, 255};
    Texture* laterWrapping = fromData(2, 1, blackWhite, Image::RGBA, Texture::Managed);
    Texture* readBeyond = fromData(2, 1, blackWhite, Image::RGBA, Texture::Immutable);
    Texture* drawnInside = fromData(2, 1, blackWhite, Image::RGBA, Texture::Managed);
    for (Texture* texture : {laterWrapping, readBeyond, drawnInside}) {
        ASSERT_TRUE(paged(texture));
        texture->setFilter(Texture::Nearest);
    }
    laterWrapping->setAddressMode(Texture::Wrap);
    drawTexture(laterWrapping, Rectangle(0, 0, 4, 1), Rectangle(0, 0, 2, 1));
    drawTexture(readBeyond, Rectangle(0, 2, 4, 1), Rectangle(0, 0, 2, 1));
    drawTexture(drawnInside, Rectangle(0, 4, 4, 1), Rectangle(-0.2f, 0, 1.2f, 1));  // within half a texel
    const Shot shot = shoot();
    EXPECT_FALSE(paged(laterWrapping));
    EXPECT_FALSE(paged(readBeyond));
    EXPECT_TRUE(paged(drawnInside));
    const std::array<int, 4> expected[] = {{0, 255, 0, 255}, {0, 255, 255, 255}, {0, 0, 255, 255}};
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(shot.at(x, row * 2)[0], expected[row][x]) << "row " << row << " pixel " << x;
    // A texture that left its page does not go back to one when it loads again.
    gl()->simulateDeviceLoss();
    fullScreen();
    laterWrapping->setAddressMode(Texture::Clamp);
    ASSERT_TRUE(readBeyond->load());
    EXPECT_FALSE(paged(readBeyond));
    drawTexture(laterWrapping, Rectangle(0, 0, 2, 1));
    EXPECT_FALSE(paged(laterWrapping));
}

// Locks of a paged texture and writes into it reach its place and the border around it: drawn with
// filtering, it shows what the same writes show in a texture of its own.
TEST_F(GlRenderSystemTest, WritesAndLocksOfAPagedTextureReachItsPlaceAndBorder) {
    std::vector<uint8_t> opaque = pattern(6, 5, 4, 9);
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    Texture* onPage[] = {fromData(6, 5, pattern(6, 5, 4, 9), Image::RGBA, Texture::Managed),
                         fileTexture("locked.png", 6, 5, opaque)};
    Texture* alone[] = {unpaged(6, 5, pattern(6, 5, 4, 9), Image::RGBA), nullptr};
    gl()->setTexturePages(false);
    alone[1] = fileTexture("locked.png", 6, 5, opaque);
    gl()->setTexturePages(true);
    ASSERT_NE(onPage[1], nullptr);
    ASSERT_NE(alone[1], nullptr);
    // Neighbours that would show through a border left unwritten.
    for (int i = 0; i < 4; ++i) fromData(6, 5, std::vector<uint8_t>(6 * 5 * 4, 255), Image::RGBA, Texture::Managed);
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(static_cast<tarvo::OpenGL_Texture*>(onPage[k])->isPaged());
        for (Texture* texture : {onPage[k], alone[k]}) {
            // The bottom-right corner through a lock, the top-left through the writing calls of a
            // writable texture.
            Texture::Lock lock = texture->lock(3, 2, 3, 3);
            ASSERT_FALSE(lock.failed);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    Image::setPixel(lock.x + x, lock.y + y, Color(uint8_t(250 - 60 * x), uint8_t(30 * y), 90, 255),
                                    lock.data, lock.dataWidth, lock.dataHeight, lock.format);
            texture->unlock(lock, true);
            if (texture->getType() == Texture::Managed) {
                ASSERT_TRUE(texture->fillRect(0, 0, 2, 3, Color(10, 200, 10, 255)));
                ASSERT_TRUE(texture->setPixel(5, 0, Color(200, 0, 200, 128)));
            }
        }
        const Shot paged = drawnEveryWay(onPage[k]);
        const Shot own = drawnEveryWay(alone[k]);
        EXPECT_TRUE(paged.rgba == own.rgba) << differences(paged, own) << " (texture " << k << ")";
    }
}

TEST_F(GlRenderSystemTest, OutOfMemoryWarnsOnceAndRetriesOnce) {
    LogCapture log;
    gl()->simulateOutOfMemory(1);
    Texture* first = tarvo::renderSystem->newTexture(false);
    made.push_back(first);
    EXPECT_TRUE(first->createFilled(4, 4, Color(1, 2, 3, 4), Image::BGRA, Texture::Volatile));
    EXPECT_EQ(lowMemory.warnings, 1);

    gl()->simulateOutOfMemory(2);
    Texture* second = tarvo::renderSystem->newTexture(false);
    made.push_back(second);
    EXPECT_FALSE(second->createFilled(4, 4, Color(1, 2, 3, 4), Image::BGRA, Texture::Volatile));
    EXPECT_EQ(lowMemory.warnings, 2);
    EXPECT_EQ(log.countContaining("Failed to create OpenGL texture: Not enough VRAM!"), 1);
    EXPECT_FALSE(second->isLoaded());
}


// A paged picture that must leave its page (to wrap, to be read beyond its border, to be drawn into)
// takes the low-memory path of a creation. Kept out of memory, it draws as a picture that failed to
// load does: untextured, or into nothing; its neighbours on the page neither show nor change. Once
// memory is back it leaves.
TEST_F(GlRenderSystemTest, APictureThatCannotLeaveItsPageShowsAndChangesNoNeighbour) {
    Texture* failed = tarvo::renderSystem->newTexture(false);
    made.push_back(failed);
    ASSERT_TRUE(failed->registerFile((folder / "missing.png").string(), Texture::Immutable, Texture::OnDemand));
    std::vector<uint8_t> opaque = pattern(4, 4, 4, 6);
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    std::vector<Texture*> neighbours;
    struct Case {
        const char* name;
        Texture::AddressMode mode;
        Rectangle uv;
        bool target;
    };
    const Case cases[] = {
        {"drawn into", Texture::Clamp, Rectangle(0, 0, 1, 1), true},
        {"wrapping", Texture::Wrap, Rectangle(0, 0, 3, 3), false},
        {"clamped beyond its border", Texture::Clamp, Rectangle(-1, -1, 3, 3), false},
    };
    for (const Case& c : cases) {
        neighbours.push_back(solid(Color(255, 0, 0, 255)));
        Texture* picture = fromData(4, 4, opaque, Image::RGBA, Texture::Managed);
        neighbours.push_back(solid(Color(255, 0, 0, 255)));
        Texture* own = unpaged(4, 4, opaque, Image::RGBA);
        auto* placed = static_cast<tarvo::OpenGL_Texture*>(picture);
        ASSERT_TRUE(placed->isPaged());
        const auto use = [&](Texture* texture) {
            texture->setFilter(Texture::Nearest);
            texture->setAddressMode(c.mode);
            tarvo::renderSystem->clear(true, false);
            if (c.target) {
                tarvo::renderSystem->setRenderTarget(texture);
                tarvo::renderSystem->clearRect(false, Rectangle(0, 0, 4, 4), Color(0, 255, 0, 255));
                tarvo::renderSystem->setRenderTarget(nullptr);
                fullScreen();
            } else {
                drawTexture(texture, Rectangle(8, 8, 24, 24), c.uv);
            }
            return shoot();
        };
        const Shot failedLoad = use(failed);
        LogCapture log;
        lowMemory.warnings = 0;
        gl()->simulateOutOfMemory(1000);
        const Shot outOfMemory = use(picture);
        gl()->simulateOutOfMemory(0);
        EXPECT_EQ(lowMemory.warnings, 1) << c.name;
        EXPECT_EQ(log.countContaining("Failed to create OpenGL texture: Not enough VRAM!"), 1) << c.name;
        EXPECT_TRUE(placed->isPaged()) << c.name;
        EXPECT_TRUE(outOfMemory.rgba == failedLoad.rgba) << differences(outOfMemory, failedLoad) << " (" << c.name << ")";

        const Shot left = use(picture);
        EXPECT_FALSE(placed->isPaged()) << c.name;
        if (!c.target) EXPECT_TRUE(left.rgba == use(own).rgba) << differences(left, use(own)) << " (" << c.name << ")";
    }
    for (Texture* neighbour : neighbours) {
        neighbour->setFilter(Texture::Nearest);
        tarvo::renderSystem->clear(true, false);
        drawTexture(neighbour, Rectangle(0, 0, 4, 4));
        const Shot shot = shoot();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_TRUE(near(shot.at(x, y), {255, 0, 0}, 0)) << x << "," << y;
    }
}

// Deleting the bound paged texture ends its sampling, as deleting a texture of its own does: a
// picture that takes its place is not drawn by a draw without a new bind.
TEST_F(GlRenderSystemTest, DrawingAfterTheBoundTextureIsDeletedDrawsUntextured) {
    for (const bool pages : {false, true}) {
        gl()->setTexturePages(pages);
        solid(Color(0, 0, 255, 255));  // keeps the page
        Texture* deleted = solid(Color(255, 0, 0, 255));
        ASSERT_EQ(static_cast<tarvo::OpenGL_Texture*>(deleted)->isPaged(), pages);
        const int x = static_cast<tarvo::OpenGL_Texture*>(deleted)->getPageX();
        tarvo::renderSystem->clear(true, false);
        drawTexture(deleted, Rectangle(0, 0, 4, 4));
        made.erase(std::find(made.begin(), made.end(), deleted));
        delete deleted;
        Texture* next = solid(Color(0, 255, 0, 255));
        if (pages) ASSERT_EQ(static_cast<tarvo::OpenGL_Texture*>(next)->getPageX(), x);  // it took the place
        tarvo::renderSystem->drawTexturedRect(Rectangle(8, 0, 4, 4), Rectangle(0, 0, 1, 1));
        const Shot shot = shoot();
        EXPECT_TRUE(near(shot.at(1, 1), {255, 0, 0}, 0)) << "pages " << pages;
        EXPECT_TRUE(near(shot.at(9, 1), {255, 255, 255}, 0)) << "pages " << pages;
    }
    gl()->setTexturePages(true);
}

// A picture on a page is addressed through coordinates 2048 texels wide, which carry fewer bits below
// the texel than the picture's own: where rounding decides, it may draw other pixels than from a
// texture of its own. Under nearest filtering only at ties, pixel centres exactly on a texel edge,
// which show a texel of the picture on one side of the edge or the other; under linear filtering by
// at most two levels, where a filter weight rounds the other way in each direction.
TEST_F(GlRenderSystemTest, PagedPicturesDifferFromTexturesOfTheirOwnOnlyWhereRoundingDecides) {
    constexpr int w = 13, h = 11;
    std::vector<uint8_t> opaque = pattern(w, h, 4, 3);
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    const std::vector<uint8_t> bright(size_t(w) * h * 4, 255);
    fromData(w, h, bright, Image::RGBA, Texture::Managed);
    Texture* picture = fromData(w, h, opaque, Image::RGBA, Texture::Managed);
    fromData(w, h, bright, Image::RGBA, Texture::Managed);
    fromData(w, h, bright, Image::RGBA, Texture::Managed);
    Texture* own = unpaged(w, h, opaque, Image::RGBA);
    ASSERT_TRUE(static_cast<tarvo::OpenGL_Texture*>(picture)->isPaged());

    // Axis-aligned draws whose pixel centres meet texel edges: mirrored at 2.5 pixels a texel, a
    // sprite at half pixels, scaled from there, and at quarter pixels.
    const std::pair<Rectangle, Rectangle> ties[] = {
        {Rectangle(3, 2, 2.5f * w, 2.5f * h), Rectangle(1, 1, -1, -1)},
        {Rectangle(40.5f, 20.5f, w, h), Rectangle(0, 0, 1, 1)},
        {Rectangle(60.5f, 40.5f, w, h), Rectangle(1, 0, -1, 1)},
        {Rectangle(70.5f, 3.5f, 2.0f * w, 3.0f * h), Rectangle(0, 1, 1, -1)},
        {Rectangle(2.25f, 50.75f, 4.0f * w, 4.0f * h), Rectangle(0, 0, 1, 1)},
        {Rectangle(100.5f, 60.5f, 0.5f * w, 1.5f * h), Rectangle(0, 0, 1, 1)},
    };
    // The texels a pixel centre at texel coordinate t may take: the one it lies in, or at a tie the
    // two on either side of the edge, within the picture.
    const auto candidates = [](double t, int size) {
        const double edge = std::nearbyint(t);
        std::vector<int> taken;
        if (std::fabs(t - edge) < 1e-4)
            taken = {int(edge) - 1, int(edge)};
        else
            taken = {int(std::floor(t))};
        for (int& k : taken) k = std::clamp(k, 0, size - 1);
        return taken;
    };
    const auto drawn = [&](Texture* texture, Texture::Filter filter, const auto& draw) {
        texture->setFilter(filter);
        tarvo::renderSystem->clear(true, false);
        draw(texture);
        return shoot();
    };
    for (const auto& [rect, uv] : ties) {
        const auto draw = [&, rect = rect, uv = uv](Texture* texture) { drawTexture(texture, rect, uv); };
        const Shot onPage = drawn(picture, Texture::Nearest, draw), alone = drawn(own, Texture::Nearest, draw);
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px) {
                if (onPage.at(px, py) == alone.at(px, py)) continue;
                const double u = uv.x + uv.w * (px + 0.5 - rect.x) / rect.w;
                const double v = uv.y + uv.h * (py + 0.5 - rect.y) / rect.h;
                const std::vector<int> columns = candidates(u * w, w), rows = candidates(v * h, h);
                EXPECT_TRUE(columns.size() > 1 || rows.size() > 1)
                    << "not a tie at " << px << "," << py << " of " << rect.x << "," << rect.y;
                bool shown = false;
                for (const int column : columns)
                    for (const int row : rows) {
                        const uint8_t* texel = opaque.data() + (size_t(row) * w + column) * 4;
                        shown = shown || onPage.at(px, py) == Rgb{texel[0], texel[1], texel[2]};
                    }
                EXPECT_TRUE(shown) << "no texel of the picture at " << px << "," << py << " of " << rect.x << ","
                                   << rect.y;
            }
        const Shot linearOnPage = drawn(picture, Texture::Linear, draw), linearAlone = drawn(own, Texture::Linear, draw);
        for (size_t i = 0; i < linearOnPage.rgba.size(); ++i)
            ASSERT_LE(std::abs(linearOnPage.rgba[i] - linearAlone.rgba[i]), 2) << "byte " << i << " of " << rect.x;
    }
    // Turned and scaled draws under linear filtering.
    for (int step = 0; step < 12; ++step) {
        const double angle = step * 0.5236 + 0.1;
        const float scale = 1.7f + 0.45f * float(step);
        const auto draw = [&](Texture* texture) {
            tarvo::TexturedVertex corners[4];
            for (int k = 0; k < 4; ++k) {
                const float cornerU = float(k % 2), cornerV = float(k / 2);
                const float x = (cornerU - 0.5f) * scale * w, y = (cornerV - 0.5f) * scale * h;
                corners[k] = {float(64 + std::cos(angle) * x - std::sin(angle) * y),
                              float(48 + std::sin(angle) * x + std::cos(angle) * y), 0, step % 3 ? cornerU : 1 - cornerU,
                              cornerV};
            }
            tarvo::renderSystem->bindTexture(texture);
            tarvo::renderSystem->renderTextured(RenderOperation::TriangleStrip, corners, 4);
        };
        const Shot onPage = drawn(picture, Texture::Linear, draw), alone = drawn(own, Texture::Linear, draw);
        for (size_t i = 0; i < onPage.rgba.size(); ++i)
            ASSERT_LE(std::abs(onPage.rgba[i] - alone.rgba[i]), 2) << "byte " << i << " of step " << step;
    }
}

// A render target that was left, or whose device texture went with a device loss, is no longer
// attached to the render system's framebuffer: a deleted texture attached there would keep its
// storage alive.
TEST_F(GlRenderSystemTest, FramebufferLetsGoOfLeftRenderTargets) {
    const auto getAttachment = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>(
        SDL_GL_GetProcAddress("glGetFramebufferAttachmentParameteriv"));
    ASSERT_NE(getAttachment, nullptr);
    for (int round = 0; round < 2; ++round) {
        Texture* target = tarvo::renderSystem->newTexture(false);
        made.push_back(target);
        ASSERT_TRUE(target->createFilled(8, 8, Color(0, 0, 0, 0), Image::BGRA, Texture::RenderTarget));
        tarvo::renderSystem->setRenderTarget(target);
        GLint framebuffer = 0;
        tarvo::gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        ASSERT_NE(framebuffer, 0);
        tarvo::renderSystem->drawFilledRect(Rectangle(0, 0, 8, 8), Color(255, 0, 0, 255));
        if (round == 0)
            tarvo::renderSystem->setRenderTarget(nullptr);
        else
            gl()->simulateDeviceLoss();
        GLint type = -1;
        tarvo::gl::BindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
        getAttachment(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        tarvo::gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(type, GL_NONE) << "round " << round;
    }
}

// The texture's device half, open to the test.
struct ExposedGlTexture : tarvo::OpenGL_Texture {
    using tarvo::OpenGL_Texture::OpenGL_Texture;
    using tarvo::OpenGL_Texture::writeDeviceRegion;
};

TEST_F(GlRenderSystemTest, AFrameShownThroughTheWindowHoldsItsMergedDraws) {
    // The loading screen draws and then asks the window to show the frame.
    tarvo::renderSystem->drawFilledRect(Rectangle(8, 8, 16, 16), Color(255, 0, 0, 255));
    tarvo::window->flushFrame();
    // Straight from OpenGL: a screenshot would send the merged draws itself. The offscreen surface keeps
    // its pixels across the swap.
    std::uint8_t pixel[4] = {};
    tarvo::gl::ReadPixels(12, H - 1 - 12, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_TRUE(near({pixel[0], pixel[1], pixel[2]}, {255, 0, 0}, 0));
}

TEST_F(GlRenderSystemTest, AFailedConversionIsAFailedDeviceWrite) {
    auto* texture = new ExposedGlTexture(false);
    made.push_back(texture);
    ASSERT_TRUE(texture->createFilled(4, 4, Color(0, 0, 0, 255), Image::RGBA, Texture::Volatile));
    const std::vector<uint8_t> bytes(4 * 4 * 4, 200);
    // No upload format and no conversion for pixels without a format.
    EXPECT_FALSE(texture->writeDeviceRegion(0, 0, 4, 4, 0, 0, bytes.data(), 4, 4, Image::NoFormat));
    EXPECT_TRUE(texture->writeDeviceRegion(0, 0, 4, 4, 0, 0, bytes.data(), 4, 4, Image::RGBA));
}

}  // namespace
