#include "rendersystems/opengl/gltexture.h"

#include <cstdlib>

#include "rendersystems/opengl/glfunctions.h"
#include "rendersystems/opengl/glrendersystem.h"
#include "tarvo/window.h"
#include "tarvolog.h"
#include "yktypes/log.h"

namespace tarvo {

namespace {

// Set while the window's low-memory warning runs for a failed creation: a texture made from inside
// the handler does not retry again. One flag for the whole library.
bool lowMemoryRetryRunning = false;

OpenGL_RenderSystem* glRenderSystem() {
    auto* system = dynamic_cast<OpenGL_RenderSystem*>(renderSystem);
    return system && system->hasContext() ? system : nullptr;
}

bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

using DeviceLayout = GlTexturePages::Layout;

// How each native format lives on the device: the pixels keep their bytes, the swizzle makes them
// read as the format says. One-channel formats take one byte a texel, or four where the render system
// widens them (see OpenGL_RenderSystem::widensSingleChannelTextures); uploads fill the other three.
bool deviceLayout(Image::Format deviceFormat, DeviceLayout& layout) {
    switch (deviceFormat) {
        case Image::BGRA:
        case Image::Compressed:
            layout = {GL_RGBA8, GL_BGRA, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
            return true;
        case Image::BGRX:
            layout = {GL_RGBA8, GL_BGRA, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
            return true;
        case Image::Alpha:
            layout = {GL_R8, GL_RED, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
            return true;
        case Image::Greyscale:
            layout = {GL_R8, GL_RED, {GL_RED, GL_RED, GL_RED, GL_ONE}};
            return true;
        default:
            return false;
    }
}

// The layout of a texture of the native format as this render system stores it.
bool storedLayout(const OpenGL_RenderSystem* system, Image::Format deviceFormat, DeviceLayout& layout) {
    if (!deviceLayout(deviceFormat, layout)) return false;
    if (layout.internalFormat == GL_R8 && system->widensSingleChannelTextures()) layout.internalFormat = GL_RGBA8;
    return true;
}

// The OpenGL pixel transfer format for source pixels in `source` written into a texture of
// `deviceFormat` when OpenGL converts them exactly as the image conversions would; 0 otherwise.
GLenum uploadFormat(Image::Format deviceFormat, Image::Format source) {
    switch (deviceFormat) {
        case Image::BGRA:
            if (source == Image::BGRA) return GL_BGRA;
            if (source == Image::RGBA) return GL_RGBA;
            if (source == Image::BGR) return GL_BGR;
            if (source == Image::RGB) return GL_RGB;
            return 0;
        case Image::BGRX:
            // The alpha byte is never read (the swizzle gives one), so it may carry anything.
            if (source == Image::BGRX || source == Image::BGRA) return GL_BGRA;
            if (source == Image::RGBX || source == Image::RGBA) return GL_RGBA;
            if (source == Image::BGR) return GL_BGR;
            if (source == Image::RGB) return GL_RGB;
            return 0;
        case Image::Alpha:
            return source == Image::Alpha ? GL_RED : 0;
        case Image::Greyscale:
            return source == Image::Greyscale ? GL_RED : 0;
        default:
            return 0;
    }
}

void setUnpack(int rowLength, int skipPixels, int skipRows) {
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    gl::PixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    gl::PixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
}

}  // namespace

OpenGL_Texture::OpenGL_Texture(bool fromResource) : Texture(fromResource) {}

OpenGL_Texture::~OpenGL_Texture() {
    // Unloaded while the render system still knows it bound: drawing on goes without a texture.
    unload();
    if (auto* system = dynamic_cast<OpenGL_RenderSystem*>(renderSystem)) system->forgetTexture(this);
}

void OpenGL_Texture::assignDeviceFormat() {
    const Image::Format native = OpenGL_RenderSystem::nativeFormatOf(format);
    DeviceLayout layout;
    if (deviceLayout(native, layout)) deviceFormat = native;
}

unsigned int OpenGL_Texture::allocate(int w, int h, const std::uint8_t* pixels, unsigned int& made) const {
    OpenGL_RenderSystem* system = glRenderSystem();
    if (system->takeSimulatedOutOfMemory()) return GL_OUT_OF_MEMORY;
    DeviceLayout layout;
    storedLayout(system, deviceFormat, layout);
    const GLenum pixelFormat = pixels ? uploadFormat(deviceFormat, format) : 0;
    return GlTexturePages::makeTexture(layout, w, h, pixelFormat, pixels, made);
}

unsigned int OpenGL_Texture::allocateOrWarn(int w, int h, const std::uint8_t* pixels, unsigned int& made) const {
    GLenum error = allocate(w, h, pixels, made);
    if (error != GL_OUT_OF_MEMORY) return error;
    if (!lowMemoryRetryRunning) {
        lowMemoryRetryRunning = true;
        if (window) window->dispatchLowMemoryWarning();
        lowMemoryRetryRunning = false;
        error = allocate(w, h, pixels, made);
    }
    if (error != GL_NO_ERROR) yktypes::Log::error(kLogTag, "Failed to create OpenGL texture: Not enough VRAM!");
    return error;
}

void OpenGL_Texture::adopt(unsigned int made, int w, int h, const std::uint8_t* pixels) {
    name = made;
    deviceWidth = w;
    deviceHeight = h;
    if (pixels && uploadFormat(deviceFormat, format)) uploadPending = false;  // the pixels are on the device already
}

bool OpenGL_Texture::createDeviceTexture(const std::uint8_t* pixels, int, Type newType) {
    OpenGL_RenderSystem* system = glRenderSystem();
    if (!system) {
        yktypes::Log::error(kLogTag, "Failed to create OpenGL texture!");
        return false;
    }
    system->flush();
    destroyDeviceTexture();
    DeviceLayout layout;
    if (!deviceLayout(deviceFormat, layout) || width <= 0 || height <= 0) {
        yktypes::Log::error(kLogTag, "Failed to create OpenGL texture!");
        return false;
    }
    if (placeOnPage(pixels, newType)) return true;

    // A device that needs power-of-two sides refuses other sizes the way a real one would.
    unsigned int made = 0;
    const GLenum error = system->isPowerOfTwoOnly() && !(isPowerOfTwo(width) && isPowerOfTwo(height))
                             ? GL_INVALID_VALUE
                             : allocateOrWarn(width, height, pixels, made);
    if (error == GL_OUT_OF_MEMORY) return false;
    if (error == GL_NO_ERROR) {
        adopt(made, width, height, pixels);
    } else {
        const RenderSystem::Caps caps = system->getCaps();
        if (caps.npot || caps.npotLimited) {
            yktypes::Log::error(kLogTag, "Failed to create OpenGL texture!");
            return false;
        }
        int w = 0, h = 0;
        calcPowerOfTwoSize(w, h);
        if (allocate(w, h, nullptr, made) != GL_NO_ERROR) {
            yktypes::Log::error(kLogTag, "Failed to create OpenGL texture!");
            return false;
        }
        adopt(made, w, h, nullptr);
        if (pixels) writePowerOfTwoData(w, h, pixels);
    }
    if (newType == RenderTarget && uploadPending) {
        // A render target starts empty: transparent black.
        const int bpp = Image::getFormatBpp(deviceFormat);
        void* zeros = std::calloc(static_cast<size_t>(deviceWidth) * deviceHeight, bpp > 0 ? bpp : 4);
        if (zeros) {
            upload(0, 0, deviceWidth, deviceHeight, 0, 0, static_cast<const std::uint8_t*>(zeros), deviceWidth,
                   deviceFormat);
            std::free(zeros);
        }
    }
    return true;
}

bool OpenGL_Texture::placeOnPage(const std::uint8_t* pixels, Type newType) {
    OpenGL_RenderSystem* system = glRenderSystem();
    DeviceLayout layout;
    if (ownTexture || !system->usesTexturePages() || (newType != Managed && newType != Immutable) ||
        addressMode != Clamp || compressedSize > 0 || deviceFormat == Image::Compressed ||
        !GlTexturePages::fits(width, height) || !storedLayout(system, deviceFormat, layout) ||
        !system->texturePages().place(layout, width, height, place))
        return false;
    name = GlTexturePages::nameOf(place.page);
    deviceWidth = width;
    deviceHeight = height;
    if (pixels && uploadFormat(deviceFormat, format) && upload(0, 0, width, height, 0, 0, pixels, width, format))
        uploadPending = false;  // the pixels are on the page already
    return true;
}

bool OpenGL_Texture::leavePage() {
    if (!place.page) return true;
    OpenGL_RenderSystem* system = glRenderSystem();
    if (!system) return false;
    system->flush();
    // The picture keeps its place until its own texture is there: the low-memory warning may unload
    // textures, this one among them.
    unsigned int made = 0;
    if (allocateOrWarn(deviceWidth, deviceHeight, nullptr, made) != GL_NO_ERROR) return false;
    if (!place.page) {
        gl::DeleteTextures(1, &made);
        return false;
    }
    const GlTexturePages::Place from = place;
    system->copyTextureRegion(name, from.x, from.y, deviceWidth, deviceHeight, made);
    system->forgetPlace(this);
    if (const unsigned int emptied = system->texturePages().release(from, deviceWidth))
        system->forgetDeviceTexture(emptied);
    place = GlTexturePages::Place();
    name = made;
    ownTexture = true;
    return true;
}

void OpenGL_Texture::destroyDeviceTexture() {
    if (!name) return;
    if (OpenGL_RenderSystem* system = glRenderSystem()) {
        system->flush();
        if (place.page) {
            // Another picture may take the place: what is still drawn from it is not this one.
            system->forgetPlace(this);
            if (const unsigned int emptied = system->texturePages().release(place, deviceWidth))
                system->forgetDeviceTexture(emptied);
        } else {
            system->forgetDeviceTexture(name);
            gl::DeleteTextures(1, &name);
        }
    }
    place = GlTexturePages::Place();
    name = 0;
    deviceWidth = 0;
    deviceHeight = 0;
}

bool OpenGL_Texture::upload(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* data,
                            int dataWidth, Image::Format dataFormat) {
    const GLenum pixelFormat = uploadFormat(deviceFormat, dataFormat);
    OpenGL_RenderSystem* system = glRenderSystem();
    if (!pixelFormat || !name || !system) return false;
    system->flush();
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, name);
    const auto write = [&](int fromX, int fromY, int w, int h, int toX, int toY) {
        setUnpack(dataWidth, fromX, fromY);
        gl::TexSubImage2D(GL_TEXTURE_2D, 0, place.x + toX, place.y + toY, w, h, pixelFormat, GL_UNSIGNED_BYTE, data);
    };
    write(sx, sy, sw, sh, dx, dy);
    if (place.page) {
        // The border repeats the edge texels the region holds, corners included.
        const int right = sx + sw - 1, bottom = sy + sh - 1;
        const bool atLeft = dx == 0, atTop = dy == 0;
        const bool atRight = dx + sw == deviceWidth, atBottom = dy + sh == deviceHeight;
        if (atLeft) write(sx, sy, 1, sh, -1, dy);
        if (atRight) write(right, sy, 1, sh, deviceWidth, dy);
        if (atTop) write(sx, sy, sw, 1, dx, -1);
        if (atBottom) write(sx, bottom, sw, 1, dx, deviceHeight);
        if (atLeft && atTop) write(sx, sy, 1, 1, -1, -1);
        if (atRight && atTop) write(right, sy, 1, 1, deviceWidth, -1);
        if (atLeft && atBottom) write(sx, bottom, 1, 1, -1, deviceHeight);
        if (atRight && atBottom) write(right, bottom, 1, 1, deviceWidth, deviceHeight);
    }
    gl::ActiveTexture(GL_TEXTURE0);
    return true;
}

Texture::Lock OpenGL_Texture::lockDevice(int x, int y, int w, int h) {
    Lock result;
    const int bpp = Image::getFormatBpp(deviceFormat);
    if (!name || bpp == 0 || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > deviceWidth || y + h > deviceHeight)
        return result;
    // The lock holds a fresh buffer, as a discarding lock of a system-memory surface would; it
    // starts zeroed so that nothing undefined reaches the device.
    auto* buffer = static_cast<std::uint8_t*>(std::calloc(static_cast<size_t>(w) * h, bpp));
    if (!buffer) return result;
    result.systemObject = buffer;
    result.x = 0;
    result.y = 0;
    result.w = w;
    result.h = h;
    result.dx = x;
    result.dy = y;
    result.data = buffer;
    result.dataWidth = w;
    result.dataHeight = h;
    result.format = deviceFormat;
    result.locked = true;
    result.failed = false;
    return result;
}

bool OpenGL_Texture::unlockDevice(Lock& locked, bool update) {
    if (!locked.systemObject) return false;
    if (update && locked.locked)
        upload(0, 0, locked.w, locked.h, locked.dx, locked.dy, locked.data, locked.dataWidth, locked.format);
    std::free(locked.systemObject);
    locked.systemObject = nullptr;
    locked.data = nullptr;
    locked.locked = false;
    return true;
}

bool OpenGL_Texture::writeDeviceRegion(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* data,
                                       int dataWidth, int dataHeight, Image::Format dataFormat) {
    if (!name || !data || sw <= 0 || sh <= 0 || sx < 0 || sy < 0 || sx + sw > dataWidth || sy + sh > dataHeight ||
        dx < 0 || dy < 0 || dx + sw > deviceWidth || dy + sh > deviceHeight)
        return false;
    if (upload(sx, sy, sw, sh, dx, dy, data, dataWidth, dataFormat)) return true;
    Lock target = lockDevice(dx, dy, sw, sh);
    if (target.failed) return false;
    const bool converted = data == target.data ||
                           Image::write(sx, sy, sw, sh, target.x, target.y, data, dataWidth, dataHeight, dataFormat,
                                        target.data, target.dataWidth, target.dataHeight, target.format);
    unlockDevice(target, converted);
    return converted;
}

}  // namespace tarvo
