#include "merok/rendertext.h"

#include "tarvo/texture.h"

namespace merok {

namespace {

bool sameGroup(const RenderSequence& a, const RenderSequence& b)
{
    return a.texture == b.texture && a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b;
}

} // namespace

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
        if (group)
            group->vertices.insert(group->vertices.end(), sequence.vertices.begin(), sequence.vertices.end());
        else
            merged.push_back(std::move(sequence));
    }
    return merged;
}

namespace {

// Draws one sequence; `alphaAtlas` tells whether its texture holds alpha only.
void drawSequence(const RenderSequence& sequence, const tarvo::Color& color, bool alphaAtlas)
{
    tarvo::RenderSystem* system = tarvo::renderSystem;
    system->bindTexture(sequence.texture);
    system->setTextureColorMode(alphaAtlas ? tarvo::ColorMode::AlphaMap : tarvo::ColorMode::Default, 1.0f);
    const int count = static_cast<int>(sequence.vertices.size());
    if (color == tarvo::Color(255, 255, 255, 255))
        system->renderTextured(tarvo::RenderOperation::TriangleList, sequence.vertices.data(), count);
    else
        system->renderTexturedTinted(tarvo::RenderOperation::TriangleList, sequence.vertices.data(), count, color);
    system->setTextureColorMode(tarvo::ColorMode::Default, 1.0f);
}

bool drawable(const RenderSequence& sequence, const tarvo::Color& color)
{
    return !sequence.vertices.empty() && sequence.texture && color.a != 0;
}

// The sequences of one text nearly always share one atlas: its format is asked once.
class AtlasFormats {
public:
    bool isAlpha(tarvo::Texture* texture)
    {
        if (texture != last) {
            last = texture;
            lastIsAlpha = texture->getFormat() == tarvo::Image::Alpha;
        }
        return lastIsAlpha;
    }

private:
    tarvo::Texture* last = nullptr;
    bool lastIsAlpha = false;
};

} // namespace

void drawRenderSequence(const RenderSequence& sequence, const tarvo::Color& color)
{
    if (drawable(sequence, color))
        drawSequence(sequence, color, sequence.texture->getFormat() == tarvo::Image::Alpha);
}

void drawRenderText(const RenderText& text, const tarvo::Color& color)
{
    AtlasFormats formats;
    const auto draw = [&formats](const RenderSequence& sequence, const tarvo::Color& tint) {
        if (drawable(sequence, tint))
            drawSequence(sequence, tint, formats.isAlpha(sequence.texture));
    };
    const unsigned alpha = color.a;
    for (const RenderSequence& sequence : text.shadow) {
        tarvo::Color tint = sequence.color;
        tint.a = static_cast<unsigned char>(alpha * sequence.color.a / 255);
        draw(sequence, tint);
    }
    for (const RenderSequence& sequence : text.border) {
        tarvo::Color tint = sequence.color;
        tint.a = static_cast<unsigned char>(alpha * alpha * sequence.color.a / (255u * 255u));
        draw(sequence, tint);
    }
    for (const RenderSequence& sequence : text.text) {
        tarvo::Color tint = sequence.color;
        tint.a = color.a;
        draw(sequence, tint);
    }
}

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
    text = shadow = border = RenderSequence();
    RenderText result;
    result.text = mergeSequences(std::move(done.text));
    result.shadow = mergeSequences(std::move(done.shadow));
    result.border = mergeSequences(std::move(done.border));
    done = RenderText();
    return result;
}

} // namespace merok
