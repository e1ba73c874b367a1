#pragma once
// TrueType (and OpenType) fonts: FreeType renders each glyph into 1024 x 1024 atlas textures the first
// time a text needs it; the ASCII range is rendered when the font loads.

#include "merok/font.h"
#include "merokttf/glyphmetrics.h"
#include "yktypes/memorystream.h"

#include <vector>

namespace yktypes {
class StreamBase;
}

namespace merokttf {

class FontTtf : public merok::Font {
public:
    // A font file or resource; an empty file name looks `name` up among the system fonts. The
    // descender comes from the face.
    FontTtf(const ystr& fontFilename, const ystr& name, float height, float scale, float lineHeight);
    // The same with a given descender.
    FontTtf(const ystr& fontFilename, const ystr& name, float height, float scale, float lineHeight,
            float descender);
    // A font whose file is the rest of a stream (copied), with a given descender.
    FontTtf(yktypes::StreamBase& fontData, const ystr& name, float height, float scale, float lineHeight,
            float descender);
    // Releases the face, then (as a merok::Font) the atlases.
    ~FontTtf() override;

    // The atlas of charCode, rendering the glyph first when needed. When an atlas was lost (the
    // device gave up its textures), every atlas is rebuilt first.
    tarvo::Texture* getTexture(unsigned int charCode) override;
    // Renders the glyph when needed; false when the face has none.
    bool hasCharacter(unsigned int charCode) override;

    const ystr& getFontFilename() const { return fontFilename; }
    // Whether FreeType read the font's face. A font whose file is missing or broken is kept, without
    // glyphs; callers that must report the failure ask this.
    bool isFaceLoaded() const;

private:
    void setMetrics(float fontHeight, float fontScale, float fontLineHeight);
    void setCustomDescender(float value);
    void load();
    void resetTextures();
    tarvo::Texture* createAtlasTexture();
    bool addCharacterBitmap(unsigned int charCode, bool initial);
    void writeGlyph(int x, int y, int width, int rows);

    AtlasPen pen;
    ystr fontFilename;
    yktypes::Stream fontData;
    bool preloadAscii = true;
    std::vector<unsigned char> coverage;  // the glyph being added, 8-bit coverage
    std::vector<unsigned char> rgbaPixels; // the same as white RGBA, for atlases without an alpha format
};

} // namespace merokttf
