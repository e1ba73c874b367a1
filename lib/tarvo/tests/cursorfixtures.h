// Builders of small cursor files for the tests: ".cur" directories with bitmap or PNG pictures
// and ".ani" RIFF files around them.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cursorfixtures {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void putTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
inline void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A bitmap picture of `bits` per pixel. `pixel(x, y)` gives B, G, R, A (A only for 32 bits) for
// true-colour pictures, or the palette index; `masked(x, y)` the mask bit; `palette` holds B, G, R, 0.
template <class Pixel, class Mask>
Bytes bitmap(int w, int h, int bits, Pixel pixel, Mask masked, const Bytes& palette = {}) {
    Bytes b;
    put32(b, 40);
    put32(b, w);
    put32(b, 2 * h);
    put16(b, 1);
    put16(b, bits);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, static_cast<std::uint32_t>(palette.size() / 4));
    put32(b, 0);
    b.insert(b.end(), palette.begin(), palette.end());
    const std::size_t stride = (w * bits + 31) / 32 * 4;
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixel(x, y);
            if (bits >= 24) {
                for (int c = 0; c < bits / 8; ++c) row[x * bits / 8 + c] = (p >> (8 * c)) & 0xFF;
            } else {
                const int bit = x * bits;
                row[bit / 8] |= static_cast<std::uint8_t>(p << (8 - bits - bit % 8));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    const std::size_t maskStride = (w + 31) / 32 * 4;
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < w; ++x)
            if (masked(x, y)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// A PNG picture of solid B, G, R, A.
inline Bytes png(int w, int h, std::uint32_t bgra) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, bgra);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

struct Entry {
    int width, height, hotX, hotY;
    Bytes picture;
};

// A directory file: type 2 for ".cur", 1 for ".ico".
inline Bytes directory(const std::vector<Entry>& entries, int type = 2) {
    Bytes b;
    put16(b, 0);
    put16(b, type);
    put16(b, static_cast<unsigned>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        b.push_back(e.width & 0xFF);
        b.push_back(e.height & 0xFF);
        b.push_back(0);
        b.push_back(0);
        put16(b, e.hotX);
        put16(b, e.hotY);
        put32(b, static_cast<std::uint32_t>(e.picture.size()));
        put32(b, offset);
        offset += static_cast<std::uint32_t>(e.picture.size());
    }
    for (const Entry& e : entries) b.insert(b.end(), e.picture.begin(), e.picture.end());
    return b;
}

// A 32-bit cursor of w × h filled with one opaque colour.
inline Bytes solidCursor(int w, int h, std::uint32_t bgra, int hotX = 0, int hotY = 0) {
    return directory({{w, h, hotX, hotY, bitmap(w, h, 32, [&](int, int) { return bgra; }, [](int, int) { return false; })}});
}

inline void chunk(Bytes& b, const char* tag, const Bytes& body) {
    putTag(b, tag);
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

// An animated cursor of the given pictures; `sequence` and `rates` are left out when empty.
inline Bytes animation(const std::vector<Bytes>& frames, std::uint32_t defaultRate,
                       const std::vector<std::uint32_t>& sequence = {},
                       const std::vector<std::uint32_t>& rates = {}, std::uint32_t flags = 0) {
    const std::size_t steps = sequence.empty() ? frames.size() : sequence.size();
    Bytes header;
    put32(header, 36);
    put32(header, static_cast<std::uint32_t>(frames.size()));
    put32(header, static_cast<std::uint32_t>(steps));
    for (int i = 0; i < 4; ++i) put32(header, 0);
    put32(header, defaultRate);
    put32(header, flags ? flags : (1u | (sequence.empty() ? 0u : 2u)));

    Bytes body;
    putTag(body, "ACON");
    Bytes info;
    putTag(info, "INFO");
    chunk(info, "INAM", Bytes{'t', 'e', 's', 't', 0});
    chunk(body, "LIST", info);
    chunk(body, "anih", header);
    if (!rates.empty()) {
        Bytes r;
        for (auto v : rates) put32(r, v);
        chunk(body, "rate", r);
    }
    if (!sequence.empty()) {
        Bytes s;
        for (auto v : sequence) put32(s, v);
        chunk(body, "seq ", s);
    }
    Bytes list;
    putTag(list, "fram");
    for (const Bytes& f : frames) chunk(list, "icon", f);
    chunk(body, "LIST", list);

    Bytes file;
    chunk(file, "RIFF", body);
    return file;
}

}  // namespace cursorfixtures
