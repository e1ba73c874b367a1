// The OpenGL half of a texture: device formats by swizzle (BGRA, BGRX with alpha one, Alpha,
// Greyscale), creation with the low-memory retry and the power-of-two fallback, locks through a CPU
// buffer that is uploaded on unlock, and straight uploads of pixels OpenGL can take as they are.
// Small managed and immutable textures drawn with clamping lie on the render system's texture pages
// (see GlTexturePages) instead of in textures of their own; every upload into one also writes the
// border of edge texels around it.
#pragma once

#include "rendersystems/opengl/gltexturepages.h"
#include "tarvo/texture.h"

namespace tarvo {

class OpenGL_Texture : public Texture {
public:
    explicit OpenGL_Texture(bool fromResource);
    ~OpenGL_Texture() override;

    // The OpenGL texture drawn from (a page for a paged texture), and the size of the part of it that
    // is this texture's.
    unsigned int getDeviceTexture() const { return name; }
    int getDeviceWidth() const { return deviceWidth; }
    int getDeviceHeight() const { return deviceHeight; }
    // Whether the texture lies on a texture page, and where its top-left texel lies there.
    bool isPaged() const { return place.page != nullptr; }
    int getPageX() const { return place.x; }
    int getPageY() const { return place.y; }
    // Moves a paged texture into a texture of its own, where it stays from then on (drawn with
    // wrapping, reading beyond its edges, or as a render target). Out of video memory, it takes the
    // low-memory path of a creation; false when that failed too (it then stays on its page).
    bool leavePage();

protected:
    bool createDeviceTexture(const std::uint8_t* pixels, int byteSize, Type type) override;
    void destroyDeviceTexture() override;
    void assignDeviceFormat() override;
    Lock lockDevice(int x, int y, int w, int h) override;
    bool unlockDevice(Lock& lock, bool update) override;
    bool writeDeviceRegion(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* data,
                           int dataWidth, int dataHeight, Image::Format dataFormat) override;

private:
    // Makes an OpenGL texture of w x h for the device format, with `pixels` (in `format`) when OpenGL
    // can take them as they are; the OpenGL error code, the texture in `made` when there is none.
    unsigned int allocate(int w, int h, const std::uint8_t* pixels, unsigned int& made) const;
    // The same, and out of video memory the window's low-memory warning (whose handler may free
    // textures) and one more try; a failure then is logged.
    unsigned int allocateOrWarn(int w, int h, const std::uint8_t* pixels, unsigned int& made) const;
    // Takes a texture that allocate made as the device texture.
    void adopt(unsigned int made, int w, int h, const std::uint8_t* pixels);
    // Takes a place on a texture page when the texture belongs on one, and uploads `pixels` (in
    // `format`) there when OpenGL can take them as they are; false when it takes a texture of its own.
    bool placeOnPage(const std::uint8_t* pixels, Type newType);
    // Uploads a region of pixels in `dataFormat` when OpenGL can take them without conversion.
    bool upload(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* data, int dataWidth,
                Image::Format dataFormat);

    unsigned int name = 0;
    int deviceWidth = 0;
    int deviceHeight = 0;
    Image::Format deviceFormat = Image::NoFormat;
    GlTexturePages::Place place;
    bool ownTexture = false;  // left its page once: never placed on one again
};

}  // namespace tarvo
