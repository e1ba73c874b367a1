#pragma once
// Text layout: the markup tags, the laid-out words and lines, and the formatting state that the tags
// change while a text is measured or drawn. The entry points live on merok::Renderer.

#include "merok/font.h"
#include "tarvo/color.h"
#include "vtypes/rectangle.h"
#include "yktypes/containers.h"
#include "yktypes/ystr.h"

#include <cstdint>
#include <vector>

namespace tarvo {
class Texture;
}

namespace merok {

// One enumeration for both axes. Vertical: Top, Center, Bottom. Horizontal: Center, Left and Right
// keep each line whole; the wrapped forms and Justified wrap words at the rectangle's width.
enum class Alignment : int {
    Top = 0,
    Center = 1,
    Bottom = 2,
    Left = 3,
    Right = 4,
    LeftWrapped = 5,
    RightWrapped = 6,
    CenterWrapped = 7,
    Justified = 8,
};

// The effect in force while glyphs are emitted.
enum class TextEffect : int { None = 0, Shadow = 1, Border = 2 };

// One parsed markup tag.
struct FormatTag {
    enum Kind : int {
        Bracket = 0,    // "[]": a literal "[" (never reaches a tag list)
        Font = 1,       // [f:name]
        Color = 2,      // [c:colour]
        Scale = 3,      // [x:factor]
        EffectNone = 4, // [n]
        Shadow = 5,     // [s] or [s:colour]
        Border = 6,     // [b] or [b:colour]
        Raw = 7,        // [-]: brackets are plain text up to [/-]
        Close = 8,      // [/X]: closes the innermost open tag
    };

    int kind = Bracket;
    ystr data;     // the argument, "" when there is none
    int start = 0; // byte offset in the stripped text at which the tag takes effect
    int count = 0; // byte length of the whole tag in the unstripped text

    FormatTag() = default;
    FormatTag(int kind, const ystr& data, int start, int count = 0)
        : kind(kind), data(data), start(start), count(count) {}
};

// One word, or one run of spaces.
struct RenderWord {
    ystr text;
    vtypes::Rectangle rect; // x, y: position; w: sum of the advances; h: 0
    int start = 0;          // byte offset in the stripped text
    int count = 0;          // byte length
    int spaces = 0;         // the byte count for a run of spaces, else 0
    float fullWidth = 0.0f; // visual width: the last glyph's right edge, at least the advance sum
    yarray<float> charAdvances;
};

// One laid-out line.
struct RenderLine {
    ystr text;              // its words' texts joined
    vtypes::Rectangle rect; // x, y: top-left after alignment; w: sum of word widths; h: font height
    int start = 0;          // byte offset of its first word
    int count = 0;          // sum of its words' byte counts
    int spaces = 0;         // sum of its words' spaces
    bool terminated = false; // the line ended at a "\n"
    yarray<RenderWord> words;
};

// The advance of one character and how far right its glyph reaches, from the pen of its word.
struct CharacterMetrics {
    float advance = 0.0f;
    float extent = 0.0f;
};

// Where the formatting stands at one point of a text: the tags still to apply, what a closing tag
// restores, the font with its metrics and scales, and for drawing the colours, the effect and the
// atlas texture. One state lives in the renderer and belongs to one layout or drawing pass at a time.
class FormattingState {
public:
    // What a closing tag undoes.
    struct Saved {
        int kind = FormatTag::Bracket; // the kind of the tag that pushed it
        ystr fontName;
        float textScale = 1.0f;
        tarvo::Color color;
        TextEffect effect = TextEffect::None;
        tarvo::Color shadowColor;
        tarvo::Color borderColor;
    };

    // Starts a pass over a text with these tags pending (the list must outlive the pass).
    void reset(const yarray<FormatTag>& tags, const tarvo::Color& shadowColor, const tarvo::Color& borderColor);

    // Whether a pending tag takes effect at or before this byte offset.
    bool hasTagsAt(int position) const { return nextStart <= position; }
    // The next pending tag whose start lies at or before the position (removing it), or null.
    const FormatTag* takeTag(int position);

    // The definition of a character in the definitions in force: those of the current font, or those
    // of the last font that resolved. A character the font has not rendered yet is offered to it
    // first. All fields are 0 for a character it lacks.
    const CharacterDefinition& definition(unsigned int charCode);
    // The advance and right extent of a character at pen position `pen` within its word.
    CharacterMetrics measure(unsigned int charCode, float pen);

    // Makes a font current (or, with null, leaves none current while keeping the definitions).
    void setFont(Font* font, const ystr& name);
    void updateGlyphScale() { glyphScale = fontScale * textScale; }

    // The restore stack.
    std::vector<Saved> saved;

    ystr fontName;
    Font* font = nullptr;
    float fontHeight = 0.0f;
    float lineHeight = 0.0f;
    float descender = 0.0f;
    float fontScale = 1.0f;
    float textScale = 1.0f;
    float glyphScale = 1.0f;

    // Drawing only.
    tarvo::Color textColor;
    tarvo::Color shadowColor;
    tarvo::Color borderColor;
    TextEffect effect = TextEffect::None;
    tarvo::Texture* texture = nullptr;

private:
    void forgetDefinitions();

    const yarray<FormatTag>* tags = nullptr;
    size_t nextTag = 0;
    int nextStart = 0;

    // The font whose definitions are in force, and copies of its ASCII definitions made on first use.
    Font* definitionsFont = nullptr;
    std::uint64_t asciiKnown[2] = {0, 0};
    CharacterDefinition ascii[128];
};

// Closing punctuation: a word of other characters may end after one of these.
bool isClosingPunctuation(unsigned int charCode);
// Ideographs: with ideograph words on, each one is a word of its own.
bool isIdeograph(unsigned int charCode);

} // namespace merok
