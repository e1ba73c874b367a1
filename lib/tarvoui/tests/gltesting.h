/*
 * Gives tests a real render target and a way to read its pixels. The render system and window are
 * made once per suite and live in tarvo's globals, while SetUp resets viewport, projection and
 * modelview matrix and clears before each test. A test then draws and calls shoot for its own copy
 * of the pixels.
 */
#pragma once
// The surroundings of the framework's OpenGL tests: tarvo's render system and a small window on Mesa's
// software rasteriser (SDL's offscreen driver), an identity view per test, and screenshots read back.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tarvo/image.h"
#include "tarvo/rendersystem.h"
#include "tarvo/tarvo.h"
#include "tarvo/window.h"
#include "yktypes/exceptions.h"

namespace tarvoui::testing {

using Rgb = std::array<int, 3>;

class GlTest : public ::testing::Test {
public:
    static constexpr int W = 128;
    static constexpr int H = 96;

    struct Shot {
        int width = 0;
        std::vector<uint8_t> rgba;
        Rgb at(int x, int y) const {
            // Rows follow each other without padding: in a shot 128 wide, pixel (2, 1) starts at
            // byte (128 + 2) * 4 = 520. The shot must be filled and x, y inside it.
            const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
            return {p[0], p[1], p[2]};
        }
    };

protected:
    static void SetUpTestSuite() {
        try {
            tarvo::createRenderSystem();
            tarvo::renderSystem->create(tarvo::RenderSystem::Options());
            tarvo::createWindow();
            // On failure ASSERT_TRUE returns at once, so the window isn't attached.
            ASSERT_TRUE(tarvo::window->create(W, H, false, "tarvoui gl test", tarvo::Window::Options()));
            tarvo::renderSystem->attachWindow(tarvo::window);
        } catch (const yktypes::exception& error) {
            FAIL() << error.getMessage();
        }
    }
    static void TearDownTestSuite() { tarvo::destroy(); }

    void SetUp() override {
        ASSERT_NE(tarvo::renderSystem, nullptr);
        // Both rectangles match the window size, so one unit is one pixel.
        tarvo::renderSystem->setViewport(vtypes::Rectangle(0, 0, W, H));
        tarvo::renderSystem->setOrthoProjection(vtypes::Rectangle(0, 0, W, H));
        tarvo::renderSystem->modelviewMatrix.setIdentity();
        tarvo::renderSystem->applyModelviewMatrix(tarvo::renderSystem->modelviewMatrix);
        tarvo::renderSystem->clear(true, false);
    }

    static Shot shoot() {
        tarvo::Image* image = tarvo::renderSystem->takeScreenshot(tarvo::Image::RGBA);
        Shot shot;
        // A failed screenshot gives an empty shot with width 0.
        if (!image)
            return shot;
        shot.width = image->width;
        shot.rgba.assign(image->data, image->data + size_t(image->width) * image->height * 4);
        tarvo::Image::destroy(image);
        return shot;
    }
};

}  // namespace tarvoui::testing
