#pragma once
// Drawable text: glyph quads grouped by atlas texture and colour, and the builder that turns glyph
// rectangles into such groups.

#include "tarvo/color.h"
#include "tarvo/rendersystem.h"
#include "vtypes/rectangle.h"
#include "vtypes/vector2.h"
#include "yktypes/containers.h"

namespace tarvo {
class Texture;
}

namespace merok {

// The quads of one atlas texture and one colour.
struct RenderSequence {
    tarvo::Texture* texture = nullptr; // the font atlas the quads sample; not owned
    tarvo::Color color;                // see drawRenderText for how its alpha is used
    yarray<tarvo::TexturedVertex> vertices; // a triangle list, six vertices per quad
};

// The drawable result of one laid-out text.
struct RenderText {
    yarray<RenderSequence> text;
    yarray<RenderSequence> shadow;
    yarray<RenderSequence> border;
};

// Joins sequences of the same texture and the same red, green and blue: each result keeps the colour
// (alpha included) of its first member and the order of first appearance.
yarray<RenderSequence> mergeSequences(yarray<RenderSequence> sequences);

// Draws one sequence in a colour through the global render system: nothing when it has no vertices
// or texture or the colour's alpha is 0; untinted when the colour is opaque white.
void drawRenderSequence(const RenderSequence& sequence, const tarvo::Color& color);

// Draws the shadow, then the border, then the text sequences. The draw colour's alpha A scales the
// effects: a shadow of alpha K draws with alpha floor(A x K / 255), a border with
// floor(K x (A / 255)^2); text sequences draw in their own red, green and blue with alpha A.
void drawRenderText(const RenderText& text, const tarvo::Color& color);

// Whether every atlas of a result reports itself loaded.
bool texturesLoaded(const RenderText& text);

// The glyph and sequence state of one build: the sequences in progress (text, shadow, border) and
// the finished ones, filled quad by quad.
class GlyphQuadBuilder {
public:
    // Starts a build: no current texture, the text sequence white, the shadow and border sequences
    // in the given colours, no finished sequence.
    void reset(const tarvo::Color& shadowColor, const tarvo::Color& borderColor);

    // Compares the current atlas and colours with the sequences in progress. Each sequence that
    // differs in texture or in any of the four colour bytes is finished (when it holds vertices) and
    // restarts empty with the current texture and colour.
    void update(tarvo::Texture* texture, const tarvo::Color& textColor, const tarvo::Color& shadowColor,
                const tarvo::Color& borderColor);

    // Emits the quad of one glyph, `destination` sampling `uv`, into the text sequence.
    void addGlyph(const vtypes::Rectangle& destination, const vtypes::Rectangle& uv);
    // Copies of the last glyph's quad with its texture rectangle: one moved by `offset` into the
    // shadow sequence, or eight moved by multiples of `offset` into the border sequence, in the order
    // (-b, -b), (b, -b), (-b, b), (b, b), (0, -b), (-b, 0), (b, 0), (0, b).
    void addShadow(const vtypes::Vector2& offset);
    void addBorder(float offset);

    // Finishes the sequences in progress and gives the merged lists.
    RenderText finish();

private:
    void appendQuad(RenderSequence& sequence, float dx, float dy);
    static void restart(RenderSequence& current, yarray<RenderSequence>& done, tarvo::Texture* texture,
                        const tarvo::Color& color);

    RenderSequence text;
    RenderSequence shadow;
    RenderSequence border;
    RenderText done;
    tarvo::TexturedVertex quad[6]; // scratch: the glyph's six vertices, z always 0
};

} // namespace merok
