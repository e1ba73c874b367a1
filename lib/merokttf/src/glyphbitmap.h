#pragma once
// Glyph bitmaps as the atlas wants them: one byte of coverage per pixel, rows top first, no padding.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace merokttf {

// Copies a FreeType bitmap into `out` as width x rows bytes of 8-bit coverage (0 = empty, 255 = full).
// Rows are read by the bitmap's pitch, so padded rows and bottom-up bitmaps (negative pitch) come out
// right, and every pixel mode a glyph slot can hold is converted: 1-bit (embedded strikes), 2-, 4- and
// 8-bit grey (scaled by the bitmap's grey levels) and BGRA colour glyphs (their alpha). Returns false,
// with `out` empty, for LCD bitmaps and for a pitch too short for the width.
// Only the top-left maxWidth x maxRows pixels are copied (rows of min(width, maxWidth) bytes), so a
// glyph larger than anything it can be stored in costs no more than what is kept.
bool copyGlyphCoverage(const FT_Bitmap& bitmap, std::vector<unsigned char>& out, unsigned maxWidth = ~0u,
                       unsigned maxRows = ~0u);

} // namespace merokttf
