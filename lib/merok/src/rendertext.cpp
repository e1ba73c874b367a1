/*
 * Collects glyph quads into batches of triangles that share a texture and a colour, and draws
 * those batches. A GlyphQuadBuilder is reset first, then told the current atlas and colours by
 * update before each quad goes in through addGlyph; addShadow and addBorder copy the quad added
 * last. finish closes the open batches and hands over three merged lists. drawRenderText draws
 * them back to front: shadow, border, then the glyphs themselves. All drawing goes through the
 * global tarvo::renderSystem.
 */
#include "merok/rendertext.h"

#include "tarvo/texture.h"

namespace merok {

namespace {

// Alpha is left out, so sequences that differ in nothing else merge and keep the alpha of the
// first. For the glyphs themselves this loses nothing, since drawRenderText replaces their alpha.
bool sameGroup(const RenderSequence& a, const RenderSequence& b)
{
    return a.texture == b.texture && a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b;
}

} // namespace

// Groups stay in the order in which each texture and colour first appears. Red, blue, red on one
// atlas gives two sequences: red with the vertices of both red runs, then blue.
yarray<RenderSequence> mergeSequences(yarray<RenderSequence> sequences)
{
    yarray<RenderSequence> merged;
    for (RenderSequence& sequence : sequences) {
        RenderSequence* group = nullptr;
        for (RenderSequence& candidate : merged) {
            if (sameGroup(candidate, sequence)) {
                group = &candidate;
                break;
            }
        }
        // The pointer into merged is used before the next push_back, which may move the elements
        // it points at.
        if (group)
            group->vertices.insert(group->vertices.end(), sequence.vertices.begin(), sequence.vertices.end());
        else
            merged.push_back(std::move(sequence));
    }
    return merged;
}

namespace {

bool drawable(const RenderSequence& sequence, const tarvo::Color& color)
{
    return !sequence.vertices.empty() && sequence.texture && color.a != 0;
}

// Draws sequences in turn, each with the colour mode its atlas needs, and sets the mode back to 0
// once at the end. A mode is set only when it differs from the one this drawing set last, so a
// text whose sequences share an atlas sets it once.
class SequenceDrawer {
public:
    ~SequenceDrawer()
    {
        if (modeSet && mode != tarvo::ColorMode::Default)
            tarvo::renderSystem->setTextureColorMode(tarvo::ColorMode::Default, 1.0f);
    }

    void draw(const RenderSequence& sequence, const tarvo::Color& color)
    {
        if (!drawable(sequence, color))
            return;
        tarvo::RenderSystem* system = tarvo::renderSystem;
        system->bindTexture(sequence.texture);
        // The sequences of one text nearly always share one atlas: its format is asked once.
        if (sequence.texture != atlas) {
            atlas = sequence.texture;
            atlasMode = atlas->getFormat() == tarvo::Image::Alpha ? tarvo::ColorMode::AlphaMap : tarvo::ColorMode::Default;
        }
        // The first sequence drawn sets its mode even when that is Default, because the mode left
        // by earlier drawing is not known here.
        if (!modeSet || atlasMode != mode) {
            system->setTextureColorMode(atlasMode, 1.0f);
            mode = atlasMode;
            modeSet = true;
        }
        const int count = static_cast<int>(sequence.vertices.size());
        // Only opaque white takes the untinted call; white with a lower alpha still needs the tint
        // to fade.
        if (color == tarvo::Color(255, 255, 255, 255))
            system->renderTextured(tarvo::RenderOperation::TriangleList, sequence.vertices.data(), count);
        else
            system->renderTexturedTinted(tarvo::RenderOperation::TriangleList, sequence.vertices.data(), count, color);
    }

private:
    tarvo::Texture* atlas = nullptr;
    tarvo::ColorMode atlasMode = tarvo::ColorMode::Default;
    tarvo::ColorMode mode = tarvo::ColorMode::Default;
    bool modeSet = false;
};

} // namespace

void drawRenderSequence(const RenderSequence& sequence, const tarvo::Color& color)
{
    // The temporary dies at the end of this statement, so the colour mode is restored before the
    // function returns. The sequence's own colour is not used.
    SequenceDrawer().draw(sequence, color);
}

void drawRenderText(const RenderText& text, const tarvo::Color& color)
{
    SequenceDrawer drawer;
    const unsigned alpha = color.a;
    for (const RenderSequence& sequence : text.shadow) {
        tarvo::Color tint = sequence.color;
        // Both alphas scale each other: 128 with a shadow alpha of 128 gives 128 * 128 / 255 = 64.
        tint.a = static_cast<unsigned char>(alpha * sequence.color.a / 255);
        drawer.draw(sequence, tint);
    }
    for (const RenderSequence& sequence : text.border) {
        tarvo::Color tint = sequence.color;
        // The call's alpha counts twice, so a border fades faster than its text: 128 with an
        // opaque border gives 64, while the glyphs keep 128. The largest product, 255 cubed, still
        // fits in 32 bits.
        tint.a = static_cast<unsigned char>(alpha * alpha * sequence.color.a / (255u * 255u));
        drawer.draw(sequence, tint);
    }
    for (const RenderSequence& sequence : text.text) {
        tarvo::Color tint = sequence.color;
        tint.a = color.a;
        drawer.draw(sequence, tint);
    }
}

// Sequences without a texture are passed over, as drawing skips them too. Remembering the last
// loaded texture spares asking again for neighbours that share it.
bool texturesLoaded(const RenderText& text)
{
    tarvo::Texture* checked = nullptr;
    for (const yarray<RenderSequence>* list : {&text.text, &text.shadow, &text.border}) {
        for (const RenderSequence& sequence : *list) {
            if (!sequence.texture || sequence.texture == checked)
                continue;
            if (!sequence.texture->isLoaded())
                return false;
            checked = sequence.texture;
        }
    }
    return true;
}

void GlyphQuadBuilder::reset(const tarvo::Color& shadowColor, const tarvo::Color& borderColor)
{
    text = RenderSequence();
    shadow = RenderSequence();
    shadow.color = shadowColor;
    border = RenderSequence();
    border.color = borderColor;
    done = RenderText();
}

// Closes the batch when the texture or any part of the colour changes, alpha included. An empty
// batch is just relabelled, so changes with no glyph between them leave no empty sequences behind.
void GlyphQuadBuilder::restart(RenderSequence& current, yarray<RenderSequence>& finished, tarvo::Texture* texture,
                               const tarvo::Color& color)
{
    if (current.texture == texture && current.color == color)
        return;
    if (!current.vertices.empty())
        finished.push_back(std::move(current));
    current = RenderSequence();
    current.texture = texture;
    current.color = color;
}

void GlyphQuadBuilder::update(tarvo::Texture* atlas, const tarvo::Color& textColor, const tarvo::Color& shadowColor,
                              const tarvo::Color& borderColor)
{
    restart(text, done.text, atlas, textColor);
    restart(shadow, done.shadow, atlas, shadowColor);
    restart(border, done.border, atlas, borderColor);
}

// Builds two triangles, top-left, top-right, bottom-left and top-right, bottom-right, bottom-left.
// A destination at (10, 20) of size 8 x 12 spans x 10 to 18 and y 20 to 32. The quad stays in the
// member for addShadow and addBorder, which must therefore run before the next glyph.
void GlyphQuadBuilder::addGlyph(const vtypes::Rectangle& d, const vtypes::Rectangle& uv)
{
    const float left = d.x, top = d.y, right = d.x + d.w, bottom = d.y + d.h;
    const float uL = uv.x, vT = uv.y, uR = uv.x + uv.w, vB = uv.y + uv.h;
    quad[0] = {left, top, 0.0f, uL, vT};
    quad[1] = {right, top, 0.0f, uR, vT};
    quad[2] = {left, bottom, 0.0f, uL, vB};
    quad[3] = {right, top, 0.0f, uR, vT};
    quad[4] = {right, bottom, 0.0f, uR, vB};
    quad[5] = {left, bottom, 0.0f, uL, vB};
    text.vertices.insert(text.vertices.end(), quad, quad + 6);
}

void GlyphQuadBuilder::appendQuad(RenderSequence& sequence, float dx, float dy)
{
    for (const tarvo::TexturedVertex& vertex : quad)
        sequence.vertices.push_back({vertex.x + dx, vertex.y + dy, vertex.z, vertex.u, vertex.v});
}

void GlyphQuadBuilder::addShadow(const vtypes::Vector2& offset)
{
    appendQuad(shadow, offset.x, offset.y);
}

// Eight shifted copies, four diagonal and four straight, add 48 vertices for each glyph.
void GlyphQuadBuilder::addBorder(float b)
{
    const float moves[8][2] = {{-b, -b}, {b, -b}, {-b, b}, {b, b}, {0.0f, -b}, {-b, 0.0f}, {b, 0.0f}, {0.0f, b}};
    for (const auto& move : moves)
        appendQuad(border, move[0], move[1]);
}

RenderText GlyphQuadBuilder::finish()
{
    if (!text.vertices.empty())
        done.text.push_back(std::move(text));
    if (!shadow.vertices.empty())
        done.shadow.push_back(std::move(shadow));
    if (!border.vertices.empty())
        done.border.push_back(std::move(border));
    // The sequences were moved from, so they are replaced before the builder is used again.
    text = shadow = border = RenderSequence();
    RenderText result;
    result.text = mergeSequences(std::move(done.text));
    result.shadow = mergeSequences(std::move(done.shadow));
    result.border = mergeSequences(std::move(done.border));
    done = RenderText();
    return result;
}

} // namespace merok
