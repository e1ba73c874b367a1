// drawText: laid-out lines become glyph quads, kept in the text cache and drawn through the render
// system.
#include "merok/renderer.h"

#include "utf8.h"

#include <algorithm>

namespace merok {

void Renderer::drawText(const ystr& fontName, const ystr& text, Alignment horizontal, Alignment vertical,
                        const tarvo::Color& color, const vtypes::Rectangle& rect, const vtypes::Vector2& offset)
{
    // The arguments are looked up where they are; they are copied into a key only for a new entry.
    const CacheKeyTextArgs key{text, fontName, rect, static_cast<int>(horizontal), static_cast<int>(vertical),
                               color, offset};
    const std::uint32_t hash = key.hash();
    if (const RenderText* cached = textCache.find(key, hash)) {
        if (checkTextures(*cached)) {
            drawRenderText(*cached, color);
            return;
        }
        // An atlas was given up (a lost device): every cache is empty now and the text is built anew.
    } else if (anyFontLostTexture()) {
        // Building the text makes its font replace, and delete, a lost atlas: results cached on it go
        // first, as they would on their own next draw.
        clearCache();
    }

    ystr stripped = text;
    const yarray<FormatTag> tags = prepareFormatting(fontName, stripped, color);
    // Lines laid out by makeRenderLines for the same arguments serve here; lines built here are not
    // kept in the lines cache.
    yarray<RenderLine> built;
    const yarray<RenderLine>* lines = linesCache.find(key, hash);
    if (!lines) {
        built = buildRenderLines(stripped, tags, horizontal, vertical, rect, offset);
        lines = &built;
    }
    RenderText result = buildRenderSequences(*lines, tags, rect);
    drawRenderText(result, color);
    textKey.assign(key);
    textCache.set(textKey, std::move(result), hash);
    textCache.update();
}

RenderText Renderer::buildRenderSequences(const yarray<RenderLine>& lines, const yarray<FormatTag>& tags,
                                          const vtypes::Rectangle& rect)
{
    resetFormatting(tags);
    glyphs.reset(shadowColor, borderColor);
    FormattingState& state = formatting;

    for (const RenderLine& line : lines) {
        for (const RenderWord& word : line.words) {
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(word.text.data());
            const size_t size = word.text.size();
            float pen = 0.0f;
            for (size_t j = 0; j < size;) {
                size_t length;
                const unsigned int c = utf8::decode(bytes + j, size - j, length);
                applyFormatTags(word.start + static_cast<int>(j), c);
                j += length;
                if (state.font)
                    glyphs.update(state.texture, state.textColor, state.shadowColor, state.borderColor);

                const CharacterDefinition& d = state.definition(c);
                if (state.font) {
                    // A character the font lacks takes no space and draws nothing.
                    if (!state.font->getCharacter(c))
                        continue;
                    const float s = state.glyphScale;
                    const float lh = state.lineHeight;
                    vtypes::Rectangle destination;
                    destination.x = word.rect.x + std::max(0.0f, d.bearingX * s + pen);
                    destination.y = word.rect.y + (lh - state.fontHeight) * 0.5f + (1.0f - state.textScale) * lh * 0.5f;
                    destination.w = d.rect.w * s;
                    destination.h = d.rect.h * s;
                    vtypes::Rectangle clip = rect;
                    clip.h += d.offsetY * s;
                    // The transparent rest of the cell is left out: the same picture, fewer pixels.
                    const vtypes::Rectangle* part = nullptr;
                    if (d.inked.w > 0.0f && d.inked.h > 0.0f) {
                        part = &d.inked;
                        destination = vtypes::Rectangle(destination.x + d.inked.x * s, destination.y + d.inked.y * s,
                                                        d.inked.w * s, d.inked.h * s);
                    }
                    RenderRectangle quad = state.font->makeRenderRectangle(clip, c, destination, part);
                    quad.destination.y -= d.offsetY * s;
                    glyphs.addGlyph(quad.destination, quad.texture);
                    const float effectScale = unscaledEffectOffsets ? 1.0f : s;
                    if (state.effect == TextEffect::Shadow)
                        glyphs.addShadow(shadowOffset * effectScale);
                    else if (state.effect == TextEffect::Border)
                        glyphs.addBorder(borderOffset * effectScale);
                }
                // Under a font tag that did not resolve the text takes space but draws nothing.
                pen += state.measure(c, pen).advance;
            }
        }
    }
    return glyphs.finish();
}

bool Renderer::anyFontLostTexture() const
{
    for (const auto& entry : fonts)
        if (entry.second->hasLostTexture())
            return true;
    return false;
}

bool Renderer::checkTextures(const RenderText& text)
{
    if (texturesLoaded(text))
        return true;
    clearCache();
    return false;
}

} // namespace merok
