/*
 * Moves a texture's pixels between a file, an optional CPU copy and the device, whose side is left
 * to virtual methods. A texture is either created at once or only registered by name, in which
 * case load decodes the file, or takes pixels a background decode left, and uploads them. Writes
 * go through lock and unlock: into the CPU copy where there is one, followed by an upload of the
 * region, else into the device's lock buffer. The mutex guards asyncQueued, asyncDiscarded and
 * asyncData, through which the loader's reader and decoder threads hand their results to load.
 */
#include "tarvo/texture.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "tarvo/rendersystem.h"
#include "tarvo/textureloader.h"
#include "tarvolog.h"
#include "yktypes/exceptions.h"
#include "yktypes/log.h"
#include "yktypes/memorystream.h"
#include "yktypes/stream.h"

namespace tarvo {

using yktypes::Log;
using ScopeLock = yktypes::Mutex::ScopeLock;

namespace {

// Pixel buffers are malloc'ed like the images' own, so a decoded image's buffer can be taken over.
void freePixels(std::uint8_t* pixels) { std::free(pixels); }

// Zeroed, so a texture created without data starts from defined pixels. At least one byte is
// requested, because calloc may answer a request for none with null.
std::uint8_t* allocPixels(size_t byteSize) {
    return static_cast<std::uint8_t*>(std::calloc(byteSize > 0 ? byteSize : 1, 1));
}

// Whether a texture of these dimensions has a byte size, in any pixel format, that the int sizes
// of textures can hold.
bool isAddressable(int width, int height) {
    // Four bytes is the largest pixel assumed, and the product is formed in 64 bits so that it
    // cannot wrap before the test. A square of 23170 needs 2147395600 bytes and passes; one of
    // 23171 needs 2147580964 and does not.
    return width > 0 && height > 0 && std::int64_t(width) * height * 4 <= INT_MAX;
}

// Decodes an image from a file, a resource or a stream; null (never an exception) on failure.
template <typename Decode>
Image* decodeSafely(Decode decode) {
    try {
        return decode();
    } catch (const yktypes::exception&) {
    } catch (const std::exception&) {
    }
    return nullptr;
}

}  // namespace

// Only a texture made while a render system exists enters its list; the destructor takes it out
// again.
Texture::Texture(bool fromResource) : fromResource(fromResource) {
    if (renderSystem)
        renderSystem->textures.push_back(this);
}

Texture::~Texture() {
    // The subclass has to unload in its own destructor: by now its part of the object is gone, and
    // a virtual call from here would no longer reach its destroyDeviceTexture.
    if (loaded) {
        Log::error(kLogTag,
                   "Texture implementation does not call unload() in destructor! This cause problems and memory leaks!");
    }
    // Leave the render system's list before waiting, so that the loader's per-frame step cannot pick
    // this half-destroyed texture for an upload.
    if (renderSystem)
        renderSystem->textures.removeAll(this);
    // Must precede the freeing below, as a decoder thread may still be working with this object.
    dropAsyncLoad();
    freePixels(cpuData);
    cpuData = nullptr;
    ScopeLock guard(&mutex);
    asyncQueued = false;
    asyncDiscarded = false;
    AsyncTextureLoader::recyclePixels(asyncData);
    asyncData = nullptr;
}

// Cancels a queued background load and returns when the loader has finished with the texture. The
// methods that change the file name or format call this first.
void Texture::dropAsyncLoad() {
    {
        ScopeLock guard(&mutex);
        // The guard's scope ends before the wait, because the loader needs the mutex to clear
        // asyncQueued and the wait's own condition takes it too.
        if (!asyncQueued)
            return;
        asyncDiscarded = true;
    }
    // The reader and decoder threads read the file name and format of a queued texture: wait until the
    // loader has let go of it.
    waitForAsyncLoad(0);
}

// The format the device will really use for this one; without a render system, the texture's own.
Image::Format Texture::nativeFormat() const {
    const Image::Format f = format;
    return renderSystem ? renderSystem->getNativeTextureFormat(f) : f;
}

int Texture::byteSizeOf(int w, int h, Image::Format f) const {
    // A compressed image has no fixed size per pixel, so its recorded size wins over the product.
    // Otherwise 256 x 128 at 4 bytes a pixel gives 131072.
    if (compressedSize > 0)
        return compressedSize;
    return w * h * Image::getFormatBpp(f);
}

Image::Format Texture::getFormat() const {
    return format.load(std::memory_order_acquire);
}

int Texture::getWidth() const {
    int value;
    {
        // Only the copy is made under the mutex; the warning is written after it is released.
        ScopeLock guard(&mutex);
        value = width;
    }
    if (value == 0)
        Log::warnf(kLogTag, "Texture '%s' has width = 0 (possibly not loaded yet?)", filename.c_str());
    return value;
}

int Texture::getHeight() const {
    int value;
    {
        ScopeLock guard(&mutex);
        value = height;
    }
    if (value == 0)
        Log::warnf(kLogTag, "Texture '%s' has height = 0 (possibly not loaded yet?)", filename.c_str());
    return value;
}

int Texture::getByteSize() const {
    int w, h;
    Image::Format f;
    int size;
    {
        ScopeLock guard(&mutex);
        w = width;
        h = height;
        f = format;
        size = byteSizeOf(w, h, f);
    }
    if (w == 0 || h == 0 || f == 0)
        Log::warnf(kLogTag, "Texture '%s' has byteSize = 0 (possibly not loaded yet?)", filename.c_str());
    return size;
}

int Texture::getLoadedByteSize() const {
    ScopeLock guard(&mutex);
    // Silent zero instead of a warning, unlike getByteSize. This one needs loaded and
    // getAsyncByteSize needs it unset, so for one state of a texture at most one of the two is
    // nonzero.
    if (!loaded || width == 0 || height == 0 || format == 0)
        return 0;
    return byteSizeOf(width, height, format);
}

int Texture::getAsyncByteSize() const {
    ScopeLock guard(&mutex);
    if (asyncQueued || !asyncData || loaded || width == 0 || height == 0 || format == 0)
        return 0;
    return byteSizeOf(width, height, format);
}

bool Texture::isLoaded() const {
    return loaded.load(std::memory_order_acquire);
}

bool Texture::isAsyncLoadQueued() const {
    ScopeLock guard(&mutex);
    return asyncQueued;
}

bool Texture::isAsyncDataReady() const {
    ScopeLock guard(&mutex);
    // True between the end of a successful background decode and the load that uploads its pixels.
    return !asyncQueued && asyncData && !loaded;
}

ystr Texture::getDescription() const {
    ystr text;
    if (filename.empty()) {
        char address[40];
        // Two hex digits per pointer byte: 16 digits with 8-byte pointers, 20 characters with the
        // brackets and prefix, well within the buffer.
        std::snprintf(address, sizeof address, "<0x%0*" PRIXPTR ">", static_cast<int>(2 * sizeof(void*)),
                      reinterpret_cast<uintptr_t>(this));
        text = address;
    } else {
        text = "'" + filename + "'";
    }
    switch (type) {
        case Managed: text += " (managed)"; break;
        case Immutable: text += " (immutable)"; break;
        case Volatile: text += " (volatile)"; break;
        case RenderTarget: text += " (render target)"; break;
    }
    return text;
}

bool Texture::createFilled(int w, int h, const Color& color, Image::Format f, Type t) {
    if (!isAddressable(w, h)) {
        Log::errorf(kLogTag, "Cannot create texture with dimensions %d,%d!", w, h);
        return false;
    }
    bool created = createImmediate(w, h, f, t, nullptr);
    if (created)
        fillRect(0, 0, w, h, color);
    // The requested type is set last. An Immutable texture that had it earlier would be turned
    // away by isWritable and stay unfilled.
    type = t;
    return created;
}

bool Texture::createFromData(int w, int h, const std::uint8_t* data, Image::Format f, Type t) {
    if (!isAddressable(w, h)) {
        Log::errorf(kLogTag, "Cannot create texture with dimentions %d,%d!", w, h);
        return false;
    }
    bool created = createImmediate(w, h, f, t, data);
    // uploadPending still set means the device holds no pixels yet, so write fills the CPU copy,
    // if there is one, and uploads. If it is cleared, only the CPU copy remains to be filled.
    if (created && uploadPending)
        write(0, 0, w, h, 0, 0, data, w, h, f);
    else if (created && cpuData)
        std::memcpy(cpuData, data, static_cast<size_t>(byteSizeOf(w, h, format)));  // the device took them as they are
    type = t;
    return created;
}

// Shared start of createFilled and createFromData, which have checked the dimensions. Volatile and
// RenderTarget textures take the native format and no CPU copy; the others keep the format asked
// for and get a zeroed copy. Until the caller sets the final type, an Immutable texture counts as
// Managed.
bool Texture::createImmediate(int w, int h, Image::Format f, Type t, const std::uint8_t* data) {
    dropAsyncLoad();
    filename.clear();
    width = w;
    height = h;
    loadMode = Immediate;
    compressedSize = 0;
    freePixels(cpuData);
    cpuData = nullptr;
    if (t == Volatile || t == RenderTarget) {
        type = t;
        format = renderSystem ? renderSystem->getNativeTextureFormat(f) : f;
    } else {
        type = Managed;  // lets the caller's first write or fill reach even an immutable texture
        format = f;
        cpuData = allocPixels(byteSizeOf(w, h, format));
    }
    {
        ScopeLock guard(&mutex);
        AsyncTextureLoader::recyclePixels(asyncData);
        asyncData = nullptr;
        asyncQueued = false;
    }
    Log::write(kLogTag, "Creating texture: " + getDescription(), 4);
    dataFormat = 0;
    assignDeviceFormat();
    ScopeLock guard(&mutex);
    // Set before the creation, which may clear it when the device takes the pixels along; the
    // callers look at it afterwards.
    uploadPending = true;
    // The device only reads these pixels when it pads the texture, and then reads them as `format`.
    const std::uint8_t* devicePixels = data ? (f == format ? data : nullptr) : cpuData;
    loaded = createDeviceTexture(devicePixels, byteSizeOf(w, h, format), type);
    return loaded;
}

bool Texture::registerFileWithFormat(const ystr& name, Image::Format f, Type t, LoadMode mode) {
    bool ok = registerFile(name, t, mode);
    // Has to follow registerFile, which resets the format. A format set here makes the later
    // decode ask for exactly this one.
    format = f;
    return ok;
}

// Only records the name and opens nothing, so the answer is true even for a missing file; that
// shows at load. Size and format stay unset until a decode finds them.
bool Texture::registerFile(const ystr& name, Type t, LoadMode mode) {
    dropAsyncLoad();
    filename = name;
    type = t;
    loadMode = mode;
    width = 0;
    height = 0;
    format = Image::NoFormat;
    dataFormat = 0;
    compressedSize = 0;
    freePixels(cpuData);
    cpuData = nullptr;
    {
        ScopeLock guard(&mutex);
        AsyncTextureLoader::recyclePixels(asyncData);
        asyncData = nullptr;
        asyncQueued = false;
    }
    Log::write(kLogTag, "Registering texture: " + getDescription(), 4);
    return true;
}

void Texture::takeImageInfo(const Image& image) {
    width = image.width;
    height = image.height;
    format = image.format;
    dataFormat = image.dataFormat;
    // Zero for uncompressed images, which makes byteSizeOf compute the size from the dimensions
    // again.
    compressedSize = image.dataFormat != 0 ? image.compressedSize : 0;
}

Image* Texture::decodeFile() const {
    return decodeSafely([this]() -> Image* {
        // A format already set is requested from the decoder, otherwise the image chooses. After
        // an Immutable file texture was uploaded, format is the native one, so a reload decodes
        // straight to that.
        if (fromResource)
            return format != 0 ? Image::createFromResource(filename, format) : Image::createFromResource(filename);
        return format != 0 ? Image::createFromFile(filename, format) : Image::createFromFile(filename);
    });
}

// Takes pixels from the first source that has them: the CPU copy, a finished background decode,
// then the file. It creates the device texture, uploads what the creation did not take, and
// finally decides who keeps the buffer. False leaves the texture unloaded, and a later call may
// try again.
bool Texture::load() {
    // Every bind asks: a loaded texture answers without the lock.
    if (loaded.load(std::memory_order_acquire))
        return true;
    // A queued background load is waited for first; afterwards its pixels are uploaded below (or were
    // uploaded by the loader's step meanwhile), and a failed decode falls back to decoding here.
    for (;;) {
        {
            ScopeLock guard(&mutex);
            if (loaded)
                return true;
            // Withdraws a discard that unload left behind, so that a decode still running keeps
            // its pixels for this call.
            asyncDiscarded = false;
            if (!asyncQueued)
                break;
        }
        waitForAsyncLoad(0);
    }

    std::uint8_t* pixels = nullptr;
    bool decodedInBackground = false;
    {
        ScopeLock guard(&mutex);
        if (cpuData) {
            pixels = cpuData;
        } else if (asyncData) {
            pixels = asyncData;
            // Ownership moves to `pixels`; left in place, the buffer would be recycled a second
            // time by unload or the destructor.
            asyncData = nullptr;
            decodedInBackground = true;
        }
    }
    // Pixels not kept go back where they came from: the loader's decoders reuse theirs.
    const auto dropPixels = [decodedInBackground](std::uint8_t* dropped) {
        if (decodedInBackground)
            AsyncTextureLoader::recyclePixels(dropped);
        else
            freePixels(dropped);
    };
    if (decodedInBackground)
        Log::write(kLogTag, "Uploading async texture: " + getDescription(), 4);
    else
        Log::write(kLogTag, "Loading texture: " + getDescription(), 4);

    // A Volatile or RenderTarget texture of known size is recreated without pixels. Whatever else
    // arrives here without them needs a file.
    if (!pixels && !((type == Volatile || type == RenderTarget) && width > 0 && height > 0)) {
        if (filename.empty()) {
            Log::error(kLogTag, "No filename for texture specified!");
            return false;
        }
        Image* image = decodeFile();
        if (!image || !image->data) {
            if (image)
                Image::destroy(image);
            Log::error(kLogTag, "Failed to load texture: " + getDescription());
            return false;
        }
        takeImageInfo(*image);
        pixels = image->data;
        // The buffer is taken out of the image first, so that destroying the image does not free
        // it.
        image->data = nullptr;
        Image::destroy(image);
    }

    const int byteSize = pixels ? byteSizeOf(width, height, format) : 0;
    assignDeviceFormat();
    bool created;
    {
        ScopeLock guard(&mutex);
        uploadPending = true;
        loaded = createDeviceTexture(pixels, byteSize, type);
        created = loaded;
    }
    if (!created) {
        // The CPU copy survives a failed creation for the next attempt; a buffer from a decode
        // belongs to nobody else and is given back.
        if (pixels != cpuData)
            dropPixels(pixels);
        return false;
    }

    if (pixels) {
        bool uploaded = true;
        if (uploadPending) {
            // The switch also carries an Immutable texture past isWritable. The real type returns
            // right after, before the decision below on keeping the pixels.
            const Type saved = type;
            type = Volatile;  // pixels already in the native format go straight to the device
            uploaded = write(0, 0, width, height, 0, 0, pixels, width, height, format);
            type = saved;
        }
        if (!uploaded) {
            // A device texture without its pixels is not a loaded texture; the next load tries again.
            Log::error(kLogTag, "Failed to load texture: " + getDescription());
            destroyDeviceTexture();
            {
                ScopeLock guard(&mutex);
                loaded = false;
                uploadPending = true;
            }
            if (pixels != cpuData)
                dropPixels(pixels);
            return false;
        }
        // These types live on the device alone, and format now names what lies there. Managed
        // textures keep their pixels for later writes, and an Immutable one without a file name
        // keeps them because there is no file to decode again.
        if (type == Volatile || type == RenderTarget || (type == Immutable && !filename.empty())) {
            if (pixels == cpuData)
                cpuData = nullptr;
            dropPixels(pixels);
            format = nativeFormat();
        } else if (pixels != cpuData) {
            freePixels(cpuData);
            // From here the texture owns the buffer, also one that came from the loader's decoder.
            cpuData = pixels;
        }
    } else if (type == Volatile) {
        // Gives the new texture defined contents. This does not recurse: clear locks through load,
        // which returns at once because loaded is already set.
        clear();
    }
    return true;
}

// Queues a background decode; the pixels reach the device only with a later load. False also means
// there is nothing to do, as the texture is loaded or its pixels wait already. A texture that
// needs no decoding answers true with a warning, and one already queued answers true and loses a
// pending discard.
bool Texture::loadAsync() {
    ScopeLock guard(&mutex);
    if (asyncData || loaded)
        return false;
    if (cpuData || ((type == Volatile || type == RenderTarget) && width > 0 && height > 0)) {
        Log::warn(kLogTag, "This texture type does not support async loading!");
        return true;
    }
    if (filename.empty()) {
        Log::error(kLogTag, "No filename for texture specified!");
        return false;
    }
    asyncDiscarded = false;
    if (!asyncQueued)
        asyncQueued = AsyncTextureLoader::queue(this);
    return asyncQueued;
}

// Gives up the device texture and any background result, but keeps the CPU copy, so the next load
// can upload it again without decoding.
void Texture::unload() {
    destroyDeviceTexture();
    ScopeLock guard(&mutex);
    loaded = false;
    // The decode is not waited for here; decodeAsync sees the mark and throws its result away.
    if (asyncQueued)
        asyncDiscarded = true;
    AsyncTextureLoader::recyclePixels(asyncData);
    asyncData = nullptr;
    uploadPending = true;
}

// Call without holding the mutex: the condition takes it, and the decoder needs it to clear
// asyncQueued.
void Texture::waitForAsyncLoad(float timeout) {
    AsyncTextureLoader::prioritize(this);
    AsyncTextureLoader::wait(timeout, [this] {
        ScopeLock guard(&mutex);
        return !asyncQueued;
    });
}

// Reads the file of a queued texture into the stream without holding the mutex. A false answer
// leaves asyncQueued set; endAsyncRead clears it, and until then a thread waiting for this texture
// goes on waiting.
bool Texture::readAsyncStream(yktypes::Stream& stream) {
    {
        ScopeLock guard(&mutex);
        if (!asyncQueued || asyncDiscarded)
            return false;
    }
    bool readFailed = false;
    try {
        // The memory stream reads the whole file straight into its buffer.
        stream.clear(stream.getCapacity());
        if (fromResource) {
            yktypes::Resource source(filename);
            stream.writeFromStream(source);
        } else {
            yktypes::File source(filename, yktypes::FileBase::READ);
            stream.writeFromStream(source);
        }
        // Back to the start, since writing left the position at the end and the decoder reads from
        // there on.
        stream.seek(0, yktypes::StreamBase::START);
    } catch (const yktypes::exception&) {
        readFailed = true;
    } catch (const std::exception&) {
        readFailed = true;
    }
    if (readFailed) {
        // A file that vanished or cannot be read: the texture leaves the queue, and a later `load`
        // reports its own error.
        Log::error(kLogTag, "Failed to load async texture: " + getDescription());
        return false;
    }
    // Asked again, because unload or dropAsyncLoad may have discarded the load during the read.
    ScopeLock guard(&mutex);
    return asyncQueued && !asyncDiscarded;
}

void Texture::endAsyncRead() {
    ScopeLock guard(&mutex);
    asyncQueued = false;
    asyncDiscarded = false;
}

// Decodes the stream that readAsyncStream filled and leaves the pixels in asyncData for load. Each
// way out clears asyncQueued, on which waitForAsyncLoad depends.
void Texture::decodeAsync(yktypes::Stream* stream) {
    {
        ScopeLock guard(&mutex);
        if (!asyncQueued || asyncDiscarded || asyncData || loaded) {
            asyncQueued = false;
            asyncDiscarded = false;
            return;
        }
    }
    Log::write(kLogTag, "Loading async texture: " + getDescription(), 4);
    const ystr extension = "." + yktypes::FileBase::getExtension(filename);
    // Copied once, so the test and the call below use the same value.
    const Image::Format wanted = format;
    Image* image = decodeSafely([&]() -> Image* {
        return wanted != 0 ? Image::createFromStream(*stream, extension, wanted)
                           : Image::createFromStream(*stream, extension);
    });
    if (!image || !image->data) {
        if (image)
            Image::destroy(image);
        Log::error(kLogTag, "Failed to load async texture: " + getDescription());
        ScopeLock guard(&mutex);
        asyncQueued = false;
        asyncDiscarded = false;
        return;
    }
    {
        // Everything the decode found is published under the mutex, together with the pixels.
        ScopeLock guard(&mutex);
        // The decode ran without the mutex, so a discard may have come in meanwhile; the pixels
        // then stay with the image and are recycled below.
        if (asyncQueued && !asyncDiscarded) {
            takeImageInfo(*image);
            asyncData = image->data;
            image->data = nullptr;
        }
        asyncQueued = false;
        asyncDiscarded = false;
    }
    AsyncTextureLoader::recyclePixels(image->data);
    // The pixels have gone to asyncData or back to the loader by now, so the image must not free
    // them.
    image->data = nullptr;
    Image::destroy(image);
}

bool Texture::isWritable() const {
    if (type != Immutable)
        return true;
    Log::warn(kLogTag, "Cannot write texture: " + getDescription());
    return false;
}

// With a CPU copy the lock covers the whole buffer and touches no device; the region is only
// noted, and dx and dy tell unlock what to upload. Without one the texture is loaded first and the
// device supplies the memory. Check `failed` before using the data, and pair each successful lock
// with unlock.
Texture::Lock Texture::lock(int x, int y, int w, int h) {
    if (cpuData) {
        Lock result;
        result.x = x;
        result.y = y;
        result.w = w;
        result.h = h;
        result.dx = x;
        result.dy = y;
        result.data = cpuData;
        result.dataWidth = width;
        result.dataHeight = height;
        result.format = format;
        result.locked = true;
        result.failed = false;
        return result;
    }
    if (!load())
        return Lock();
    return lockDevice(x, y, w, h);
}

Texture::Lock Texture::lockAll() { return lock(0, 0, width, height); }

bool Texture::unlock(Lock& locked, bool update) {
    // True from unlockDevice means the lock was the device's and is settled. Otherwise the CPU
    // copy was written, and its region still has to be sent.
    if (unlockDevice(locked, update))
        return update;
    if (!locked.failed && update)
        return uploadRegion(locked.dx, locked.dy, locked.w, locked.h);
    return false;
}

// Sends a region of the CPU copy to the device, directly when the formats agree, else converted
// through a device lock. It needs a CPU copy and fails without one.
bool Texture::uploadRegion(int x, int y, int w, int h) {
    if (!isLoaded() && !load())
        return false;
    if (!cpuData)
        return false;
    // Writes into the CPU copy are cut at its edges; the region sent to the device is cut the same way.
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    // The sum is formed in 64 bits so that a large w cannot overflow. For a width of 100, x = -10
    // with w = 30 leaves columns 0 to 19, and x = 90 with w = 30 leaves 90 to 99.
    const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t(x) + w, width));
    const int y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t(y) + h, height));
    // A region entirely outside the texture counts as done, as there is nothing to send.
    if (x1 <= x0 || y1 <= y0)
        return true;
    x = x0;
    y = y0;
    w = x1 - x0;
    h = y1 - y0;
    if (format == nativeFormat() && writeDeviceRegion(x, y, w, h, x, y, cpuData, width, height, format))
        return true;
    Lock target = lockDevice(x, y, w, h);
    if (target.failed)
        return false;
    const bool ok = Image::write(x, y, w, h, target.x, target.y, cpuData, width, height, format, target.data,
                                 target.dataWidth, target.dataHeight, target.format);
    // Needed after a failed conversion too, since it releases the lock.
    unlockDevice(target, true);
    return ok;
}

bool Texture::clear() {
    if (!isWritable())
        return false;
    Lock target = lockAll();
    if (target.failed)
        return false;
    const int bpp = Image::getFormatBpp(target.format);
    if (bpp > 0) {
        // Row by row: device locks have a pitch, padded textures a larger row than the used width.
        for (int row = 0; row < target.h; ++row) {
            // Row 2 of a lock with y = 4, x = 8, a data width of 256 and 4 bytes a pixel starts at
            // (6 * 256 + 8) * 4 = byte 6176.
            std::uint8_t* start = target.data + (static_cast<size_t>(target.y + row) * target.dataWidth + target.x) * bpp;
            std::memset(start, 0, static_cast<size_t>(target.w) * bpp);
        }
    } else {
        // Formats without a whole number of bytes per pixel cannot be addressed by row, so the
        // full byte size is cleared.
        std::memset(target.data, 0, byteSizeOf(width, height, format));
    }
    return unlock(target, true);
}

bool Texture::setPixel(int x, int y, const Color& color) {
    if (!isWritable())
        return false;
    Lock target = lock(x, y, 1, 1);
    if (target.failed)
        return false;
    const bool ok = Image::setPixel(target.x, target.y, color, target.data, target.dataWidth, target.dataHeight,
                                    target.format);
    // Unlocked in either case; ok only decides whether the change is uploaded.
    unlock(target, ok);
    return ok;
}

bool Texture::fillRect(int x, int y, int w, int h, const Color& color) {
    if (w == 1 && h == 1)
        return setPixel(x, y, color);
    if (!isWritable())
        return false;
    Lock target = lock(x, y, w, h);
    if (target.failed)
        return false;
    const bool ok = Image::fillRect(target.x, target.y, target.w, target.h, color, target.data, target.dataWidth,
                                    target.dataHeight, target.format);
    unlock(target, ok);
    return ok;
}

// Copies a rectangle of foreign pixels to dx, dy. The parameter dataFormat hides the member of
// that name. Native pixels for a Volatile or RenderTarget texture go straight to the device; if it
// declines them, or for other types and formats, the way is lock, a converting copy and unlock.
bool Texture::write(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* data, int dataWidth,
                    int dataHeight, Image::Format dataFormat) {
    if (!isWritable())
        return false;
    if ((type == Volatile || type == RenderTarget) && dataFormat == nativeFormat()) {
        if ((isLoaded() || load()) &&
            writeDeviceRegion(sx, sy, sw, sh, dx, dy, data, dataWidth, dataHeight, dataFormat))
            return true;
    }
    Lock target = lock(dx, dy, sw, sh);
    if (target.failed)
        return false;
    // Reloading a managed texture writes its own CPU copy: nothing to copy then, only the upload.
    const bool ok = data == target.data ||
                    Image::write(sx, sy, sw, sh, target.x, target.y, data, dataWidth, dataHeight, dataFormat,
                                 target.data, target.dataWidth, target.dataHeight, target.format);
    // After a failed copy this releases the lock without uploading, and the result is false.
    return unlock(target, ok);
}

void Texture::calcPowerOfTwoSize(int& w, int& h) {
    auto nextPowerOfTwo = [](int value) {
        // Subtracting one first keeps exact powers as they are: 256 becomes 255 and returns to
        // 256. For 300, the shifts fill 299 up to 511, and adding one gives 512.
        unsigned int v = static_cast<unsigned int>(value) - 1u;
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        return static_cast<int>(v + 1u);
    };
    w = nextPowerOfTwo(width);
    h = nextPowerOfTwo(height);
    if (width < w || height < h) {
        // Wrapping would show the padding, hence Clamp. The scales map 0..1 onto the used part: a
        // width of 300 in 512 gives 0.5859375.
        addressMode = Clamp;
        uvScaleX = static_cast<float>(width) / static_cast<float>(w);
        uvScaleY = static_cast<float>(height) / static_cast<float>(h);
    }
}

// Returns a new w x h buffer, which the caller frees, with the picture at its top left; null when
// the format has no bytes per pixel, the data is missing or the picture does not fit.
std::uint8_t* Texture::createPowerOfTwoData(int& w, int& h, const std::uint8_t* data) {
    const int bpp = Image::getFormatBpp(format);
    if (bpp == 0 || !data || w < width || h < height || width <= 0 || height <= 0)
        return nullptr;
    std::uint8_t* padded = allocPixels(static_cast<size_t>(w) * h * bpp);
    if (!padded)
        return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    const size_t paddedRowBytes = static_cast<size_t>(w) * bpp;
    // A 3 x 2 picture padded to 4 x 4 at 4 bytes a pixel copies 12 bytes into each 16-byte row,
    // then column 2 into column 3.
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = padded + y * paddedRowBytes;
        std::memcpy(row, data + y * rowBytes, rowBytes);
        // The last column repeats over the padding, so filtering at the used edge stays clean.
        const std::uint8_t* edge = row + rowBytes - bpp;
        for (int x = width; x < w; ++x)
            std::memcpy(row + static_cast<size_t>(x) * bpp, edge, bpp);
    }
    // This row has its padding already, so repeating it also fills the corner, with the picture's
    // last texel.
    const std::uint8_t* lastRow = padded + (height - 1) * paddedRowBytes;
    for (int y = height; y < h; ++y)
        std::memcpy(padded + y * paddedRowBytes, lastRow, paddedRowBytes);
    return padded;
}

bool Texture::writePowerOfTwoData(int w, int h, const std::uint8_t* pixels) {
    std::uint8_t* padded = createPowerOfTwoData(w, h, pixels);
    if (!padded)
        return false;
    const bool ok = writeDeviceRegion(0, 0, w, h, 0, 0, padded, w, h, format);
    freePixels(padded);
    // The pixels went up in padded form; a flag still set would make load or createFromData write
    // them again.
    uploadPending = false;
    return ok;
}

}  // namespace tarvo
