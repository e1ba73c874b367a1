/*
 * Decodes icon, cursor and animated cursor files from memory into top-down BGRA pictures and a
 * list of timed steps. parseCursorFile picks the path by the leading tag: a directory yields one
 * picture, while an animation collects its chunks first and then runs each picture through the
 * same directory decoder. The decoders read through Bytes views that point into the caller's
 * buffer, so that buffer must outlive the parse. A failed check throws Corrupt, which
 * parseCursorFile turns into its error text.
 */
#include "cursorfile.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tarvo {
namespace {

constexpr int maxSide = 256;                        // the largest picture a directory can describe
constexpr std::size_t maxAnimationFrames = 4096;
// Room for exactly 256 pictures of 256 x 256; one more pixel fails.
constexpr std::size_t maxAnimationPixels = 1 << 24;  // all pictures of one animation together

// Thrown inside the reader, turned into the parse error at the top.
struct Corrupt {
    // Points at a string literal, so nothing has to be freed when the exception is caught.
    const char* reason;
};

// A view that owns nothing; copying it copies only the pointer and the size.
struct Bytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    // The `length` bytes at `offset`, or the reason when they are not all there.
    Bytes sub(std::size_t offset, std::size_t length, const char* reason) const {
        // Comparing length with what remains after offset avoids adding the two, a sum that could
        // wrap round and pass the check.
        if (offset > size || length > size - offset) throw Corrupt{reason};
        return Bytes{data + offset, length};
    }
    std::uint16_t u16(std::size_t offset) const {
        // Called for its bounds check alone; the returned view is dropped. The bytes are then
        // joined low byte first, so 34 12 reads as 0x1234 on any host.
        sub(offset, 2, "the file ends inside a header");
        return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
    }
    std::uint32_t u32(std::size_t offset) const {
        sub(offset, 4, "the file ends inside a header");
        return static_cast<std::uint32_t>(data[offset]) | static_cast<std::uint32_t>(data[offset + 1]) << 8 |
               static_cast<std::uint32_t>(data[offset + 2]) << 16 | static_cast<std::uint32_t>(data[offset + 3]) << 24;
    }
    bool startsWith(const char* tag, std::size_t length, std::size_t offset = 0) const {
        // Too few bytes count as a mismatch rather than an error, so tags can be tested at any
        // offset without a size check first.
        return offset <= size && length <= size - offset && std::memcmp(data + offset, tag, length) == 0;
    }
};

bool isPng(const Bytes& b) { return b.startsWith("\x89PNG\r\n\x1a\n", 8); }

void finishImage(CursorImage& image, int hotX, int hotY) {
    // Needs a picture at least one pixel wide and high, or the clamp range would be empty. Both
    // decoders refuse zero sizes before this runs. A hot spot of 40 in a 32-pixel picture becomes
    // 31.
    image.hotX = std::clamp(hotX, 0, image.width - 1);
    image.hotY = std::clamp(hotY, 0, image.height - 1);
}

// Uses libpng's simplified API in two stages: the first reads the header, so the size can be
// refused before memory is allocated for the pixels. The hot spot stays at 0, 0 until
// decodeDirectory sets it.
CursorImage decodePng(const Bytes& b) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    // libpng checks this field, so it has to be set after the memset and before the first call.
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, b.data, b.size)) {
        png_image_free(&png);
        throw Corrupt{"a PNG picture is corrupt"};
    }
    if (png.width == 0 || png.height == 0 || png.width > maxSide || png.height > maxSide) {
        png_image_free(&png);
        throw Corrupt{"a picture is larger than 256 pixels"};
    }
    // Must come before PNG_IMAGE_SIZE, which derives the byte count from the format. It also makes
    // libpng convert palette, grey or 16-bit pictures to the B, G, R, A bytes CursorImage holds.
    png.format = PNG_FORMAT_BGRA;
    CursorImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.bgra.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows, top row first. No background colour is needed
    // because the output format keeps alpha.
    if (!png_image_finish_read(&png, nullptr, image.bgra.data(), 0, nullptr)) {
        png_image_free(&png);
        throw Corrupt{"a PNG picture is corrupt"};
    }
    return image;
}

// A device-independent bitmap as stored in icon and cursor files: a header, a palette for up to
// eight bits per pixel, the colour rows and then the one-bit transparency mask, both bottom-up,
// the header's height counting both.
CursorImage decodeBitmap(const Bytes& b) {
    const std::uint32_t headerSize = b.u32(0);
    // The fields read below reach up to byte 36, so a header of at least 40 bytes covers them all.
    if (headerSize < 40 || headerSize > b.size) throw Corrupt{"a bitmap header is corrupt"};
    const std::int32_t width = static_cast<std::int32_t>(b.u32(4));
    const std::int32_t doubleHeight = static_cast<std::int32_t>(b.u32(8));
    const int bits = b.u16(14);
    // Bounding both sides here keeps the stride and buffer sizes computed below small. A negative
    // height, which marks a top-down bitmap, is refused too.
    if (width <= 0 || width > maxSide || doubleHeight < 2 || doubleHeight > 2 * maxSide)
        throw Corrupt{"a bitmap has an impossible size"};
    if (b.u32(16) != 0) throw Corrupt{"a bitmap is compressed"};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        throw Corrupt{"a bitmap has an unsupported colour depth"};
    // A stored height of 64 means 32 colour rows and 32 mask rows.
    const int height = doubleHeight / 2;

    // Up to eight bits the pixels are palette indices; deeper pixels may still be preceded by a
    // palette (the header's count of colours used), which they don't use.
    const std::uint32_t used = b.u32(32);
    // A zero count stands for the full palette of the depth: 16 entries at 4 bits, none at 24 or
    // 32. The limit that follows also bounds the multiplication by 4.
    const std::size_t colours = used ? used : (bits <= 8 ? 1u << bits : 0u);
    if (colours > 256) throw Corrupt{"a bitmap palette is too large"};
    const Bytes palette = b.sub(headerSize, colours * 4, "a bitmap palette lies outside the file");
    // Rows are padded to four bytes: 10 pixels at 24 bits take 240 bits, which round up to 256, or
    // 32 bytes.
    const std::size_t colourStride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    const std::size_t colourOffset = headerSize + colours * 4;
    const Bytes colourRows = b.sub(colourOffset, colourStride * height, "bitmap rows lie outside the file");
    const std::size_t maskOffset = colourOffset + colourRows.size;
    // Only a 32-bit picture may go without a mask, because it can carry alpha of its own. The
    // other depths have no other source of transparency, so a short file fails.
    const bool hasMask = maskOffset <= b.size && maskStride * height <= b.size - maskOffset;
    if (!hasMask && bits != 32) throw Corrupt{"a bitmap mask lies outside the file"};

    CursorImage image;
    image.width = width;
    image.height = height;
    image.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so output row 0 comes from the last stored row.
        const std::uint8_t* row = colourRows.data + colourStride * (height - 1 - y);
        std::uint8_t* out = image.bgra.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            if (bits == 32 || bits == 24) {
                const std::uint8_t* px = row + static_cast<std::size_t>(x) * (bits / 8);
                out[0] = px[0];
                out[1] = px[1];
                out[2] = px[2];
                // Alpha stays 0 at 24 bits, which keeps anyAlpha false and sends the picture on to
                // the mask pass.
                out[3] = bits == 32 ? px[3] : 0;
                anyAlpha = anyAlpha || out[3] != 0;
                continue;
            }
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 starts at bit 4, so
            // the shift is 8 - 4 - 4 = 0 and the low half of the byte is taken.
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            // Palette entries are four bytes in B, G, R order with a spare fourth, hence the copy
            // of three. A file may declare fewer colours than the depth allows, so an index past
            // the palette gives black instead of a read beyond it.
            if (index < colours) std::memcpy(out, palette.data + index * 4, 3);
            else std::memset(out, 0, 3);
            out[3] = 0;
        }
    }
    if (anyAlpha) return image;  // a 32-bit picture carries its own transparency

    // The mask: a set bit over black is transparent, over a colour it inverts the screen, which
    // a colour cursor cannot do: it is shown black, as X shows such pixels.
    for (int y = 0; y < height; ++y) {
        // Without a mask the row stays null and every pixel comes out opaque; this happens for a
        // 32-bit picture whose alpha bytes are all zero.
        const std::uint8_t* row = hasMask ? b.data + maskOffset + maskStride * (height - 1 - y) : nullptr;
        std::uint8_t* out = image.bgra.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const bool masked = row && ((row[x / 8] >> (7 - x % 8)) & 1);
            if (!masked) {
                out[3] = 255;
            } else {
                // Has to be worked out before the next line clears the colour it tests.
                const bool coloured = out[0] | out[1] | out[2];
                out[0] = out[1] = out[2] = 0;
                out[3] = coloured ? 255 : 0;
            }
        }
    }
    return image;
}

// An icon or cursor directory: the entry nearest to the preferred size, the deeper one on a tie.
CursorImage decodeDirectory(const Bytes& file) {
    // The size test guards the count at offset 4 as well; entries of 16 bytes each follow the
    // 6-byte header.
    if (file.size < 6 || file.u16(0) != 0) throw Corrupt{"not a cursor file"};
    const int type = file.u16(2);
    const int count = file.u16(4);
    if (type != 1 && type != 2) throw Corrupt{"not a cursor file"};
    if (count == 0) throw Corrupt{"the cursor file holds no picture"};
    // Checks the whole table at once, so the loop can index file.data directly.
    file.sub(6, static_cast<std::size_t>(count) * 16, "the picture directory lies outside the file");

    int best = -1, bestDistance = INT_MAX, bestDepth = -1;
    for (int i = 0; i < count; ++i) {
        const std::size_t entry = 6 + static_cast<std::size_t>(i) * 16;
        const std::uint32_t length = file.u32(entry + 8), offset = file.u32(entry + 12);
        // One bad entry is passed over, so a file with another usable picture still loads.
        if (offset > file.size || length > file.size - offset) continue;
        const Bytes data{file.data + offset, length};
        // The directory has one byte per side, and 0 stands for 256.
        const int width = file.data[entry] ? file.data[entry] : 256;
        const int height = file.data[entry + 1] ? file.data[entry + 1] : 256;
        const int distance = std::abs(width - preferredCursorSize) + std::abs(height - preferredCursorSize);
        // For bitmaps the depth is read from the picture's own header, since in cursor files the
        // directory fields at that place hold the hot spot. PNG counts as 32 bits, and data too
        // short for the field as 0.
        const int depth = isPng(data) ? 32 : (data.size >= 16 ? data.u16(14) : 0);
        // Entries of 16 x 16 and 48 x 48 are both 32 away from the preferred size, so depth
        // decides between them. On a full tie the earlier entry stays, as the comparison is
        // strict.
        if (distance < bestDistance || (distance == bestDistance && depth > bestDepth)) {
            best = i;
            bestDistance = distance;
            bestDepth = depth;
        }
    }
    if (best < 0) throw Corrupt{"every picture lies outside the file"};

    const std::size_t entry = 6 + static_cast<std::size_t>(best) * 16;
    const Bytes data = file.sub(file.u32(entry + 12), file.u32(entry + 8), "a picture lies outside the file");
    CursorImage image = isPng(data) ? decodePng(data) : decodeBitmap(data);
    // Icons have no hot spot: Windows puts it in their middle.
    if (type == 2) finishImage(image, file.u16(entry + 4), file.u16(entry + 6));
    else finishImage(image, image.width / 2, image.height / 2);
    return image;
}

bool chunkIs(const Bytes& b, std::size_t offset, const char* id) { return b.startsWith(id, 4, offset); }

// An animated cursor: a RIFF "ACON" file with an "anih" header, the pictures as icon or cursor
// files in a "fram" list, and optional "seq " (picture order) and "rate" (step lengths) chunks.
CursorFile decodeAnimation(const Bytes& file) {
    if (!chunkIs(file, 8, "ACON")) throw Corrupt{"not an animated cursor"};
    const std::uint32_t riffSize = file.u32(4);
    // The tag at offset 8 has already matched, so the file has at least 12 bytes and the
    // subtraction can't wrap. The minimum of 4 covers that tag, which the RIFF size counts.
    if (riffSize < 4 || riffSize > file.size - 8) throw Corrupt{"the animated cursor is truncated"};
    // Chunks are sought only within the declared RIFF size; bytes after it are ignored.
    const Bytes riff = file.sub(0, 8 + static_cast<std::size_t>(riffSize), "the animated cursor is truncated");

    Bytes header, rates, sequence;
    std::vector<Bytes> pictures;
    // Calls visit with each chunk's offset and body. The start position must not exceed the area's
    // size, or the unsigned subtraction in the loop condition would wrap.
    auto forEachChunk = [](const Bytes& area, std::size_t pos, auto&& visit) {
        while (area.size - pos >= 8) {
            const std::uint32_t length = area.u32(pos + 4);
            const Bytes body = area.sub(pos + 8, length, "a chunk runs past the end of the file");
            visit(pos, body);
            pos += 8 + static_cast<std::size_t>(length) + (length & 1);  // chunks are padded to even sizes
            // The last chunk may lack its padding byte: a 5-byte body advances by 14 when only 13
            // bytes remain. Leaving here stops the loop condition from wrapping.
            if (pos > area.size) break;
        }
    };
    forEachChunk(riff, 12, [&](std::size_t pos, const Bytes& body) {
        if (chunkIs(riff, pos, "anih")) {
            // The first header wins, whereas a repeated rate or sequence chunk replaces the one
            // before.
            if (!header.data) header = body;
        } else if (chunkIs(riff, pos, "rate")) {
            rates = body;
        } else if (chunkIs(riff, pos, "seq ")) {
            sequence = body;
        } else if (chunkIs(riff, pos, "LIST") && chunkIs(body, 0, "fram")) {
            forEachChunk(body, 4, [&](std::size_t inner, const Bytes& picture) {
                if (!chunkIs(body, inner, "icon")) return;
                if (pictures.size() >= maxAnimationFrames) throw Corrupt{"the animation has too many pictures"};
                // Keeps only a view; decoding waits until the header and the steps have been
                // checked.
                pictures.push_back(picture);
            });
        }
    });

    if (!header.data || header.size < 36) throw Corrupt{"the animation header is missing"};
    const std::uint32_t frameCount = header.u32(4), stepCount = header.u32(8);
    const std::uint32_t defaultRate = header.u32(28), flags = header.u32(32);
    if (!(flags & 1)) throw Corrupt{"the animation's pictures are raw bitmaps"};
    // Surplus pictures are allowed and ignored. The check also holds frameCount to
    // maxAnimationFrames, so the later reserve stays small.
    if (frameCount == 0 || frameCount > pictures.size()) throw Corrupt{"the animation lacks pictures"};

    CursorFile result;
    // The header's step count matters only with a sequence; otherwise each picture is one step, in
    // file order.
    const std::size_t steps = sequence.data ? stepCount : frameCount;
    if (steps == 0) throw Corrupt{"the animation has no steps"};
    // Runs before the resize, so a huge step count in a small file can't cause a huge allocation.
    // Dividing the size avoids multiplying the count.
    if (sequence.data && sequence.size / 4 < steps) throw Corrupt{"the step sequence is too short"};
    if (rates.data && rates.size / 4 < steps) throw Corrupt{"the step rates are too short"};
    result.steps.resize(steps);
    for (std::size_t i = 0; i < steps; ++i) {
        const std::uint32_t picture = sequence.data ? sequence.u32(i * 4) : static_cast<std::uint32_t>(i);
        if (picture >= frameCount) throw Corrupt{"a step shows a picture that does not exist"};
        const std::uint32_t rate = rates.data ? rates.u32(i * 4) : defaultRate;
        result.steps[i].image = static_cast<int>(picture);
        // Capped so that the cast can't turn a large rate into a negative length, which
        // cycleJiffies would add up as an enormous unsigned number.
        result.steps[i].jiffies = static_cast<int>(std::min<std::uint32_t>(rate, INT_MAX));
    }

    std::size_t pixels = 0;
    result.images.reserve(frameCount);
    for (std::size_t i = 0; i < frameCount; ++i) {
        result.images.push_back(decodeDirectory(pictures[i]));
        pixels += result.images.back().bgra.size() / 4;
        // Tested after each picture, so decoding stops at most one picture past the limit.
        if (pixels > maxAnimationPixels) throw Corrupt{"the animation is too large"};
    }
    return result;
}

}  // namespace

std::uint64_t CursorFile::cycleJiffies() const {
    std::uint64_t total = 0;
    // Summed in 64 bits, as a few steps of INT_MAX would overflow an int.
    for (const CursorStep& step : steps) total += static_cast<std::uint64_t>(step.jiffies);
    return total;
}

std::size_t CursorFile::stepAt(std::uint64_t milliseconds) const {
    const std::uint64_t cycle = cycleJiffies();
    if (cycle == 0) return 0;
    // Whole seconds and the remainder are converted apart, so a large time doesn't overflow when
    // multiplied by 60. With steps of 10 and 20 jiffies, 1250 ms gives 60 + 15 = 75, and 75 % 30 =
    // 15 lies 5 jiffies into the second step.
    std::uint64_t t = (milliseconds / 1000 * 60 + milliseconds % 1000 * 60 / 1000) % cycle;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (t < static_cast<std::uint64_t>(steps[i].jiffies)) return i;
        t -= static_cast<std::uint64_t>(steps[i].jiffies);
    }
    return steps.size() - 1;  // not reached: t < cycle
}

bool parseCursorFile(const std::uint8_t* data, std::size_t size, CursorFile& out, std::string& error) {
    out = CursorFile{};
    // A null pointer is given size 0, so the bounds checks refuse it whatever size was passed.
    const Bytes file{data, data ? size : 0};
    try {
        if (file.startsWith("RIFF", 4)) {
            out = decodeAnimation(file);
        } else {
            out.images.push_back(decodeDirectory(file));
            // A single step of zero length: isAnimated() is false and stepAt() returns 0 at any
            // time.
            out.steps.push_back(CursorStep{0, 0});
        }
        error.clear();
        return true;
    } catch (const Corrupt& c) {
        out = CursorFile{};
        error = c.reason;
        return false;
    }
}

}  // namespace tarvo
