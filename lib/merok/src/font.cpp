/*
 * Holds the glyphs of one font together with the atlas textures they lie in, and clips a glyph's
 * quad to a rectangle. Filling it follows an order: addTextureContainer first, then addCharacter,
 * which ties each character to the newest atlas. Definitions are kept by character code, and
 * textureOf gives the index of a character's atlas in textures; makeRenderRectangle needs both
 * entries to cut a glyph. The containers own their textures, and clearCharactersAndTextures
 * releases them all at once.
 */
#include "merok/font.h"

#include "tarvo/texture.h"

namespace merok {

TextureContainer::~TextureContainer()
{
    delete texture;
}

Font::Font(const ystr& name) : name(name) {}

Font::~Font()
{
    clearCharactersAndTextures();
}

tarvo::Texture* Font::getTexture(unsigned int charCode)
{
    auto it = textureOf.find(charCode);
    if (it == textureOf.end())
        return nullptr;
    // Atlases are appended, or dropped all together with textureOf, so a stored index stays valid.
    return textures[static_cast<int>(it->second)]->texture;
}

bool Font::hasCharacter(unsigned int charCode)
{
    return characters.find(charCode) != characters.end();
}

yarray<tarvo::Texture*> Font::getTextures() const
{
    yarray<tarvo::Texture*> result;
    result.reserve(textures.size());
    for (const TextureContainer* container : textures)
        result.push_back(container->texture);
    return result;
}

bool Font::hasLostTexture() const
{
    for (const TextureContainer* container : textures)
        if (container->texture && !container->texture->isLoaded())
            return true;
    return false;
}

const CharacterDefinition* Font::getCharacter(unsigned int charCode) const
{
    auto it = characters.find(charCode);
    return it == characters.end() ? nullptr : &it->second;
}

// When the glyph lies outside the clip, or has no atlas or definition, the destination comes back
// uncut and the texture rectangle is left as constructed.
RenderRectangle Font::makeRenderRectangle(const vtypes::Rectangle& clip, unsigned int charCode,
                                          const vtypes::Rectangle& dest, const vtypes::Rectangle* part)
{
    RenderRectangle result;
    result.destination = dest;
    const vtypes::Rectangle& k = clip;
    const vtypes::Rectangle& d = dest;
    bool overlaps = d.x < k.x + k.w && d.x + d.w > k.x && d.y < k.y + k.h && d.y + d.h > k.y;
    if (!overlaps)
        return result;

    tarvo::Texture* texture = getTexture(charCode);
    const CharacterDefinition* definition = getCharacter(charCode);
    if (!texture || !definition)
        return result;
    const float atlasW = static_cast<float>(texture->getWidth());
    const float atlasH = static_cast<float>(texture->getHeight());
    if (atlasW <= 0.0f || atlasH <= 0.0f)
        return result;

    // Visible fractions of the destination, measured from each side.
    const float fl = d.x < k.x ? (d.x + d.w - k.x) / d.w : 1.0f;
    const float ft = k.y > d.y ? (d.y + d.h - k.y) / d.h : 1.0f;
    const float fr = d.x + d.w > k.x + k.w ? (k.x + k.w - d.x) / d.w : 1.0f;
    const float fb = d.y + d.h > k.y + k.h ? (k.y + k.h - d.y) / d.h : 1.0f;
    // Each side takes 1 - f away, so both together leave fl + fr - 1. A glyph at x 10, 20 wide,
    // clipped from 15 on, has fl = 0.75 and fr = 1: it starts at 15 and is 15 wide.
    const float fw = fl + fr - 1.0f;
    const float fh = ft + fb - 1.0f;

    result.destination = vtypes::Rectangle(d.x + d.w * (1.0f - fl), d.y + d.h * (1.0f - ft), d.w * fw, d.h * fh);
    const vtypes::Rectangle& cell = definition->rect;
    const vtypes::Rectangle r = part ? vtypes::Rectangle(cell.x + part->x, cell.y + part->y, part->w, part->h) : cell;
    result.texture = vtypes::Rectangle((r.x + r.w * (1.0f - fl)) / atlasW, (r.y + r.h * (1.0f - ft)) / atlasH,
                                       r.w * fw / atlasW, r.h * fh / atlasH);
    return result;
}

void Font::addTextureContainer(tarvo::Texture* texture)
{
    textures.push_back(new TextureContainer(texture));
}

void Font::addCharacter(unsigned int charCode, const CharacterDefinition& definition)
{
    characters[charCode] = definition;
    // Without an atlas the definition is kept but linked to no texture, so getTexture gives null
    // for the character.
    if (textures.empty())
        return;
    textures.back()->characters.push_back(charCode);
    textureOf[charCode] = textures.size() - 1;
}

// Deleting a container deletes its texture, so pointers obtained from getTexture, getTextures or
// getCharacter must not be used afterwards.
void Font::clearCharactersAndTextures()
{
    characters.clear();
    textureOf.clear();
    for (TextureContainer* container : textures)
        delete container;
    textures.clear();
}

bool Font::newestTextureIsEmpty() const
{
    return textures.empty() || textures.back()->characters.empty();
}

tarvo::Texture* Font::getNewestTexture() const
{
    return textures.empty() ? nullptr : textures.back()->texture;
}

} // namespace merok
