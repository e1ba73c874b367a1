// Reading of Windows cursor files: static ".cur" (and ".ico") directories and animated ".ani"
// RIFF files. Every size and offset is checked against the bytes given before anything is read
// or allocated, so a truncated or corrupt file fails with a reason instead of reading astray.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvo {

// One cursor picture: straight (not premultiplied) alpha, rows top-down, bytes B, G, R, A.
struct CursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;  // always inside the picture
    int hotY = 0;
    std::vector<std::uint8_t> bgra;
};

// One step of an animation: the picture shown and for how long, in jiffies of 1/60 s.
struct CursorStep {
    int image = 0;
    int jiffies = 0;
};

struct CursorFile {
    std::vector<CursorImage> images;  // at least one after a successful parse
    std::vector<CursorStep> steps;    // one per picture for a static cursor

    bool isAnimated() const { return steps.size() > 1; }
    // Length of one round of the animation in jiffies.
    std::uint64_t cycleJiffies() const;
    // The step shown `milliseconds` after the animation started; it loops forever. Steps of
    // zero length are passed over, and an animation of zero length stays on its first step.
    std::size_t stepAt(std::uint64_t milliseconds) const;
};

// The picture size Windows cursors are made for; a directory with several sizes gives the one
// nearest to it.
constexpr int preferredCursorSize = 32;

// Parses a ".cur", ".ico" or ".ani" file held in memory. Returns false with `error` set (and
// `out` emptied) when the bytes are not a cursor this reader understands.
bool parseCursorFile(const std::uint8_t* data, std::size_t size, CursorFile& out, std::string& error);

}  // namespace tarvo
