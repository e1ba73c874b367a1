/*
 * Stands in for a graphics device: draw and state calls are appended to one list in order, with
 * their vertices copied, and tests read that list and the last applied matrices. Textures made by
 * the system hold a reference back to it, and its public switches decide whether their creation,
 * locks and writes succeed. Pixel data reaches a texture by locking a region, filling the staging
 * buffer and unlocking with update set. The texture's device methods are defined after both
 * classes, as they need the complete system type.
 */
#pragma once
// A render system without a GPU for the tests: it records the calls it receives and keeps each
// texture's "device" pixels in memory, locked through a staging buffer with a row pitch wider than
// the region (as a real device lock has), so the texture state machine runs as on a device.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tarvo/rendersystem.h"
#include "tarvo/texture.h"

namespace recording {

using tarvo::Image;
using tarvo::Texture;

// One recorded call. op holds the render operation of a draw or the mode of a blend or colour
// change, and is 0 otherwise. Only the vector for the call's vertex type is filled, and color is
// set only by the tinted draws.
struct Call {
    explicit Call(std::string name, int op = 0) : name(std::move(name)), op(op) {}

    std::string name;
    int op = 0;
    std::vector<tarvo::PlainVertex> plain;
    std::vector<tarvo::TexturedVertex> textured;
    std::vector<tarvo::ColoredVertex> colored;
    std::vector<tarvo::ColoredTexturedVertex> coloredTextured;
    tarvo::Color color;
};

// Declared early for the reference that each texture keeps to its system.
class RecordingRenderSystem;

class RecordingTexture : public Texture {
public:
    RecordingTexture(bool fromResource, RecordingRenderSystem& system) : Texture(fromResource), system(system) {}
    // Unloading is done here because, once the base destructor runs, virtual calls no longer reach
    // this class's destroyDeviceTexture.
    ~RecordingTexture() override { unload(); }

    // Device side, as the tests see it.
    bool device = false;
    // Size of the device copy, which differs from the picture's when createDeviceTexture pads to
    // powers of two. Rows in pixels are deviceWidth apart.
    int deviceWidth = 0;
    int deviceHeight = 0;
    Image::Format deviceFormat = Image::NoFormat;
    std::vector<std::uint8_t> pixels;
    // Successful creations and region writes. Destroying the device texture does not reset them,
    // so a test can tell a second upload from the first.
    int creations = 0;
    int regionWrites = 0;

    bool hasCpuCopy() const { return cpuData != nullptr; }
    bool isUploadPending() const { return uploadPending; }

    const std::uint8_t* devicePixel(int x, int y) const {
        // In a texture 8 pixels wide with 4 bytes each, pixel (2, 1) starts at byte (1 * 8 + 2) *
        // 4 = 40. The pointer is good only until pixels is reassigned or cleared.
        return pixels.data() + (static_cast<size_t>(y) * deviceWidth + x) * Image::getFormatBpp(deviceFormat);
    }

protected:
    bool createDeviceTexture(const std::uint8_t* data, int byteSize, Type type) override;
    void destroyDeviceTexture() override {
        device = false;
        pixels.clear();
    }
    void assignDeviceFormat() override;
    Lock lockDevice(int x, int y, int w, int h) override;
    bool unlockDevice(Lock& lock, bool update) override;
    bool writeDeviceRegion(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* data, int dataWidth,
                           int dataHeight, Image::Format dataFormat) override;

private:
    RecordingRenderSystem& system;
    // A region 4 pixels wide gets staging rows of 7, so code that steps by the region's width
    // instead of dataWidth gives visibly skewed pixels.
    static constexpr int kPitchSlack = 3;  // extra pixels per staging row
};

class RecordingRenderSystem : public tarvo::RenderSystem {
public:
    RecordingRenderSystem() { name = "Recording"; }
    // Runs while this class's overrides are still in place, also when a test has already called
    // destroy() itself.
    ~RecordingRenderSystem() override { RecordingRenderSystem::destroy(); }

    // npot and maxTextureSize take effect only when queryDeviceCaps copies them into caps, so a
    // later change needs another query. The other three switches are read at each use.
    bool npot = true;               // the device takes any texture size
    int maxTextureSize = 4096;      // the largest texture side the device reports
    bool failCreate = false;        // device texture creation fails
    bool failWrites = false;        // device textures refuse writes (locks fail)
    bool alphaTextures = true;      // the device has a one-channel alpha format
    std::vector<Call> calls;
    tarvo::Texture* bound = nullptr;
    vtypes::Matrix4 appliedProjection;
    vtypes::Matrix4 appliedModelview;

    void attachWindow(tarvo::Window*) override { calls.emplace_back("attachWindow"); }
    float getPixelCenterOffset() override { return 0.5f; }
    int getFreeVideoMemoryMb() override { return 0; }
    void setTextureBlendMode(tarvo::BlendMode mode) override {
        calls.emplace_back("setTextureBlendMode", static_cast<int>(mode));
    }
    void setTextureColorMode(tarvo::ColorMode mode, float) override {
        calls.emplace_back("setTextureColorMode", static_cast<int>(mode));
    }
    // Filter and address mode are only stored, not recorded, so they do not show up in calls.
    void setTextureFilter(Texture::Filter filter) override { currentFilter = filter; }
    void setTextureAddressMode(Texture::AddressMode mode) override { currentAddressMode = mode; }
    void bindTexture(Texture* texture) override {
        // A null texture clears bound and is still recorded. Otherwise the texture is loaded
        // before the call is added to the list.
        bound = texture;
        if (texture)
            texture->load();
        calls.emplace_back("bindTexture");
    }
    void clearRect(bool, const vtypes::Rectangle&, const tarvo::Color&) override { calls.emplace_back("clearRect"); }
    void clear(bool, bool) override { calls.emplace_back("clear"); }
    void renderColoredTextured(tarvo::RenderOperation op, const tarvo::ColoredTexturedVertex* v, int n) override {
        record("renderColoredTextured", op).coloredTextured.assign(v, v + n);
    }
    void renderColored(tarvo::RenderOperation op, const tarvo::ColoredVertex* v, int n) override {
        record("renderColored", op).colored.assign(v, v + n);
    }
    void renderTexturedTinted(tarvo::RenderOperation op, const tarvo::TexturedVertex* v, int n,
                              const tarvo::Color& color) override {
        record("renderTexturedTinted", op).textured.assign(v, v + n);
        // Still the entry that record() has just added, as nothing was appended in between.
        calls.back().color = color;
    }
    void renderTextured(tarvo::RenderOperation op, const tarvo::TexturedVertex* v, int n) override {
        record("renderTextured", op).textured.assign(v, v + n);
    }
    void renderPlainTinted(tarvo::RenderOperation op, const tarvo::PlainVertex* v, int n,
                           const tarvo::Color& color) override {
        record("renderPlainTinted", op).plain.assign(v, v + n);
        calls.back().color = color;
    }
    void renderPlain(tarvo::RenderOperation op, const tarvo::PlainVertex* v, int n) override {
        record("renderPlain", op).plain.assign(v, v + n);
    }
    // The Direct3D 9 table: four-byte formats become BGRA or BGRX.
    // The textured draw calls, tinted or not, in order.
    std::vector<Call> texturedDraws() const {
        // Holds copies, so the result stays valid while later draws grow calls. Draws with a
        // colour per vertex (renderColoredTextured) are left out.
        std::vector<Call> result;
        for (const Call& call : calls)
            if (call.name == "renderTextured" || call.name == "renderTexturedTinted")
                result.push_back(call);
        return result;
    }
    Image::Format getNativeTextureFormat(Image::Format format) override {
        // The range tests depend on the order of the Image::Format enumerators: a format inserted
        // between the two ends would be converted as well.
        if (format >= Image::RGBA && format <= Image::ABGR)
            return Image::BGRA;
        if (format >= Image::RGBX && format <= Image::BGR)
            return Image::BGRX;
        if (format == Image::Alpha || format == Image::Greyscale || format == Image::Compressed)
            return format;
        return Image::NoFormat;
    }
    uint32_t getNativeColorUInt(const tarvo::Color& c) override {
        // Packs as ARGB: opaque red gives 0xFFFF0000. Widening to unsigned first keeps an alpha of
        // 128 or more from overflowing a signed shift.
        return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
    Texture* newTexture(bool fromResource) override { return new RecordingTexture(fromResource, *this); }
    void applyModelviewMatrix(const vtypes::Matrix4& m) override { appliedModelview = m; }
    void applyProjectionMatrix(const vtypes::Matrix4& m) override { appliedProjection = m; }
    void queryDeviceCaps() override {
        caps.maxTextureSize = maxTextureSize;
        caps.npot = npot;
        caps.npotLimited = npot;
    }

    Call& record(const char* callName, tarvo::RenderOperation op) {
        // The returned reference is valid only until the next call is recorded, so callers fill in
        // the vertices at once.
        calls.emplace_back(callName, static_cast<int>(op));
        return calls.back();
    }
    RecordingTexture* make() { return static_cast<RecordingTexture*>(newTexture(false)); }
    int countCalls(const std::string& callName) const {
        int n = 0;
        for (const Call& call : calls)
            n += call.name == callName;
        return n;
    }
};

// 8 & 7 is 0, while 6 & 5 is 4. Zero would pass the bit test, so it is excluded first.
inline bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

inline bool RecordingTexture::createDeviceTexture(const std::uint8_t* data, int, Type) {
    // Refusing Alpha here imitates a device without a one-channel format, even though
    // getNativeTextureFormat still returns Alpha.
    if (system.failCreate || (format == Image::Alpha && !system.alphaTextures))
        return false;
    int w = width;
    int h = height;
    bool padded = false;
    // One uneven side is enough: 5 x 8 is padded when the device lacks npot support.
    if (!system.getCaps().npot && (!isPowerOfTwo(w) || !isPowerOfTwo(h))) {
        calcPowerOfTwoSize(w, h);
        padded = true;
    }
    deviceWidth = w;
    deviceHeight = h;
    // deviceFormat must be assigned by now, as it sets the size. The fill value makes pixels that
    // were never uploaded easy to spot.
    pixels.assign(static_cast<size_t>(w) * h * Image::getFormatBpp(deviceFormat), 0xCD);  // undefined contents
    // Set before the padded write, because lockDevice refuses as long as device is false.
    device = true;
    ++creations;
    // Only padded data is written here; without padding the pixels keep the fill value until a
    // region is written.
    if (padded && data)
        writePowerOfTwoData(w, h, data);
    return true;
}

inline void RecordingTexture::assignDeviceFormat() { deviceFormat = system.getNativeTextureFormat(format); }

inline Texture::Lock RecordingTexture::lockDevice(int x, int y, int w, int h) {
    Lock lock;
    // The region must lie wholly inside the device copy: x = 6 with w = 3 is refused at width 8.
    // The untouched Lock returned here is what writeDeviceRegion sees as failed.
    if (system.failWrites || !device || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > deviceWidth || y + h > deviceHeight)
        return lock;
    const int bpp = Image::getFormatBpp(deviceFormat);
    lock.dataWidth = w + kPitchSlack;
    lock.dataHeight = h;
    lock.data = new std::uint8_t[static_cast<size_t>(lock.dataWidth) * h * bpp];
    // The buffer does not start with the device's pixels, so a caller that unlocks with update
    // must have written the whole region, or this filler lands in the texture.
    std::memset(lock.data, 0xEE, static_cast<size_t>(lock.dataWidth) * h * bpp);
    lock.systemObject = lock.data;
    lock.w = w;
    lock.h = h;
    lock.dx = x;
    lock.dy = y;
    lock.format = deviceFormat;
    lock.locked = true;
    lock.failed = false;
    return lock;
}

inline bool RecordingTexture::unlockDevice(Lock& lock, bool update) {
    // systemObject marks an open lock and is cleared below, so unlocking twice returns false
    // instead of freeing the buffer twice.
    if (!lock.systemObject)
        return false;
    const int bpp = Image::getFormatBpp(lock.format);
    // Copies w pixels of each row and drops the slack: at w = 4 and 4 bytes per pixel, 16 of every
    // 28 bytes. Without update the staged pixels are discarded.
    if (update && lock.locked && device) {
        for (int row = 0; row < lock.h; ++row)
            std::memcpy(pixels.data() + (static_cast<size_t>(lock.dy + row) * deviceWidth + lock.dx) * bpp,
                        lock.data + static_cast<size_t>(row) * lock.dataWidth * bpp, static_cast<size_t>(lock.w) * bpp);
    }
    delete[] lock.data;
    lock.data = nullptr;
    lock.systemObject = nullptr;
    return true;
}

inline bool RecordingTexture::writeDeviceRegion(int sx, int sy, int sw, int sh, int dx, int dy,
                                                const std::uint8_t* data, int dataWidth, int dataHeight,
                                                Image::Format dataFormat) {
    Lock lock = lockDevice(dx, dy, sw, sh);
    if (lock.failed)
        return false;
    // Counted after the lock, so refused writes do not add to it.
    ++regionWrites;
    // Converts into the staging buffer at lock.x, lock.y; the device position dx, dy is applied
    // later by unlockDevice.
    Image::write(sx, sy, sw, sh, lock.x, lock.y, data, dataWidth, dataHeight, dataFormat, lock.data, lock.dataWidth,
                 lock.dataHeight, lock.format);
    unlockDevice(lock, true);
    return true;
}

// Installs a recording render system as the global one for the life of a test.
struct ScopedRenderSystem {
    RecordingRenderSystem system;
    ScopedRenderSystem() {
        // The global is set before create() and cleared after destroy(), so code reached from
        // either one still finds the system.
        tarvo::renderSystem = &system;
        system.create(tarvo::RenderSystem::Options{});
    }
    ~ScopedRenderSystem() {
        system.destroy();
        tarvo::renderSystem = nullptr;
    }
};

}  // namespace recording
