/*
 * Checks textures against a recording render system that keeps device pixels in memory, so each
 * test can compare the bytes that would have reached the graphics device. Real PNG and JPEG bytes
 * are written to a temporary folder, then a texture is created from a file or from pixels, and its
 * state, device pixels and log lines are checked. The load mode decides when the upload happens:
 * in the call, in the frame step or on the first bind. The texture type decides whether a CPU copy
 * exists, which writes are accepted and what a reload restores. Expected device pixels are listed
 * as blue, green, red, alpha, while colours and RGBA input start with red.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "tarvo/textureloader.h"
#include "texturetesting.h"
#include "yktypes/testing/logcapture.h"

using recording::RecordingTexture;
using recording::ScopedRenderSystem;
using tarvo::Image;
using tarvo::Texture;
using namespace texturetesting;
using yktypes::testing::LogCapture;

namespace {

// Each test gets a fresh fixture, so switches such as failWrites or npot set on the system do not
// leak into the next test. TearDown waits for background loads while the system, the log capture
// and the folder still exist, since members are destroyed only after it.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override { useStandardExtensions(); }
    void TearDown() override { scope.system.waitForAsyncTextures(0); }

    // The downcast relies on this render system making RecordingTexture objects. A null result
    // stays null through static_cast, so callers can test for a failed creation.
    RecordingTexture* create(const std::string& name, Texture::LoadMode mode) {
        return static_cast<RecordingTexture*>(scope.system.createTexture(false, name, mode));
    }

    // Members are destroyed in reverse order: the folder is declared first and so outlives the
    // render system whose textures were registered with its files.
    TempDir folder;
    ScopedRenderSystem scope;
    LogCapture log;
};

// The names in files, requested and found are all relative to the test's temporary folder.
struct SearchCase {
    std::vector<std::string> files;
    std::string requested;
    std::string found;  // empty: no texture
};

class TextureSearch : public TextureTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(TextureSearch, CreateTextureSearchesJptPngJpgInOrder) {
    const SearchCase& c = GetParam();
    // The contents follow the extension: .jpg files get JPEG bytes, all others, .jpt included, get
    // PNG bytes. The size check keeps size() - 4 from wrapping around for short names.
    for (const std::string& name : c.files)
        folder.write(name, name.size() > 4 && name.substr(name.size() - 4) == ".jpg" ? jpeg(4, 4) : pngRgba(4, 4));
    // OnDemand leaves the file undecoded, so a case depends only on which files exist. The
    // isLoaded check below confirms that nothing was loaded.
    RecordingTexture* texture = create(folder / c.requested, Texture::OnDemand);
    if (c.found.empty()) {
        EXPECT_EQ(texture, nullptr);
        return;
    }
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(std::string(texture->getFilename()), folder / c.found);
    EXPECT_FALSE(texture->isLoaded());
}

// Without an extension the order is .jpt, .png, .jpg. A requested name with an extension wins if
// that file exists (Case3), otherwise the .jpt beside it is taken (Case2). The generator names
// cases by index, since test names may hold no slashes or dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureSearch,
    ::testing::Values(SearchCase{{"images/bg.png", "images/bg.jpg"}, "images/bg", "images/bg.png"},
                      SearchCase{{"images/bg.png", "images/bg.jpg", "images/bg.jpt"}, "images/bg", "images/bg.jpt"},
                      SearchCase{{"images/bg.jpt"}, "images/bg.png", "images/bg.jpt"},
                      SearchCase{{"images/bg.png", "images/bg.jpt"}, "images/bg.png", "images/bg.png"},
                      SearchCase{{"images/other.png"}, "images/bg", ""}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(TextureTest, ImmediateLoadUploadsInNativeFormatAndDropsThePixels) {
    RecordingTexture* texture = create(folder.write("a.png", pngRgba(3, 2)), Texture::Immediate);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->isLoaded());
    EXPECT_EQ(texture->getWidth(), 3);
    EXPECT_EQ(texture->getHeight(), 2);
    EXPECT_EQ(texture->getFormat(), Image::BGRA);
    EXPECT_FALSE(texture->hasCpuCopy());
    // The last pixel of the 3 x 2 picture has red 2, green 1, blue 7 and alpha 200, so both the
    // channel order and the row step must be right for it to match.
    const std::uint8_t* pixel = texture->devicePixel(2, 1);
    // The parentheses around the braced vector are needed: the macro would otherwise split its
    // arguments at the commas. As ints, the bytes print as numbers when the check fails.
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{7, 1, 2, 200}));
    EXPECT_TRUE(log.hasLine("Loading texture: '" + (folder / "a.png") + "' (immutable)"));
}

TEST_F(TextureTest, OnDemandLoadsOnFirstBind) {
    RecordingTexture* texture = create(folder.write("a.png", pngRgba(2, 2)), Texture::OnDemand);
    ASSERT_NE(texture, nullptr);
    // Creating the texture only registers the file; no device texture has been made until the bind
    // below.
    EXPECT_EQ(texture->creations, 0);
    scope.system.bindTexture(texture);
    EXPECT_TRUE(texture->isLoaded());
    EXPECT_EQ(texture->creations, 1);
}

TEST_F(TextureTest, AsyncModesUploadInTheFrameStepOrOnFirstBind) {
    RecordingTexture* async = create(folder.write("a.png", pngRgba(2, 2)), Texture::Async);
    RecordingTexture* onBind = create(folder.write("b.jpg", jpeg(8, 8)), Texture::AsyncOnDemand);
    ASSERT_NE(async, nullptr);
    ASSERT_NE(onBind, nullptr);
    // This wait also runs the upload step for Async textures, while AsyncOnDemand ones stop with
    // their decoded pixels in memory until they are bound.
    scope.system.waitForAsyncTextures(0);
    EXPECT_TRUE(async->isLoaded());
    EXPECT_FALSE(onBind->isLoaded());
    EXPECT_TRUE(onBind->isAsyncDataReady());
    // The decoded JPEG holds three bytes per pixel, 192 in all. The BGRX format is checked only
    // after the bind has uploaded it.
    EXPECT_EQ(onBind->getAsyncByteSize(), 8 * 8 * 3);
    scope.system.bindTexture(onBind);
    EXPECT_TRUE(onBind->isLoaded());
    EXPECT_EQ(onBind->getFormat(), Image::BGRX);
    EXPECT_TRUE(log.hasLine("Uploading async texture: '" + (folder / "b.jpg") + "' (immutable)"));
}

// Covers both sources of pixels: one texture decodes its file again, the other uploads from its
// CPU copy. A failed upload must leave each in a state from which load() can start over.
TEST_F(TextureTest, AFailedUploadIsAFailedLoadAndTheNextLoadTriesAgain) {
    const std::string path = folder.write("a.png", pngRgba(2, 2));
    RecordingTexture* file = create(path, Texture::OnDemand);
    ASSERT_NE(file, nullptr);
    RecordingTexture* managed = scope.system.make();
    const std::uint8_t pixels[4 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(managed->createFromData(2, 2, pixels, Image::RGBA, Texture::Managed));
    // Drops the device texture but not the CPU copy, so the load() below has to upload again
    // instead of returning early.
    managed->unload();

    scope.system.failWrites = true;
    for (RecordingTexture* texture : {file, managed}) {
        EXPECT_FALSE(texture->load());
        EXPECT_FALSE(texture->isLoaded());
    }
    EXPECT_TRUE(log.hasLine("ERROR: Failed to load texture: '" + path + "' (immutable)"));
    EXPECT_TRUE(managed->hasCpuCopy()) << "the pixels to upload are kept";

    scope.system.failWrites = false;
    for (RecordingTexture* texture : {file, managed}) {
        EXPECT_TRUE(texture->load());
        EXPECT_TRUE(texture->isLoaded());
    }
    EXPECT_EQ(std::vector<int>(file->devicePixel(1, 1), file->devicePixel(1, 1) + 4), (std::vector<int>{7, 1, 1, 200}));
    // Pixel (1, 0) is the second group of the input, RGBA 5, 6, 7, 8, which is stored as 7, 6, 5,
    // 8.
    EXPECT_EQ(std::vector<int>(managed->devicePixel(1, 0), managed->devicePixel(1, 0) + 4), (std::vector<int>{7, 6, 5, 8}));
}

TEST_F(TextureTest, BrokenFileGivesNoTextureAndLogsTheFailure) {
    const std::string path = folder.write("bad.png", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Immediate decodes within the call, so the failure shows up as a null result, and the
    // half-made texture must not stay in the system's list.
    EXPECT_EQ(create(path, Texture::Immediate), nullptr);
    EXPECT_TRUE(log.hasLine("ERROR: Failed to load texture: '" + path + "' (immutable)"));
    EXPECT_TRUE(scope.system.getTextures().empty());
}

TEST_F(TextureTest, ZeroSizedCreationsFailWithTheirOwnMessages) {
    RecordingTexture* texture = scope.system.make();
    EXPECT_FALSE(texture->createFilled(0, 16, tarvo::Color(1, 2, 3, 4), Image::RGBA, Texture::Managed));
    // The null pixels are never reached: the dimensions are checked first, and the message names
    // them.
    EXPECT_FALSE(texture->createFromData(16, 0, nullptr, Image::RGBA, Texture::Managed));
    EXPECT_TRUE(log.hasLine("ERROR: Cannot create texture with dimensions 0,16!"));
    EXPECT_TRUE(log.hasLine("ERROR: Cannot create texture with dimentions 16,0!"));
    EXPECT_EQ(texture->creations, 0);
}

TEST_F(TextureTest, CreationsTooLargeToAddressFailWithTheirOwnMessages) {
    // 50000 x 50000 RGBA pixels are ten billion bytes: more than a texture's byte size can hold.
    RecordingTexture* texture = scope.system.make();
    // In 32 bits the sizes would wrap to believable values: 40000 x 30000 x 4 is 4,800,000,000 and
    // would become 505,032,704. The check therefore has to come before any allocation or read of
    // the null pixels, whatever the type.
    for (Texture::Type type : {Texture::Managed, Texture::Immutable, Texture::Volatile}) {
        EXPECT_FALSE(texture->createFilled(50000, 50000, tarvo::Color(1, 2, 3, 4), Image::RGBA, type));
        EXPECT_FALSE(texture->createFromData(40000, 30000, nullptr, Image::BGRA, type));
        EXPECT_FALSE(texture->isLoaded());
        EXPECT_FALSE(texture->hasCpuCopy());
    }
    // One line for each of the three types.
    EXPECT_EQ(log.count("ERROR: Cannot create texture with dimensions 50000,50000!"), 3);
    EXPECT_EQ(log.count("ERROR: Cannot create texture with dimentions 40000,30000!"), 3);
    EXPECT_EQ(texture->creations, 0);
}

TEST_F(TextureTest, VolatileFromRgbaStoresBgraAndConvertsOnUpload) {
    RecordingTexture* texture = scope.system.make();
    const Bytes rgba{10, 20, 30, 40, 50, 60, 70, 80};
    ASSERT_TRUE(texture->createFromData(2, 1, rgba.data(), Image::RGBA, Texture::Volatile));
    EXPECT_EQ(texture->getFormat(), Image::BGRA);
    EXPECT_FALSE(texture->hasCpuCopy());
    // The second input pixel, RGBA 50, 60, 70, 80, has red and blue swapped on the way to the
    // device.
    EXPECT_EQ(std::vector<int>(texture->devicePixel(1, 0), texture->devicePixel(1, 0) + 4),
              (std::vector<int>{70, 60, 50, 80}));
    char address[40];
    // A texture without a file is described by its address, padded with zeros to two hex digits
    // per byte, 16 on a 64-bit platform. The cast to Texture* comes first because a base subobject
    // may have another address than the whole object.
    std::snprintf(address, sizeof address, "<0x%0*" PRIXPTR "> (volatile)", int(2 * sizeof(void*)),
                  reinterpret_cast<std::uintptr_t>(static_cast<Texture*>(texture)));
    EXPECT_EQ(std::string(texture->getDescription()), address);
}

TEST_F(TextureTest, ImmutableTexturesRefuseWrites) {
    RecordingTexture* texture = create(folder.write("a.png", pngRgba(2, 2)), Texture::Immediate);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->setPixel(0, 0, tarvo::Color(1, 1, 1, 1)));
    EXPECT_FALSE(texture->clear());
    EXPECT_TRUE(log.hasLine("WARNING: Cannot write texture: '" + (folder / "a.png") + "' (immutable)"));
}

TEST_F(TextureTest, ManagedWritesReachTheCopyAndTheDevice) {
    RecordingTexture* texture = scope.system.make();
    ASSERT_TRUE(texture->createFilled(4, 4, tarvo::Color(1, 2, 3, 4), Image::RGBA, Texture::Managed));
    EXPECT_EQ(std::vector<int>(texture->devicePixel(3, 3), texture->devicePixel(3, 3) + 4),
              (std::vector<int>{3, 2, 1, 4}));
    // The arguments are x, y, width and height, so columns and rows 1 to 2 are filled and (2, 2)
    // is the last pixel inside.
    EXPECT_TRUE(texture->fillRect(1, 1, 2, 2, tarvo::Color(9, 8, 7, 6)));
    EXPECT_TRUE(texture->setPixel(0, 3, tarvo::Color(100, 101, 102, 103)));
    EXPECT_EQ(std::vector<int>(texture->devicePixel(2, 2), texture->devicePixel(2, 2) + 4),
              (std::vector<int>{7, 8, 9, 6}));
    EXPECT_EQ(std::vector<int>(texture->devicePixel(0, 3), texture->devicePixel(0, 3) + 4),
              (std::vector<int>{102, 101, 100, 103}));
    EXPECT_FALSE(texture->loadAsync());  // loaded already
    texture->unload();
    // A managed texture has no file to read in the background: the call still returns true, but it
    // logs a warning and queues nothing.
    EXPECT_TRUE(texture->loadAsync());
    EXPECT_FALSE(texture->isAsyncLoadQueued());
    EXPECT_TRUE(log.hasLine("WARNING: This texture type does not support async loading!"));
}

TEST_F(TextureTest, ManagedWritesCutAtTheEdgeReachTheDevice) {
    RecordingTexture* texture = scope.system.make();
    ASSERT_TRUE(texture->createFilled(4, 4, tarvo::Color(1, 2, 3, 4), Image::RGBA, Texture::Managed));
    auto pixel = [&](int x, int y) {
        return std::vector<int>(texture->devicePixel(x, y), texture->devicePixel(x, y) + 4);
    };
    // The rectangle spans -1 to 1 on both axes and is cut to 0 to 1, so (1, 1) changes and (2, 2)
    // keeps the first colour.
    EXPECT_TRUE(texture->fillRect(-1, -1, 3, 3, tarvo::Color(9, 8, 7, 6)));
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{7, 8, 9, 6}));
    EXPECT_EQ(pixel(1, 1), (std::vector<int>{7, 8, 9, 6}));
    EXPECT_EQ(pixel(2, 2), (std::vector<int>{3, 2, 1, 4}));
    const Bytes rgba(3 * 3 * 4, 50);
    // The 3 x 3 block lands at (2, 2) and would reach column and row 4. Only 2 to 3 exist, so (3,
    // 3) is written and (1, 3), left of the block, is not.
    EXPECT_TRUE(texture->write(0, 0, 3, 3, 2, 2, rgba.data(), 3, 3, Image::RGBA));
    EXPECT_EQ(pixel(3, 3), (std::vector<int>{50, 50, 50, 50}));
    EXPECT_EQ(pixel(1, 3), (std::vector<int>{3, 2, 1, 4}));
    EXPECT_FALSE(texture->fillRect(4, 0, 2, 2, tarvo::Color(0, 0, 0, 0)));  // wholly outside
}

TEST_F(TextureTest, ClearZeroesEveryRowOfAPitchedLock) {
    RecordingTexture* texture = scope.system.make();
    ASSERT_TRUE(texture->createFilled(5, 3, tarvo::Color(200, 150, 100, 50), Image::BGRA, Texture::Volatile));
    ASSERT_TRUE(texture->clear());
    // Looks at the whole device buffer, not at chosen pixels, so a row missed by stepping with the
    // wrong pitch would show up as leftover colour.
    EXPECT_TRUE(std::all_of(texture->pixels.begin(), texture->pixels.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(TextureTest, DeviceLossReloadsEachKindFromWhereItsPixelsLive) {
    RecordingTexture* file = create(folder.write("a.png", pngRgba(2, 2)), Texture::Immediate);
    RecordingTexture* managed = scope.system.make();
    RecordingTexture* volatileTexture = scope.system.make();
    RecordingTexture* target = scope.system.make();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(managed->createFilled(2, 2, tarvo::Color(5, 6, 7, 8), Image::RGBA, Texture::Managed));
    ASSERT_TRUE(volatileTexture->createFilled(2, 2, tarvo::Color(5, 6, 7, 8), Image::RGBA, Texture::Volatile));
    ASSERT_TRUE(target->createFilled(2, 2, tarvo::Color(5, 6, 7, 8), Image::RGBA, Texture::RenderTarget));

    // Plays the device loss: every texture loses its device object, and the bind in the loop has
    // to bring it back. The creation count of 2 is the first creation plus this one.
    scope.system.unloadTextures();
    for (RecordingTexture* texture : {file, managed, volatileTexture, target}) {
        EXPECT_FALSE(texture->isLoaded());
        EXPECT_FALSE(texture->device);
        scope.system.bindTexture(texture);
        EXPECT_TRUE(texture->isLoaded());
        EXPECT_EQ(texture->creations, 2);
    }
    EXPECT_EQ(log.count("Loading texture: '" + (folder / "a.png") + "' (immutable)"), 2);
    EXPECT_EQ(std::vector<int>(file->devicePixel(1, 1), file->devicePixel(1, 1) + 4),
              (std::vector<int>{7, 1, 1, 200}));
    EXPECT_EQ(std::vector<int>(managed->devicePixel(1, 1), managed->devicePixel(1, 1) + 4),
              (std::vector<int>{7, 6, 5, 8}));
    // A volatile texture has no CPU copy, so its old colour is gone and it comes back zeroed.
    EXPECT_TRUE(std::all_of(volatileTexture->pixels.begin(), volatileTexture->pixels.end(),
                            [](std::uint8_t b) { return b == 0; }));
    // A render target comes back empty: nothing is written into the new device texture.
    EXPECT_TRUE(std::all_of(target->pixels.begin(), target->pixels.end(), [](std::uint8_t b) { return b == 0xCD; }));
}

TEST_F(TextureTest, PowerOfTwoPaddingRepeatsTheEdgesAndScalesCoordinates) {
    // Must be set before the texture is created, because the device size is chosen then: 100 x 60
    // is rounded up to 128 x 64. The scales are the used shares, 100 / 128 = 0.78125 and 60 / 64 =
    // 0.9375.
    scope.system.npot = false;
    RecordingTexture* texture = scope.system.make();
    Bytes rgba;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 255});
    ASSERT_TRUE(texture->createFromData(100, 60, rgba.data(), Image::RGBA, Texture::Managed));
    EXPECT_EQ(texture->deviceWidth, 128);
    EXPECT_EQ(texture->deviceHeight, 64);
    EXPECT_EQ(texture->getWidth(), 100);
    EXPECT_EQ(texture->getHeight(), 60);
    EXPECT_FLOAT_EQ(texture->getUVScaleX(), 0.78125f);
    EXPECT_FLOAT_EQ(texture->getUVScaleY(), 0.9375f);
    EXPECT_EQ(texture->getAddressMode(), Texture::Clamp);
    auto pixel = [&](int x, int y) {
        return std::vector<int>(texture->devicePixel(x, y), texture->devicePixel(x, y) + 4);
    };
    // Inside the picture nothing is shifted or scaled: blue is 37 ^ 21 = 48, green the row and red
    // the column.
    EXPECT_EQ(pixel(37, 21), (std::vector<int>{37 ^ 21, 21, 37, 255}));
    for (int y : {0, 30, 59})
        for (int x = 100; x < 128; ++x)
            ASSERT_EQ(pixel(x, y), pixel(99, y)) << x << "," << y;
    // Column 127 checks the corner too: it must equal (127, 59), which the loop above found equal
    // to (99, 59).
    for (int y = 60; y < 64; ++y)
        for (int x : {0, 50, 99, 127})
            ASSERT_EQ(pixel(x, y), pixel(x, 59)) << x << "," << y;
    // Written once, padded; reloading after a loss pads again from the CPU copy.
    texture->unload();
    ASSERT_TRUE(texture->load());
    EXPECT_EQ(pixel(120, 62), pixel(99, 59));
}

}  // namespace
