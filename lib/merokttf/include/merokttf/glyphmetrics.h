#pragma once
// Whole-pixel rules for TrueType sizes and glyph metrics. FreeType reports them in 26.6 fixed point.

#include <algorithm>
#include <cmath>

namespace merokttf {

// Side of every atlas texture, in pixels.
constexpr int atlasSize = 1024;
// Empty pixels kept around each glyph bitmap inside its cell.
constexpr int cellMargin = 2;

// The pixel height FreeType is asked for: the font height rounded half up (20.5 gives 21, 20.4 gives 20).
// Heights beyond what FreeType accepts are clamped so the conversion stays defined; FreeType then
// refuses them.
inline long requestPixelHeight(float height)
{
    if (!(height == height))
        return 0;
    float clamped = std::min(std::max(height, -65536.0f), 65536.0f);
    return static_cast<long>(std::floor(clamped + 0.5f));
}

// The font height truncated to whole pixels, within the bounds of the size request, so that glyph
// placement stays integer arithmetic whatever the height.
inline long truncatedPixelHeight(float height)
{
    if (!(height == height))
        return 0;
    return static_cast<long>(std::min(std::max(height, -65536.0f), 65536.0f));
}

// The size request in 26.6 fixed point.
inline long requestHeight26_6(float height) { return requestPixelHeight(height) * 64; }

// A 26.6 value rounded up to whole pixels.
inline long ceilPixels(long value26_6) { return (value26_6 + 63) >> 6; }

// The descender in pixels, positive below the baseline, from the size's (negative) 26.6 descender.
inline float descenderPixels(long sizeDescender26_6) { return static_cast<float>(-ceilPixels(sizeDescender26_6)); }

// Where glyph cells go in the newest atlas: rows filled left to right, a new row when a cell is wider
// than what is left of the row, a new atlas when the row does not fit below the previous ones.
struct AtlasPen {
    int penX = 0;
    int penY = 0;
    int rowHeight = 0;

    void reset() { penX = penY = rowHeight = 0; }

    // Moves the pen to the top-left corner of a cell of cellW x cellH whose glyph bitmap starts
    // bitmapLeft pixels right of the pen. Returns true when the cell needs a new atlas; the pen is then
    // at the new atlas's origin (the row height is kept for the new atlas's first row).
    bool place(int bitmapLeft, int cellW, int cellH, int atlasW = atlasSize, int atlasH = atlasSize)
    {
        if (bitmapLeft > 0)
            penX += std::min(bitmapLeft, atlasW);
        if (penX + cellW > atlasW) {
            penY += rowHeight;
            penX = 0;
            rowHeight = cellH;
        } else {
            rowHeight = std::max(rowHeight, cellH);
        }
        if (penY + rowHeight > atlasH) {
            penX = 0;
            penY = 0;
            return true;
        }
        return false;
    }

    void advance(int cellW) { penX += cellW; }
};

} // namespace merokttf
