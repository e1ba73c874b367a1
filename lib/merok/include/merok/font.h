#pragma once
// Fonts as the text renderer sees them: glyph metrics by code point and the atlas textures that hold
// the glyphs. Back ends (TrueType in merokttf) derive from merok::Font and fill both.

#include "vtypes/rectangle.h"
#include "yktypes/containers.h"
#include "yktypes/ystr.h"

#include <unordered_map>

namespace tarvo {
class Texture;
}

namespace merok {

// One glyph, in atlas pixels at the font's own size.
struct CharacterDefinition {
    vtypes::Rectangle rect; // the glyph's cell in its atlas
    float bearingX = 0.0f;  // from the pen to the cell's left edge
    float offsetY = 0.0f;   // how far the cell is moved up when drawn
    float advance = 0.0f;   // from this pen position to the next
    // The part of the cell that can show anything, from the cell's top-left corner; the rest is
    // transparent and is left out of the glyph's quad. Empty: the whole cell.
    vtypes::Rectangle inked;
};

// One atlas texture (owned) and the code points whose cells lie in it, in the order they were added.
struct TextureContainer {
    tarvo::Texture* texture = nullptr;
    yarray<unsigned int> characters;

    TextureContainer() = default;
    explicit TextureContainer(tarvo::Texture* texture) : texture(texture) {}
    TextureContainer(const TextureContainer&) = delete;
    TextureContainer& operator=(const TextureContainer&) = delete;
    ~TextureContainer();
};

// The part of an atlas a glyph quad samples, and where the quad lands once clipped.
struct RenderRectangle {
    vtypes::Rectangle texture;     // normalised texture coordinates
    vtypes::Rectangle destination; // the destination, clipped
};

class Font {
public:
    explicit Font(const ystr& name);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    // Deletes every atlas texture and container.
    virtual ~Font();

    // The atlas that holds charCode, or null.
    virtual tarvo::Texture* getTexture(unsigned int charCode);
    // Whether the font has a definition for charCode.
    virtual bool hasCharacter(unsigned int charCode);

    // The atlas textures in creation order.
    yarray<tarvo::Texture*> getTextures() const;
    // Whether an atlas no longer reports itself loaded (the device gave its textures up).
    bool hasLostTexture() const;

    // The texture rectangle of charCode for the destination `dest`, both clipped to `clip`. A
    // destination that does not overlap the clip rectangle gives an empty texture rectangle and
    // the destination unchanged. `dest` shows the whole cell, or with `part` (in cell pixels) that
    // part of it.
    RenderRectangle makeRenderRectangle(const vtypes::Rectangle& clip, unsigned int charCode,
                                        const vtypes::Rectangle& dest, const vtypes::Rectangle* part = nullptr);

    const ystr& getName() const { return name; }
    float getHeight() const { return height; }
    float getLineHeight() const { return lineHeight; }
    float getDescender() const { return descender; }
    float getScale() const { return scale; }
    float getBaseScale() const { return baseScale; }
    // The lookup scale; the registry sets it on every lookup ("name:scale").
    void setScale(float value) { scale = value; }

    // The definitions of every glyph the font has so far, by code point.
    const ymap<unsigned int, CharacterDefinition>& getCharacters() const { return characters; }
    // The definition of one glyph, or null.
    const CharacterDefinition* getCharacter(unsigned int charCode) const;

protected:
    // Appends a container for a new atlas (which may be null when no texture could be made).
    void addTextureContainer(tarvo::Texture* texture);
    // Stores a definition and lists the glyph in the newest atlas.
    void addCharacter(unsigned int charCode, const CharacterDefinition& definition);
    // Forgets every definition and deletes every atlas.
    void clearCharactersAndTextures();
    // Whether the newest atlas holds no glyph yet (also true when there is no atlas).
    bool newestTextureIsEmpty() const;
    tarvo::Texture* getNewestTexture() const;

    ystr name;
    float height = 0.0f;
    float scale = 1.0f;
    float baseScale = 1.0f;
    float lineHeight = 0.0f;
    float descender = 0.0f;
    bool customDescender = false;
    ymap<unsigned int, CharacterDefinition> characters;
    yarray<TextureContainer*> textures;

private:
    // Code point -> index of its container in `textures`, so that getTexture need not scan the lists.
    std::unordered_map<unsigned int, size_t> textureOf;
};

} // namespace merok
