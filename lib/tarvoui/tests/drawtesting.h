#pragma once
// Shared pieces of the object, image and texture tests: the recording render system as the global one,
// managed textures of a given size, and float comparisons of drawn quads.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "recordingrendersystem.h"
#include "tarvoui/texture.h"

namespace drawtesting {

// A loaded managed platform texture of the given size, wrapped as a framework texture.
inline std::unique_ptr<tarvoui::Texture> makeTexture(recording::RecordingRenderSystem& system, int w, int h,
                                                     bool managed = false) {
    recording::RecordingTexture* platform = system.make();
    platform->createFilled(w, h, tarvo::Color(255, 255, 255, 255), tarvo::Image::RGBA, tarvo::Texture::Managed);
    return std::make_unique<tarvoui::Texture>("texture.png", platform, managed);
}

struct UV {
    float u, v;
};

inline void expectUVs(const recording::Call& call, const std::vector<UV>& expected) {
    ASSERT_EQ(call.textured.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(call.textured[i].u, expected[i].u, 1e-5) << "vertex " << i;
        EXPECT_NEAR(call.textured[i].v, expected[i].v, 1e-5) << "vertex " << i;
    }
}

// The rectangle a recorded triangle-strip quad covers.
inline vtypes::Rectangle quadRect(const recording::Call& call) {
    const auto& v = call.textured;
    if (v.size() != 4)
        return vtypes::Rectangle();
    return vtypes::Rectangle(v[0].x, v[0].y, v[3].x - v[0].x, v[3].y - v[0].y);
}

inline void expectRect(const vtypes::Rectangle& actual, const vtypes::Rectangle& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
    EXPECT_NEAR(actual.h, expected.h, tolerance);
}

}  // namespace drawtesting
