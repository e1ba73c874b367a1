// Textures: images on the graphics device plus what it takes to get them there and back (file name,
// CPU copy, pixels decoded in the background, loading state). Back ends implement the device half.
#pragma once

#include <atomic>
#include <cstdint>

#include "tarvo/color.h"
#include "tarvo/image.h"
#include "yktypes/mutex.h"
#include "yktypes/ystr.h"

namespace yktypes {
class Stream;
}

namespace tarvo {

class AsyncTextureLoader;
class RenderSystem;

class Texture {
public:
    enum Type {
        Managed = 1,       // keeps a CPU copy; every write goes to the copy and is uploaded
        Immutable = 2,     // file textures; writes are refused
        Volatile = 3,      // device-only pixels in the native format; lost on unload
        RenderTarget = 4   // a volatile texture that can be drawn into
    };

    enum LoadMode {
        Immediate = 0,     // loaded when registered through `RenderSystem::createTexture`
        OnDemand = 1,      // loaded on first bind or lock
        Async = 2,         // decoded in the background, uploaded by the loader's per-frame step
        AsyncOnDemand = 3  // decoded in the background, uploaded on first bind or lock
    };

    enum Filter : int { Nearest = 1, Linear = 2 };
    enum AddressMode : int { Wrap = 0, Clamp = 1 };

    // A locked region. `data` rows are `dataWidth` pixels long; the region starts at (x, y) inside
    // `data` and at (dx, dy) inside the texture.
    struct Lock {
        void* systemObject = nullptr;  // the locked device object; null for a lock of the CPU copy
        int x = 0, y = 0;
        int w = 0, h = 0;
        int dx = 0, dy = 0;
        std::uint8_t* data = nullptr;
        int dataWidth = 0, dataHeight = 0;
        Image::Format format = Image::NoFormat;
        bool locked = false;
        bool failed = true;
    };

    explicit Texture(bool fromResource);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    virtual ~Texture();

    virtual bool createFilled(int width, int height, const Color& color, Image::Format format, Type type);
    virtual bool createFromData(int width, int height, const std::uint8_t* data, Image::Format format, Type type);
    // As registerFile; the file is converted to `format` when it loads.
    virtual bool registerFileWithFormat(const ystr& filename, Image::Format format, Type type, LoadMode loadMode);
    virtual bool registerFile(const ystr& filename, Type type, LoadMode loadMode);

    const ystr& getFilename() const { return filename; }
    Type getType() const { return type; }
    LoadMode getLoadMode() const { return loadMode; }
    Image::Format getFormat() const;
    int getDataFormat() const { return dataFormat; }
    Filter getFilter() const { return filter; }
    void setFilter(Filter value) { filter = value; }
    AddressMode getAddressMode() const { return addressMode; }
    void setAddressMode(AddressMode value) { addressMode = value; }
    bool isFromResource() const { return fromResource; }
    float getUVScaleX() const { return uvScaleX; }
    float getUVScaleY() const { return uvScaleY; }
    int getWidth() const;
    int getHeight() const;
    int getByteSize() const;
    int getLoadedByteSize() const;
    int getAsyncByteSize() const;
    bool isLoaded() const;
    bool isAsyncLoadQueued() const;
    bool isAsyncDataReady() const;
    ystr getDescription() const;

    // Loading state machine (main thread).
    bool load();
    bool loadAsync();
    void unload();
    void waitForAsyncLoad(float timeout);

    // Background steps (reader and decoder threads of the loader). The file is read into `stream`
    // from its start (its buffer is kept for the file); false when the load was discarded or the file
    // cannot be read.
    bool readAsyncStream(yktypes::Stream& stream);
    void decodeAsync(yktypes::Stream* stream);

    // Writing; all refused on immutable textures.
    bool clear();
    bool setPixel(int x, int y, const Color& color);
    bool fillRect(int x, int y, int w, int h, const Color& color);
    bool write(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* data, int dataWidth,
               int dataHeight, Image::Format dataFormat);
    Lock lock(int x, int y, int w, int h);
    Lock lockAll();
    bool unlock(Lock& lock, bool update);
    bool uploadRegion(int x, int y, int w, int h);

    // Power-of-two padding for devices that refuse other sizes.
    void calcPowerOfTwoSize(int& w, int& h);
    std::uint8_t* createPowerOfTwoData(int& w, int& h, const std::uint8_t* data);

protected:
    // The device half, implemented by each render system's texture class.
    virtual bool createDeviceTexture(const std::uint8_t* pixels, int byteSize, Type type) = 0;
    virtual void destroyDeviceTexture() = 0;
    virtual void assignDeviceFormat() = 0;
    virtual Lock lockDevice(int x, int y, int w, int h) = 0;
    virtual bool unlockDevice(Lock& lock, bool update) = 0;
    virtual bool writeDeviceRegion(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* data,
                                   int dataWidth, int dataHeight, Image::Format dataFormat) = 0;

    // For `createDeviceTexture` when the device made a padded w x h texture: writes the padded pixels
    // (edges repeated) into it and clears `uploadPending`, so the caller does not write them again.
    bool writePowerOfTwoData(int w, int h, const std::uint8_t* pixels);

    Image::Format nativeFormat() const;
    bool isWritable() const;

    ystr filename;
    Type type = Immutable;
    // Written under the mutex; read without it where a stale answer is harmless (whether the texture
    // is loaded, its format), since text and sprites ask for them with every draw.
    std::atomic<bool> loaded{false};
    LoadMode loadMode = Immediate;
    std::atomic<Image::Format> format{Image::NoFormat};
    int dataFormat = 0;
    int width = 0;
    int height = 0;
    float uvScaleX = 1.0f;
    float uvScaleY = 1.0f;
    int compressedSize = 0;
    Filter filter = Linear;
    AddressMode addressMode = Clamp;
    std::uint8_t* cpuData = nullptr;
    std::uint8_t* asyncData = nullptr;
    bool asyncQueued = false;
    bool asyncDiscarded = false;
    mutable yktypes::Mutex mutex;
    bool fromResource = false;
    bool uploadPending = true;

private:
    friend class AsyncTextureLoader;

    int byteSizeOf(int w, int h, Image::Format f) const;
    // Resets to an immediate texture of the size and format, with a CPU copy unless volatile or a render
    // target, and creates its device texture. `data` (pixels in `f`, or null for the CPU copy) is what
    // the device may read when it pads the texture.
    bool createImmediate(int w, int h, Image::Format f, Type t, const std::uint8_t* data);
    Image* decodeFile() const;
    void takeImageInfo(const Image& image);
    void endAsyncRead();
    // Discards a queued background load and waits until the loader has let go of the texture; called
    // before anything the loader reads changes.
    void dropAsyncLoad();
};

}  // namespace tarvo
