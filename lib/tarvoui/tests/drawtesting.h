#pragma once
// Shared pieces of the object, image and texture tests: the recording render system as the global one,
// managed textures of a given size, and float comparisons of drawn quads.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "recordingrendersystem.h"
#include "tarvoui/dataset.h"
#include "tarvoui/exceptions.h"
#include "tarvoui/image.h"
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

// A dataset whose images are made by the test (tarvoui::destroy deletes it with them).
class ImageDataset : public tarvoui::Dataset {
public:
    explicit ImageDataset(const ystr& name) : Dataset("", name) { nullImage.setDataset(this); }
    tarvoui::Image* add(const ystr& imageName, vtypes::Rectangle src, tarvoui::Texture* texture) {
        auto image = std::make_unique<tarvoui::Image>(texture, imageName, src);
        image->setDataset(this);
        tarvoui::Image* raw = image.get();
        made[imageName] = std::move(image);
        return raw;
    }
    tarvoui::Image* getImage(const ystr& imageName) override {
        if (imageName == "null")
            return &nullImage;
        auto it = made.find(imageName);
        if (it == made.end())
            throw tarvoui::_ResourceNotExistsException(imageName, "Image", getName(), __FILE__, __LINE__);
        return it->second.get();
    }

    tarvoui::NullImage nullImage;
    std::map<ystr, std::unique_ptr<tarvoui::Image>> made;
};

}  // namespace drawtesting
