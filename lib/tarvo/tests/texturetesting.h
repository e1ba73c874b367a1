#pragma once
// Shared helpers of the texture tests: a temporary folder with image fixtures, log capture, and the
// global state the render system needs (texture extensions).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imagefixtures.h"
#include "recordingrendersystem.h"
#include "tarvo/tarvo.h"

namespace texturetesting {

namespace fs = std::filesystem;
using imagefixtures::Bytes;

class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        path = fs::temp_directory_path() /
               ("vorn-texture-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::string write(const std::string& name, const Bytes& bytes) const {
        const std::string full = file(name);
        fs::create_directories(fs::path(full).parent_path());
        std::ofstream(full, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return full;
    }

    fs::path path;
};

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
