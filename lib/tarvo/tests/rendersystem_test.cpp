/*
 * Tests the behaviour that render back ends share, using the recording system in place of a GPU.
 * It covers creation and destruction, primitive counts, the projection and modelview matrices, the
 * rectangle helpers, the answers for features a back end lacks, and the texture list. Tests that
 * just need a working system open a ScopedRenderSystem, act on it, and then read the recorded
 * calls, the applied matrices or the captured log.
 */
#include <gtest/gtest.h>

#include "tarvo/textureloader.h"
#include "texturetesting.h"
#include "yktypes/testing/logcapture.h"

using recording::ScopedRenderSystem;
using tarvo::RenderOperation;
using tarvo::RenderSystem;
using namespace texturetesting;
using yktypes::testing::LogCapture;

namespace {

TEST(RenderSystem, OptionsTextNamesTheDepthBuffer) {
    RenderSystem::Options options;
    EXPECT_EQ(std::string(RenderSystem::getOptionsText(options)), "none");
    options.depthBuffer = true;
    EXPECT_EQ(std::string(RenderSystem::getOptionsText(options)), "depth-buffer");
}

TEST(RenderSystem, CreateRefusesASecondTimeAndDestroyDeletesTextures) {
    LogCapture log;
    recording::RecordingRenderSystem system;
    // Does by hand what ScopedRenderSystem does, because the results of create() and destroy() are
    // themselves under test.
    tarvo::renderSystem = &system;
    EXPECT_TRUE(system.create(RenderSystem::Options{}));
    EXPECT_FALSE(system.create(RenderSystem::Options{}));
    EXPECT_TRUE(log.hasLine("Creating rendersystem: 'Recording' (options: none)"));
    system.make();
    system.make();
    EXPECT_EQ(system.getTextures().size(), 2u);
    EXPECT_TRUE(system.destroy());
    EXPECT_TRUE(system.getTextures().empty());
    EXPECT_FALSE(system.destroy());
    EXPECT_TRUE(log.hasLine("Destroying rendersystem 'Recording'."));
    // Cleared before system goes out of scope, so the global does not point to a dead object.
    tarvo::renderSystem = nullptr;
}

TEST(RenderSystem, PrimitiveCounts) {
    struct Case {
        // Operations are given as plain numbers so that 0 and 7, which must yield no primitives,
        // can be tried too. Operation 1 uses three vertices each (7 give 2), 2 and 3 give n - 2, 4
        // uses pairs, 5 gives n - 1 and 6 gives n. A single vertex under operation 2 must give 0,
        // not -1.
        int vertices;
        int op;
        int primitives;
    } cases[] = {{2, 1, 0}, {7, 1, 2}, {5, 2, 3}, {5, 3, 3}, {5, 4, 2}, {5, 5, 4}, {5, 6, 5}, {5, 0, 0}, {5, 7, 0},
                 {1, 2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RenderSystem::getPrimitiveCount(c.vertices, RenderOperation(c.op)), c.primitives)
            << c.vertices << " vertices, operation " << c.op;
}

// Clip-space x and y of a point under the projection.
std::pair<float, float> project(const vtypes::Matrix4& m, float x, float y) {
    // Column-major layout, with the translation in elements 12 and 13. z is taken as 0, and no
    // division by w is made, as an orthographic projection leaves w at 1.
    return {m.m[0] * x + m.m[4] * y + m.m[12], m.m[1] * x + m.m[5] * y + m.m[13]};
}

TEST(RenderSystem, OrthoProjectionShiftsHalfAPixelAndShowsTheGivenArea) {
    ScopedRenderSystem scope;
    scope.system.setOrthoProjection(vtypes::Rectangle(0, 0, 640, 480));
    // The recording system reports a pixel centre offset of 0.5, so (0.5, 0.5) falls exactly on
    // the top left corner, which is (-1, 1) because clip-space y points up.
    auto corner = project(scope.system.appliedProjection, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(corner.first, -1.0f);
    EXPECT_FLOAT_EQ(corner.second, 1.0f);
    EXPECT_FLOAT_EQ(scope.system.appliedProjection.m[10], -2.0f);

    scope.system.setOrthoProjection(vtypes::Rectangle(-100, -50, 640, 480));
    // A position of (-100, -50) makes the visible area begin at (100, 50); with the half pixel
    // added, its corner is (100.5, 50.5). The stored rectangle keeps the sign it was given.
    corner = project(scope.system.appliedProjection, 100.5f, 50.5f);
    EXPECT_NEAR(corner.first, -1.0f, 1e-6);
    EXPECT_NEAR(corner.second, 1.0f, 1e-6);
    EXPECT_EQ(scope.system.getOrthoProjection().x, -100.0f);
}

TEST(RenderSystem, TranslateMovesTheModelview) {
    ScopedRenderSystem scope;
    scope.system.modelviewMatrix.scale(2, 3, 1);
    scope.system.translate(10, 20, 0);
    // The offset passes through the scale already in the matrix: 10 * 2 = 20 and 20 * 3 = 60.
    EXPECT_FLOAT_EQ(scope.system.appliedModelview.m[12], 20.0f);
    EXPECT_FLOAT_EQ(scope.system.appliedModelview.m[13], 60.0f);
}

TEST(RenderSystem, RectangleHelpersIssueTheirVertices) {
    ScopedRenderSystem scope;
    const tarvo::Color red(255, 0, 0, 255);
    scope.system.drawRect(vtypes::Rectangle(1, 2, 10, 20), red);
    scope.system.drawFilledRect(vtypes::Rectangle(1, 2, 10, 20), red);
    scope.system.drawTexturedRect(vtypes::Rectangle(1, 2, 10, 20), vtypes::Rectangle(0.25f, 0.5f, 0.5f, 0.25f));
    // Each helper issues one draw, and creating the system leaves nothing in the list.
    ASSERT_EQ(scope.system.calls.size(), 3u);

    const recording::Call& outline = scope.system.calls[0];
    EXPECT_EQ(outline.op, int(RenderOperation::LineStrip));
    // Four corners plus the first one again, which closes the line strip.
    ASSERT_EQ(outline.plain.size(), 5u);
    EXPECT_EQ(outline.plain[4].x, outline.plain[0].x);
    EXPECT_EQ(outline.plain[4].y, outline.plain[0].y);
    // Width and height are added to the position: 1 + 10 = 11 and 2 + 20 = 22.
    EXPECT_EQ(outline.plain[2].x, 11.0f);
    EXPECT_EQ(outline.plain[2].y, 22.0f);
    EXPECT_EQ(outline.color.r, 255);

    const recording::Call& filled = scope.system.calls[1];
    EXPECT_EQ(filled.op, int(RenderOperation::TriangleStrip));
    ASSERT_EQ(filled.plain.size(), 4u);
    // The third vertex is the bottom left corner, the order a triangle strip needs to cover the
    // rectangle.
    EXPECT_EQ(filled.plain[2].x, 1.0f);
    EXPECT_EQ(filled.plain[2].y, 22.0f);

    const recording::Call& textured = scope.system.calls[2];
    ASSERT_EQ(textured.textured.size(), 4u);
    // The texture rectangle is also position and size: u ends at 0.25 + 0.5 and v at 0.5 + 0.25,
    // both 0.75.
    EXPECT_EQ(textured.textured[3].u, 0.75f);
    EXPECT_EQ(textured.textured[3].v, 0.75f);
    EXPECT_EQ(textured.textured[0].u, 0.25f);
}

TEST(RenderSystem, MissingBackEndFeaturesWarnAndReturnNothing) {
    ScopedRenderSystem scope;
    LogCapture log;
    // The recording system overrides none of these methods, so the base class answers: a null
    // result where there is one, and a warning that names the system.
    EXPECT_EQ(scope.system.getRenderTarget(), nullptr);
    EXPECT_EQ(scope.system.createPixelShader("x"), nullptr);
    EXPECT_EQ(scope.system.createVertexShader(), nullptr);
    EXPECT_EQ(scope.system.takeScreenshot(tarvo::Image::RGBA), nullptr);
    scope.system.changeResolution(10, 10, false);
    for (const char* line : {"WARNING: Render targets are not implemented in render system 'Recording'!",
                             "WARNING: Pixel shaders are not implemented in render system 'Recording'!",
                             "WARNING: Vertex shaders are not implemented in render system 'Recording'!",
                             "WARNING: Screenshots are not implemented in render system 'Recording'!",
                             "WARNING: Changing resolutions is not implemented in render system 'Recording'!"})
        EXPECT_TRUE(log.hasLine(line)) << line;
}

TEST(RenderSystem, TheTextureListIsACopyThatSurvivesNewTextures) {
    ScopedRenderSystem scope;
    for (int i = 0; i < 4; ++i)
        scope.system.make();
    // Walking the list while making textures (a debug panel listing them does) must not walk a
    // reallocated array.
    int walked = 0;
    for (tarvo::Texture* texture : scope.system.getTextures()) {
        EXPECT_NE(texture, nullptr);
        for (int i = 0; i < 8; ++i)
            scope.system.make();
        ++walked;
    }
    // Only the 4 textures present when the list was taken are visited. Each visit makes 8 more, so
    // the system ends with 4 + 4 * 8 = 36.
    EXPECT_EQ(walked, 4);
    EXPECT_EQ(scope.system.getTextures().size(), 36u);
}

}  // namespace
