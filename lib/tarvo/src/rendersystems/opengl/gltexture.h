// The OpenGL half of a texture: device formats by swizzle (BGRA, BGRX with alpha one, Alpha,
// Greyscale), creation with the low-memory retry and the power-of-two fallback, locks through a CPU
// buffer that is uploaded on unlock, and straight uploads of pixels OpenGL can take as they are.
#pragma once

#include "tarvo/texture.h"

namespace tarvo {

class OpenGL_Texture : public Texture {
public:
    explicit OpenGL_Texture(bool fromResource);
    ~OpenGL_Texture() override;

    unsigned int getDeviceTexture() const { return name; }
    int getDeviceWidth() const { return deviceWidth; }
    int getDeviceHeight() const { return deviceHeight; }

protected:
    bool createDeviceTexture(const std::uint8_t* pixels, int byteSize, Type type) override;
    void destroyDeviceTexture() override;
    void assignDeviceFormat() override;
    Lock lockDevice(int x, int y, int w, int h) override;
    bool unlockDevice(Lock& lock, bool update) override;
    bool writeDeviceRegion(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* data,
                           int dataWidth, int dataHeight, Image::Format dataFormat) override;

private:
    // Allocates the device texture at w x h, with `pixels` (in `format`) when OpenGL can take them
    // as they are; the OpenGL error code.
    unsigned int allocate(int w, int h, const std::uint8_t* pixels);
    // Uploads a region of pixels in `dataFormat` when OpenGL can take them without conversion.
    bool upload(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* data, int dataWidth,
                Image::Format dataFormat);

    unsigned int name = 0;
    int deviceWidth = 0;
    int deviceHeight = 0;
    Image::Format deviceFormat = Image::NoFormat;
};

}  // namespace tarvo
