#pragma once
// Shared helpers of the texture tests: a temporary folder with image fixtures, log capture, and the
// global state the render system needs (texture extensions).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagefixtures.h"
#include "recordingrendersystem.h"
#include "tarvo/tarvo.h"
#include "yktypes/testing/tempdir.h"

namespace texturetesting {

using imagefixtures::Bytes;
using yktypes::testing::TempDir;

// An RGBA PNG of the given size whose pixel (x, y) is (x, y, 7, 200).
inline Bytes pngRgba(int width, int height) {
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.insert(pixels.end(), {std::uint8_t(x), std::uint8_t(y), 7, 200});
    return imagefixtures::encodePng8(width, height, 4, pixels);
}

inline Bytes jpeg(int width, int height) {
    imagefixtures::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pixels = imagefixtures::gradient(width, height, 3);
    return imagefixtures::encodeJpeg(spec);
}

inline void useStandardExtensions() { tarvo::textureExtensions = yarray<ystr>{".jpt", ".png", ".jpg"}; }

}  // namespace texturetesting
