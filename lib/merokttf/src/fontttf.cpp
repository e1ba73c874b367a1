/*
 * Loads a TrueType font from a resource, file, stream or installed font name, and renders its
 * glyphs into texture atlases as they are asked for. The constructors set the metrics first and
 * then call load, which opens a FreeType face over the bytes in fontData and registers it with the
 * back end. Lookups go through addCharacterBitmap, which renders a glyph, places its cell with the
 * pen, writes the pixels and records the definition. The face, the pen, the newest atlas and the
 * coverage buffer are shared by these steps, so their order matters.
 */
#include "merokttf/fontttf.h"

#include "glyphbitmap.h"
#include "merokttf/merokttf.h"
#include "tarvo/color.h"
#include "tarvo/image.h"
#include "tarvo/rendersystem.h"
#include "tarvo/texture.h"
#include "yktypes/log.h"
#include "yktypes/stream.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace merokttf {

namespace {

// The first atlas of a font starts with these, so that most texts need no rendering at all.
constexpr unsigned int firstPreloaded = 32;
// Inclusive: the preload loop tries the 96 codes from 32 to 127, and a code without a glyph is
// skipped silently.
constexpr unsigned int lastPreloaded = 127;

// Reads the whole resource, or else the whole plain file, to the end of `data`.
void readWholeFile(const ystr& path, yktypes::Stream& data)
{
    // A resource wins over a plain file of the same path.
    if (yktypes::Resource::exists(path)) {
        yktypes::Resource resource(path);
        data.writeFromStream(resource);
    } else {
        yktypes::File file(path, yktypes::FileBase::READ);
        data.writeFromStream(file);
    }
}

} // namespace

FontTtf::FontTtf(const ystr& fontFilename, const ystr& name, float height, float scale, float lineHeight)
    : merok::Font(name), fontFilename(fontFilename)
{
    // The metrics must be in place before load, which requests the face size from height and fills
    // in a zero lineHeight.
    setMetrics(height, scale, lineHeight);
    load();
}

FontTtf::FontTtf(const ystr& fontFilename, const ystr& name, float height, float scale, float lineHeight,
                 float descender)
    : merok::Font(name), fontFilename(fontFilename)
{
    setMetrics(height, scale, lineHeight);
    // This has to precede load, which otherwise takes the descender from the face.
    setCustomDescender(descender);
    load();
}

FontTtf::FontTtf(yktypes::StreamBase& data, const ystr& name, float height, float scale, float lineHeight,
                 float descender)
    : merok::Font(name)
{
    setMetrics(height, scale, lineHeight);
    setCustomDescender(descender);
    // The bytes are taken over before load, which then finds data present and looks for neither a
    // file nor a system font.
    fontData.writeFromStream(data);
    load();
}

void FontTtf::setMetrics(float fontHeight, float fontScale, float fontLineHeight)
{
    // A glyph taller than an atlas cannot be kept whole, and FreeType renders huge sizes slowly, one
    // atlas per glyph: such heights are cut to the atlas at once.
    if (fontHeight > float(atlasSize)) {
        yktypes::Log::warn(logTag, ystr::format("Font '%s': height %g is more than an atlas holds; using %d.",
                                                name.c_str(), double(fontHeight), atlasSize));
        fontHeight = float(atlasSize);
    }
    // A line height of 0 is stored as it is; load replaces it with the height, by then already cut
    // to the atlas.
    height = fontHeight;
    lineHeight = fontLineHeight;
    scale = baseScale = fontScale;
}

void FontTtf::setCustomDescender(float value)
{
    descender = value;
    customDescender = true;
}

FontTtf::~FontTtf()
{
    // The face reads its font from the memory of fontData, so it is released here, before the
    // members are destroyed.
    removeFace(this);
}

bool FontTtf::isFaceLoaded() const
{
    return getFace(this) != nullptr;
}

void FontTtf::load()
{
    // Data in the buffer takes precedence over the filename, and an empty filename falls back to
    // the installed font called name. Each early return leaves the font without face and atlas, so
    // later lookups find no glyph.
    fontData.seek(0, yktypes::StreamBase::START);
    const bool haveData = fontData.getDataSize() > 0;
    if (!haveData) {
        if (fontFilename.empty()) {
            fontFilename = getSystemFontFile(name);
            if (fontFilename.empty())
                return;
        }
        if (!yktypes::Resource::exists(fontFilename) && !yktypes::File::exists(fontFilename)) {
            yktypes::Log::error(logTag, "Could not find: " + fontFilename);
            return;
        }
    }
    if (lineHeight == 0.0f)
        lineHeight = height;
    // Throws when the back end is not initialized, which makes the constructor throw as well; no
    // face is registered at that point.
    FT_Library library = getLibrary();
    if (!haveData) {
        readWholeFile(fontFilename, fontData);
        fontData.seek(0, yktypes::StreamBase::START);
    }

    // FreeType does not copy memory passed this way, so fontData must stay unchanged for as long
    // as the face is open.
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = reinterpret_cast<const FT_Byte*>(fontData.getBuffer());
    args.memory_size = fontData.getDataSize();
    FT_Face face = nullptr;
    FT_Error error = FT_Open_Face(library, &args, 0, &face);
    if (error == FT_Err_Unknown_File_Format) {
        yktypes::Log::error(logTag, "Format not supported in: " + fontFilename);
        fontData.clear(16);
        return;
    }
    if (error) {
        yktypes::Log::error(logTag, ystr::format("Could not read face 0 in: %s; Error code: %d", fontFilename.c_str(),
                                                 static_cast<int>(error)));
        fontData.clear(16);
        return;
    }

    // REAL_DIM fits the font's ascender-to-descender span to the requested height, given in 1/64
    // pixel; a width of 0 means the same scale as the height.
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.width = 0;
    request.height = requestHeight26_6(height);
    if (FT_Request_Size(face, &request) != 0) {
        yktypes::Log::error(logTag, "Could not set font size in: " + fontFilename);
        fontData.clear(16);
        // The face is not registered yet, so nobody else would release it.
        FT_Done_Face(face);
        return;
    }
    if (!customDescender)
        descender = descenderPixels(face->size->metrics.descender);
    // Registration comes before resetTextures, because preloading fetches the face through
    // getFace.
    addFace(this, face);
    resetTextures();
}

void FontTtf::resetTextures()
{
    // Characters go together with their textures, since their rectangles point into the atlases
    // being dropped. The pen then starts again on the new atlas, before any glyph is placed.
    clearCharactersAndTextures();
    addTextureContainer(createAtlasTexture());
    pen.reset();
    if (preloadAscii)
        for (unsigned int c = firstPreloaded; c <= lastPreloaded; ++c)
            addCharacterBitmap(c, true);
}

// Tries a pure alpha atlas first and falls back to a colour format. The result may be null, and
// writeGlyph then skips the pixels while the glyph's metrics are still recorded.
tarvo::Texture* FontTtf::createAtlasTexture()
{
    tarvo::RenderSystem* renderSystem = tarvo::renderSystem;
    if (!renderSystem)
        return nullptr;
    tarvo::Texture* texture = renderSystem->newTexture(false);
    if (texture && texture->createFilled(atlasSize, atlasSize, tarvo::Color(0, 0, 0, 0), tarvo::Image::Alpha,
                                         tarvo::Texture::Managed) &&
        texture->isLoaded())
        return texture;
    delete texture;
    yktypes::Log::warn(logTag, "Trying a RGBA format.");
    texture = renderSystem->newTexture(false);
    // The fill is white with zero alpha to match the white pixels of writeGlyph, so filtering at a
    // glyph's edge changes only the alpha.
    if (texture && texture->createFilled(atlasSize, atlasSize, tarvo::Color(255, 255, 255, 0),
                                         renderSystem->getNativeTextureFormat(tarvo::Image::RGBA),
                                         tarvo::Texture::Managed))
        return texture;
    delete texture;
    return nullptr;
}

tarvo::Texture* FontTtf::getTexture(unsigned int charCode)
{
    // Lost atlases are rebuilt before the glyph is added; the other way round the rebuild would
    // forget it again.
    if (hasLostTexture())
        resetTextures();
    if (!addCharacterBitmap(charCode, false))
        return nullptr;
    return merok::Font::getTexture(charCode);
}

bool FontTtf::hasCharacter(unsigned int charCode)
{
    addCharacterBitmap(charCode, false);
    return merok::Font::hasCharacter(charCode);
}

// Makes sure a character has a definition and returns whether it has one. Failures are not
// remembered, so the next lookup tries again. The flag initial only silences the message about a
// missing glyph during preloading.
bool FontTtf::addCharacterBitmap(unsigned int charCode, bool initial)
{
    // Known characters are answered before the face is needed, so they stay available after the
    // back end has released it.
    if (characters.find(charCode) != characters.end())
        return true;

    FT_Face face = getFace(this);
    const unsigned int lookup = charCode == 0xA0 ? 0x20 : charCode; // a no-break space draws as a space
    const FT_UInt index = face && face->charmap ? FT_Get_Char_Index(face, lookup) : 0;
    // Index 0 is FreeType's missing glyph. Control codes below 32 are refused without a message.
    if (index == 0) {
        if (!initial && charCode >= 32)
            yktypes::Log::debugf(logTag, "Character '0x%X' does not exist in: %s", charCode, fontFilename.c_str());
        return false;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
        yktypes::Log::error(logTag, "Could not load glyph from: " + fontFilename);
        return false;
    }
    // The slot belongs to the face and is overwritten by the next FT_Load_Glyph, so everything
    // needed from it is read within this call.
    FT_GlyphSlot slot = face->glyph;
    // Embedded strikes arrive as bitmaps already, in whatever pixel mode and pitch the font stores.
    if ((slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) ||
        !copyGlyphCoverage(slot->bitmap, coverage, atlasSize, atlasSize)) {
        yktypes::Log::error(logTag, "Could not render glyph from: " + fontFilename);
        return false;
    }

    const FT_Size_Metrics& size = face->size->metrics;
    const int width = static_cast<int>(slot->bitmap.width);
    const int rows = static_cast<int>(slot->bitmap.rows);
    // The cell's top is the top of the text line; a glyph rising above it is cut there and the cell
    // moved up by the cut when drawn.
    const long baseline = ceilPixels(size.descender) + truncatedPixelHeight(height);
    const long ascent = ceilPixels(size.ascender);
    // With a baseline of 16, a bitmap_top of 14 gives d = 2 and thus two rows of padding above the
    // bitmap. A bitmap_top of 18 gives d = -2, so no padding and a cutTop of 2.
    const long d = baseline - slot->bitmap_top;
    const int topPad = static_cast<int>(std::min(std::max(d, 0L), long(atlasSize)));
    const long cutTop = std::max(-d, 0L);
    const int cellW = width + 2 * cellMargin;
    const int cellH = rows + topPad + 2 * cellMargin;

    // The pen is asked first because it has to choose the position for every glyph. An atlas that
    // is still empty is used even for a cell that does not fit, as a new one would be no larger.
    if (pen.place(slot->bitmap_left, cellW, cellH) && !newestTextureIsEmpty()) {
        yktypes::Log::debugf(logTag, "Font '%s': character 0x%X does not fit, creating new texture.", name.c_str(),
                             charCode);
        addTextureContainer(createAtlasTexture());
    }
    // A blank glyph such as a space has no coverage to write but still gets a cell and an advance.
    if (!coverage.empty())
        writeGlyph(pen.penX + cellMargin, pen.penY + topPad + cellMargin, std::min(width, atlasSize),
                   std::min(rows, atlasSize));

    merok::CharacterDefinition definition;
    definition.rect = vtypes::Rectangle(float(pen.penX), float(pen.penY), float(cellW), float(cellH));
    definition.bearingX = static_cast<float>(ceilPixels(slot->metrics.horiBearingX));
    definition.offsetY = static_cast<float>(baseline + cutTop - ascent);
    definition.advance = static_cast<float>(ceilPixels(slot->metrics.horiAdvance));
    // Filtering reads at most one texel beyond the bitmap; the rest of the cell stays transparent.
    definition.inked = vtypes::Rectangle(float(cellMargin - 1), float(topPad + cellMargin - 1),
                                         float(std::min(width, atlasSize) + 2), float(std::min(rows, atlasSize) + 2));
    // The pen moves only after the rectangle has been taken from its position.
    pen.advance(cellW);
    addCharacter(charCode, definition);
    return true;
}

void FontTtf::writeGlyph(int x, int y, int width, int rows)
{
    tarvo::Texture* texture = getNewestTexture();
    if (!texture)
        return;
    // A glyph larger than what is left of the atlas is cut at its edge.
    const int w = std::min(width, atlasSize - x);
    // With an atlas of 1024, a glyph of 1024 rows written at y = 2 keeps 1022 of them. The write
    // calls still pass the uncut width and rows, which describe the layout of the source buffer.
    const int h = std::min(rows, atlasSize - y);
    if (w <= 0 || h <= 0)
        return;
    if (texture->getFormat() == tarvo::Image::Alpha) {
        texture->write(0, 0, w, h, x, y, coverage.data(), width, rows, tarvo::Image::Alpha);
        return;
    }
    // Atlases without an alpha format hold white glyphs whose alpha is the coverage.
    rgbaPixels.resize(coverage.size() * 4);
    for (size_t i = 0; i < coverage.size(); ++i) {
        rgbaPixels[i * 4 + 0] = rgbaPixels[i * 4 + 1] = rgbaPixels[i * 4 + 2] = 255;
        rgbaPixels[i * 4 + 3] = coverage[i];
    }
    texture->write(0, 0, w, h, x, y, rgbaPixels.data(), width, rows, tarvo::Image::RGBA);
}

} // namespace merokttf
