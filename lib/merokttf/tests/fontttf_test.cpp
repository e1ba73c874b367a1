/*
 * Exercises the TrueType fonts against real font files, with a recording render system in place of
 * a graphics device. Glyph pixels are compared with a second rendering made directly through
 * FreeType, so the expected values do not come from the code under test. The other tests cover
 * metrics, atlas overflow and loss, failing input and the lifetime of the back end. The fixture
 * starts and stops the back end around each test and captures its log lines in between.
 */
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"

#include "recordingrendersystem.h"
#include "tarvo/texture.h"
#include "yktypes/exceptions.h"
#include "yktypes/testing/logcapture.h"
#include "yktypes/memorystream.h"
#include "yktypes/stream.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using merokttf::FontTtf;

namespace {

// The tests read these files from the system, so the fonts must be installed at these paths.
const char* const dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const droidFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
// A bitmap font: 1-bit glyphs whose rows are padded to 4 bytes.
const char* const fixed6x13 = "/usr/share/fonts/X11/misc/6x13.pcf.gz";

// Fonts are created inside the test bodies and are therefore gone before TearDown stops the back
// end, unless a test stops it itself.
class FontTtfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarvo::renderSystem = &renderSystem;
        merokttf::init();
        // Capturing starts after init, so its message is not among the lines and a test can expect
        // an empty log.
        log.emplace(merokttf::logTag);
    }
    void TearDown() override
    {
        // The capture ends before destroy logs its own message. The global pointer is cleared
        // last, before the render system it points to dies with the fixture.
        log.reset();
        merokttf::destroy();
        tarvo::renderSystem = nullptr;
    }

    bool logged(const std::string& line) const { return log->hasLine(line); }

    // The atlas pixels of a cell's glyph area (the cell without its margins and top padding).
    static std::vector<unsigned char> cellPixels(tarvo::Texture* atlas, const merok::CharacterDefinition& d,
                                                 int width, int rows)
    {
        // The margin is 2 texels on each side, and the top padding is skipped by counting from the
        // bottom. A cell at y = 0 of height 24 with 15 rows starts its glyph at 24 - 2 - 15 = 7,
        // below 5 rows of padding and the margin.
        const int x = int(d.rect.x) + 2;
        const int y = int(d.rect.y + d.rect.h) - 2 - rows;
        tarvo::Texture::Lock lock = atlas->lockAll();
        std::vector<unsigned char> pixels;
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < width; ++col)
                pixels.push_back(lock.data[(y + row) * lock.dataWidth + x + col]);
        atlas->unlock(lock, false);
        return pixels;
    }

    // Declared in the fixture so that it outlives the fonts of a test and the textures they hold.
    recording::RecordingRenderSystem renderSystem;
    std::optional<yktypes::testing::LogCapture> log; // the back end's lines from after its init
};

// The glyph as FreeType renders it on a face of its own, expanded by hand to one byte a pixel.
struct ReferenceGlyph {
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> pixels;
};

// Uses a library of its own, so it works independently of the back end's state. If the file cannot
// be opened the glyph stays empty, which callers have to rule out before comparing pixels.
ReferenceGlyph renderReference(const char* path, float height, unsigned int code)
{
    ReferenceGlyph glyph;
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face) == 0) {
        // The size request must match the one in FontTtf::load, or the two renderings would differ
        // in scale.
        FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, merokttf::requestHeight26_6(height), 0, 0};
        FT_Request_Size(face, &request);
        FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT);
        if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& b = face->glyph->bitmap;
        glyph.width = int(b.width);
        glyph.rows = int(b.rows);
        for (int y = 0; y < glyph.rows; ++y) {
            // With a negative pitch the top row is stored last: for 3 rows and a pitch of -4, row
            // 0 starts at byte 8.
            const unsigned char* row = b.buffer + (b.pitch >= 0 ? y * b.pitch : (glyph.rows - 1 - y) * -b.pitch);
            for (int x = 0; x < glyph.width; ++x)
                glyph.pixels.push_back(b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255
                                                                          : row[x]);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return glyph;
}

std::string writeTempFile(const std::string& contents)
{
    // mkstemp replaces the X characters in place, so the array must be writable and holds the real
    // name afterwards.
    char path[] = "/tmp/merokttf-test-XXXXXX";
    int fd = mkstemp(path);
    FILE* file = fdopen(fd, "wb");
    fwrite(contents.data(), 1, contents.size(), file);
    // Closes the descriptor as well, which fdopen handed over to the stream. The file itself stays
    // until the caller removes it.
    fclose(file);
    return path;
}

} // namespace

TEST_F(FontTtfTest, LoadsAFileAndPreloadsAsciiIntoOneAtlas)
{
    FontTtf font(dejaVuSans, "sans", 20.0f, 1.5f, 0.0f);
    ASSERT_NE(merokttf::getFace(&font), nullptr);
    // The line height was given as 0 and so takes the font's height.
    EXPECT_EQ(font.getLineHeight(), 20.0f);
    EXPECT_EQ(font.getScale(), 1.5f);
    EXPECT_EQ(font.getBaseScale(), 1.5f);
    // The descender is rounded up to whole pixels and its sign turned: -302 in 1/64 pixel gives
    // (-302 + 63) >> 6 = -4, so 4.
    EXPECT_EQ(font.getDescender(),
              float(-((merokttf::getFace(&font)->size->metrics.descender + 63) >> 6)));
    EXPECT_GT(font.getDescender(), 0.0f);
    ASSERT_EQ(font.getTextures().size(), 1u);
    EXPECT_TRUE(font.getTextures()[0]->isLoaded());
    EXPECT_EQ(font.getTextures()[0]->getFormat(), tarvo::Image::Alpha);
    for (unsigned int c = 32; c < 127; ++c)
        EXPECT_NE(font.getCharacter(c), nullptr) << c;
    EXPECT_EQ(font.getCharacters().size(), 95u); // U+007F has no glyph; nothing is logged for it
    // The streamed message is evaluated only when the expectation fails, so front is not called on
    // an empty log.
    EXPECT_TRUE(log->empty()) << log->messages().front();
    EXPECT_EQ(font.getTexture('A'), font.getTextures()[0]);
}

TEST_F(FontTtfTest, NoBreakSpaceHasTheMetricsOfASpace)
{
    FontTtf font(dejaVuSans, "sans", 18.0f, 1.0f, 0.0f);
    // getCharacter does not render anything, so the no-break space has to be asked for through
    // hasCharacter first.
    ASSERT_TRUE(font.hasCharacter(0xA0));
    const merok::CharacterDefinition* space = font.getCharacter(' ');
    const merok::CharacterDefinition* nbsp = font.getCharacter(0xA0);
    EXPECT_EQ(nbsp->advance, space->advance);
    EXPECT_EQ(nbsp->bearingX, space->bearingX);
    EXPECT_EQ(nbsp->rect.w, space->rect.w);
    EXPECT_EQ(nbsp->rect.h, space->rect.h);
}

TEST_F(FontTtfTest, HeightIsRequestedRoundedHalfUpAndDescenderMayBeGiven)
{
    auto sizeOf = [](FontTtf& font) { return merokttf::getFace(&font)->size->metrics; };
    FontTtf h20(dejaVuSans, "a", 20.0f, 1.0f, 0.0f), h204(dejaVuSans, "b", 20.4f, 1.0f, 0.0f);
    FontTtf h205(dejaVuSans, "c", 20.5f, 1.0f, 0.0f), h21(dejaVuSans, "d", 21.0f, 1.0f, 0.0f);
    // 20.4 is requested as 20 and 20.5 as 21. The last check makes sure that the two sizes can be
    // told apart at all.
    EXPECT_EQ(sizeOf(h204).height, sizeOf(h20).height);
    EXPECT_EQ(sizeOf(h205).height, sizeOf(h21).height);
    EXPECT_NE(sizeOf(h20).height, sizeOf(h21).height);

    // The last argument selects the constructor with a given descender, which load must not
    // overwrite with the face's value.
    FontTtf custom(dejaVuSans, "e", 20.0f, 1.0f, 24.0f, 7.5f);
    EXPECT_EQ(custom.getDescender(), 7.5f);
    EXPECT_EQ(custom.getLineHeight(), 24.0f);
}

TEST_F(FontTtfTest, FontsLoadFromStreamsAndFromSystemFontNames)
{
    yktypes::File file(dejaVuSans, yktypes::FileBase::READ);
    yktypes::Stream data;
    data.writeFromStream(file);
    // Rewound so that the constructor copies the font from its first byte.
    data.seek(0, yktypes::StreamBase::START);
    FontTtf fromStream(data, "stream", 16.0f, 1.0f, 0.0f, 3.0f);
    // A font made from a stream has no filename, and load must not look one up by its name.
    EXPECT_EQ(fromStream.getFontFilename(), "");
    EXPECT_TRUE(fromStream.hasCharacter(0x416)); // Cyrillic Zhe, rendered on first use
    EXPECT_EQ(fromStream.getDescender(), 3.0f);

    // An empty filename makes load search the installed fonts by name and keep the path it found.
    FontTtf system("", "DejaVu Sans", 16.0f, 1.0f, 0.0f);
    EXPECT_EQ(system.getFontFilename(), dejaVuSans);
    EXPECT_TRUE(system.hasCharacter('x'));

    // An unknown system name ends loading without a word.
    log->clear();
    FontTtf unknown("", "No Such Font", 16.0f, 1.0f, 0.0f);
    EXPECT_EQ(merokttf::getFace(&unknown), nullptr);
    EXPECT_TRUE(log->empty());
}

TEST_F(FontTtfTest, BadFontFilesGiveAFontWithoutGlyphs)
{
    std::string prose;
    // The text grows by 46 bytes a round until it reaches at least 1000, which takes 22 rounds and
    // gives 1012 bytes.
    while (prose.size() < 1000)
        prose += "This is not a font, only a few lines of text.\n";
    const std::string text = writeTempFile(prose);
    const std::string empty = writeTempFile("");
    // The length is passed explicitly because the bytes contain zeros, at which a string built
    // from the plain literal would end.
    const std::string truncated = writeTempFile(std::string("\0\1\0\0\0\x10", 6));
    // FreeType tells a short file from a long one by the error of reading it.
    const std::string readError = "; Error code: " + std::to_string(FT_Err_Invalid_Stream_Operation);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {text, "ERROR: Format not supported in: " + text},
        {empty, "ERROR: Could not read face 0 in: " + empty + readError},
        {truncated, "ERROR: Could not read face 0 in: " + truncated + readError},
        {"/nonexistent/font.ttf", "ERROR: Could not find: /nonexistent/font.ttf"},
    };
    for (const Case& c : cases) {
        // Clearing the log keeps lines of the previous case, including the warning its font logs
        // on destruction, from being mistaken for this one's.
        log->clear();
        FontTtf font(c.path, "bad", 16.0f, 1.0f, 0.0f);
        EXPECT_TRUE(logged(c.message)) << c.path << ": " << (log->empty() ? "" : log->messages().front());
        EXPECT_EQ(merokttf::getFace(&font), nullptr);
        EXPECT_FALSE(font.isFaceLoaded());
        EXPECT_FALSE(font.hasCharacter('A'));
        EXPECT_EQ(font.getTexture('A'), nullptr);
        // Loading stopped before resetTextures, so not even an empty atlas was made.
        EXPECT_TRUE(font.getTextures().empty());
    }
    std::remove(text.c_str());
    std::remove(empty.c_str());
    std::remove(truncated.c_str());
}

TEST_F(FontTtfTest, GlyphPixelsReachTheAtlasFromOutlinesAndOneBitStrikes)
{
    struct Case {
        const char* path;
        float height;
        unsigned int code;
    };
    // The cases mix antialiased outlines with 1-bit strikes, and preloaded ASCII with characters
    // rendered on first use.
    const Case cases[] = {{dejaVuSans, 20.0f, 'g'}, {dejaVuSans, 33.0f, 0x416}, {fixed6x13, 13.0f, 'A'},
                          {fixed6x13, 13.0f, '@'}, {droidFallback, 24.0f, 0x4E2D}};
    for (const Case& c : cases) {
        FontTtf font(c.path, "font", c.height, 1.0f, 0.0f);
        ASSERT_TRUE(font.hasCharacter(c.code)) << c.path;
        ReferenceGlyph reference = renderReference(c.path, c.height, c.code);
        // Without this check two empty pixel lists would compare equal and the case would prove
        // nothing.
        ASSERT_GT(reference.width * reference.rows, 0);
        const merok::CharacterDefinition& d = *font.getCharacter(c.code);
        // The cell is wider than the bitmap by the margin of 2 on both sides.
        EXPECT_EQ(d.rect.w, reference.width + 4.0f);
        EXPECT_EQ(cellPixels(font.getTexture(c.code), d, reference.width, reference.rows), reference.pixels)
            << c.path << " " << c.code;
    }
}

// Glyph quads cover only the inked part of a cell, so the rest of the cell must stay transparent and
// the inked part must hold the whole bitmap with a ring of one texel for filtering.
TEST_F(FontTtfTest, CellsAreTransparentOutsideTheirInkedPart)
{
    FontTtf font(dejaVuSans, "font", 20.0f, 1.0f, 0.0f);
    // The space stands for an empty bitmap, whose inked part is only the ring of 2 x 2 texels, and
    // 0x416 for a glyph that is not preloaded.
    for (unsigned int code : {unsigned('o'), unsigned('g'), unsigned('T'), unsigned(' '), 0xC5u, 0x416u}) {
        ASSERT_TRUE(font.hasCharacter(code)) << code;
        const merok::CharacterDefinition& d = *font.getCharacter(code);
        const vtypes::Rectangle& ink = d.inked;
        ASSERT_GT(ink.w, 0.0f);
        ASSERT_GT(ink.h, 0.0f);
        EXPECT_GE(ink.x, 0.0f);
        EXPECT_GE(ink.y, 0.0f);
        EXPECT_LE(ink.x + ink.w, d.rect.w);
        EXPECT_LE(ink.y + ink.h, d.rect.h);
        ReferenceGlyph reference = renderReference(dejaVuSans, 20.0f, code);
        // One texel is added on each side of the bitmap, hence the 2.
        EXPECT_EQ(ink.w, reference.width + 2.0f) << code;
        EXPECT_EQ(ink.h, reference.rows + 2.0f) << code;

        tarvo::Texture* atlas = font.getTexture(code);
        tarvo::Texture::Lock lock = atlas->lockAll();
        int outside = 0;
        for (int y = 0; y < int(d.rect.h); ++y)
            for (int x = 0; x < int(d.rect.w); ++x) {
                const bool inked = x >= ink.x && x < ink.x + ink.w && y >= ink.y && y < ink.y + ink.h;
                // The ring is the outermost line of texels of the inked part: with x = 1 and w =
                // 12 its columns are 1 and 12.
                const bool ring = x == int(ink.x) || x == int(ink.x + ink.w) - 1 || y == int(ink.y) ||
                                  y == int(ink.y + ink.h) - 1;
                // The ring is counted with the outside, because it lies around the bitmap and must
                // hold no coverage either.
                if ((!inked || ring) && lock.data[(int(d.rect.y) + y) * lock.dataWidth + int(d.rect.x) + x] != 0)
                    ++outside;
            }
        atlas->unlock(lock, false);
        EXPECT_EQ(outside, 0) << code;
    }
}

TEST_F(FontTtfTest, CjkGlyphsOverflowIntoNewAtlasesWithoutOverlap)
{
    FontTtf font(droidFallback, "cjk", 64.0f, 1.0f, 0.0f);
    unsigned int code = 0x4E00;
    // Renders characters until one needs a second atlas. The limit ends the loop if that never
    // happens, and the assertion below then fails. After the loop, code - 1 is the last character
    // asked for.
    while (font.getTextures().size() < 2 && code < 0x4E00 + 2000)
        font.hasCharacter(code++);
    ASSERT_EQ(font.getTextures().size(), 2u);

    // Per atlas: every cell inside it, no two cells overlapping, getTexture naming the right one.
    std::vector<std::vector<vtypes::Rectangle>> cells(2);
    for (const auto& entry : font.getCharacters()) {
        tarvo::Texture* atlas = font.getTexture(entry.first);
        size_t index = atlas == font.getTextures()[0] ? 0 : 1;
        // Index 1 above is only assumed for an atlas that is not the first; this confirms it
        // before the index is used.
        ASSERT_TRUE(atlas == font.getTextures()[index]);
        const vtypes::Rectangle& r = entry.second.rect;
        EXPECT_GE(r.x, 0.0f);
        EXPECT_GE(r.y, 0.0f);
        EXPECT_LE(r.x + r.w, 1024.0f);
        EXPECT_LE(r.y + r.h, 1024.0f);
        // The comparisons are strict, so cells that merely touch pass: 0 to 10 and 10 to 20 do not
        // overlap.
        for (const vtypes::Rectangle& o : cells[index])
            EXPECT_FALSE(r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h);
        cells[index].push_back(r);
    }
    // The new atlas holds only the glyph that did not fit, at its origin.
    ASSERT_EQ(cells[1].size(), 1u);
    EXPECT_EQ(cells[1][0].y, 0.0f);
    // The first character must still name the first atlas after the second one was added.
    EXPECT_EQ(font.getTexture(code - 1), font.getTextures()[1]);
    EXPECT_EQ(font.getTexture(0x4E00), font.getTextures()[0]);
}

TEST_F(FontTtfTest, WithoutAnAlphaFormatAtlasesHoldWhiteGlyphsWithCoverageAsAlpha)
{
    // Set before the font is made, since the constructor already creates the first atlas.
    renderSystem.alphaTextures = false;
    FontTtf font(dejaVuSans, "sans", 20.0f, 1.0f, 0.0f);
    EXPECT_TRUE(font.isFaceLoaded());
    EXPECT_TRUE(logged("WARNING: Trying a RGBA format."));
    ASSERT_EQ(font.getTextures().size(), 1u);
    tarvo::Texture* atlas = font.getTextures()[0];
    ASSERT_EQ(atlas->getFormat(), tarvo::Image::BGRA);

    const ReferenceGlyph reference = renderReference(dejaVuSans, 20.0f, 'g');
    const merok::CharacterDefinition& d = *font.getCharacter('g');
    // The same position as in cellPixels, which cannot be used here because it reads one byte a
    // pixel and this atlas has four.
    const int x = int(d.rect.x) + 2;
    const int y = int(d.rect.y + d.rect.h) - 2 - reference.rows;
    tarvo::Texture::Lock lock = atlas->lockAll();
    std::vector<unsigned char> alpha;
    bool white = true;
    for (int row = 0; row < reference.rows; ++row) {
        for (int col = 0; col < reference.width; ++col) {
            const unsigned char* p = lock.data + ((y + row) * lock.dataWidth + x + col) * 4;
            white = white && p[0] == 255 && p[1] == 255 && p[2] == 255;
            // The fourth byte of a BGRA pixel is its alpha, which must equal the coverage of the
            // reference.
            alpha.push_back(p[3]);
        }
    }
    // The pixel just above the glyph's first row lies in the margin and was never written by this
    // glyph.
    const unsigned char* outside = lock.data + ((y - 1) * lock.dataWidth + x) * 4;
    EXPECT_EQ(outside[3], 0) << "the atlas starts transparent";
    atlas->unlock(lock, false);
    EXPECT_TRUE(white);
    EXPECT_EQ(alpha, reference.pixels);
}

TEST_F(FontTtfTest, HugeHeightsAreCutToTheAtlasAtOnce)
{
    // Glyphs as large as an atlas: each gets an atlas of its own, cut at its edge, and no atlas is ever
    // left empty.
    FontTtf font(dejaVuSans, "huge", 1e9f, 1.0f, 0.0f);
    EXPECT_TRUE(logged("WARNING: Font 'huge': height 1e+09 is more than an atlas holds; using 1024."));
    // The stored height is the cut one, so the metrics that follow from it use 1024 as well.
    EXPECT_EQ(font.getHeight(), 1024.0f);
    ASSERT_TRUE(font.hasCharacter('W'));
    // Copied after the lookup of 'W', so that it includes any atlas the lookup added.
    const yarray<tarvo::Texture*> atlases = font.getTextures();
    EXPECT_GT(atlases.size(), 1u);
    // The cell records the whole size of the glyph with its margins, although the pixels are cut
    // at the edge of the atlas.
    EXPECT_GT(font.getCharacter('|')->rect.h, 1024.0f) << "a glyph larger than an atlas";
    std::vector<int> glyphsPerAtlas(atlases.size(), 0);
    for (const auto& entry : font.getCharacters()) {
        EXPECT_EQ(entry.second.rect.y, 0.0f) << "one row per atlas: " << entry.first;
        tarvo::Texture* atlas = font.getTexture(entry.first);
        for (size_t i = 0; i < atlases.size(); ++i)
            if (atlases[i] == atlas)
                ++glyphsPerAtlas[i];
    }
    // An atlas without a glyph would mean that a new one was started although the newest was still
    // unused.
    for (size_t i = 0; i < atlases.size(); ++i)
        EXPECT_GT(glyphsPerAtlas[i], 0) << "atlas " << i;
}

TEST_F(FontTtfTest, WithoutAtlasTexturesLookupsKeepTheGlyphs)
{
    // No render system: the font knows its glyphs but has no atlas to put them in. That is no lost
    // atlas: lookups must not start over every time.
    tarvo::renderSystem = nullptr;
    // Without a render system createAtlasTexture returns null, and glyphs are recorded without
    // their pixels being written.
    FontTtf font(dejaVuSans, "sans", 20.0f, 1.0f, 0.0f);
    ASSERT_TRUE(font.hasCharacter(0x416));
    EXPECT_EQ(font.getTexture('A'), nullptr);
    EXPECT_EQ(font.getTexture(0x416), nullptr);
    EXPECT_NE(font.getCharacter(0x416), nullptr) << "a rebuild would have forgotten it";
    // The single entry is the null atlas that resetTextures added.
    EXPECT_EQ(font.getTextures().size(), 1u);
}

TEST_F(FontTtfTest, LostAtlasesAreRebuiltOnTheNextLookup)
{
    FontTtf font(dejaVuSans, "sans", 20.0f, 1.0f, 0.0f);
    ASSERT_TRUE(font.hasCharacter(0x416));
    // A copy, because the rebuild clears the characters and the original would not survive it.
    const merok::CharacterDefinition before = *font.getCharacter('A');
    for (tarvo::Texture* atlas : font.getTextures())
        atlas->unload();

    // getTexture is the lookup that notices lost atlases; hasCharacter would not start the
    // rebuild.
    tarvo::Texture* atlas = font.getTexture('A');
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->isLoaded());
    // The lost atlas has been replaced, not joined by a second one.
    ASSERT_EQ(font.getTextures().size(), 1u);
    EXPECT_EQ(font.getCharacter(0x416), nullptr); // forgotten until asked for again
    // The preload runs in the same order on a fresh pen, so the glyph lands in the same place.
    EXPECT_EQ(font.getCharacter('A')->rect, before.rect);
    ReferenceGlyph reference = renderReference(dejaVuSans, 20.0f, 'A');
    EXPECT_EQ(cellPixels(atlas, *font.getCharacter('A'), reference.width, reference.rows), reference.pixels);
}

TEST_F(FontTtfTest, RenderRectanglesAreClippedWithTheirTextureCoordinates)
{
    FontTtf font(dejaVuSans, "sans", 20.0f, 1.0f, 0.0f);
    const vtypes::Rectangle r = font.getCharacter('W')->rect;
    const vtypes::Rectangle dest(100, 100, 20, 40);

    // This clip ends at (100, 100), exactly where the destination begins, so nothing is visible:
    // the texture part is empty and the destination stays as given.
    merok::RenderRectangle outside = font.makeRenderRectangle(vtypes::Rectangle(0, 0, 100, 100), 'W', dest);
    EXPECT_EQ(outside.texture, vtypes::Rectangle());
    EXPECT_EQ(outside.destination, dest);

    merok::RenderRectangle inside = font.makeRenderRectangle(vtypes::Rectangle(0, 0, 500, 500), 'W', dest);
    EXPECT_EQ(inside.destination, dest);
    // Texture coordinates are fractions of the atlas, whose side is 1024.
    EXPECT_FLOAT_EQ(inside.texture.x, r.x / 1024.0f);
    EXPECT_FLOAT_EQ(inside.texture.w, r.w / 1024.0f);
    EXPECT_FLOAT_EQ(inside.texture.h, r.h / 1024.0f);

    // The clip keeps the right half and the top quarter.
    merok::RenderRectangle clipped = font.makeRenderRectangle(vtypes::Rectangle(110, 0, 500, 110), 'W', dest);
    // The destination spans x 100 to 120 and y 100 to 140, and the clip leaves x 110 to 120 and y
    // 100 to 110. That is 10 of 20 columns and 10 of 40 rows, so the texture part starts half a
    // cell to the right and keeps half the width and a quarter of the height.
    EXPECT_EQ(clipped.destination, vtypes::Rectangle(110, 100, 10, 10));
    EXPECT_FLOAT_EQ(clipped.texture.x, (r.x + r.w * 0.5f) / 1024.0f);
    EXPECT_FLOAT_EQ(clipped.texture.y, r.y / 1024.0f);
    EXPECT_FLOAT_EQ(clipped.texture.w, r.w * 0.5f / 1024.0f);
    EXPECT_FLOAT_EQ(clipped.texture.h, r.h * 0.25f / 1024.0f);
}

TEST_F(FontTtfTest, FacesGoWithTheBackEndAndFontsOutliveIt)
{
    auto font = std::make_unique<FontTtf>(dejaVuSans, "late", 16.0f, 1.0f, 0.0f);
    // Stopped early while the font still exists. The second call in TearDown finds no faces and no
    // library and only logs.
    merokttf::destroy();
    EXPECT_EQ(merokttf::getFace(font.get()), nullptr);
    // A character not rendered before needs the face, which is gone.
    EXPECT_FALSE(font->hasCharacter(0x416));
    EXPECT_TRUE(font->hasCharacter('A')); // rendered while the face lived
    log->clear();
    // The destructor still calls removeFace, which only warns because the map was emptied.
    font.reset();
    EXPECT_TRUE(logged("WARNING: No Face registered for Font: late"));

    try {
        // The file exists, so load gets as far as getLibrary, whose exception leaves the
        // constructor.
        FontTtf orphan(dejaVuSans, "orphan", 16.0f, 1.0f, 0.0f);
        FAIL() << "a font loads without the back end";
    } catch (const yktypes::exception& e) {
        EXPECT_NE(e.message().find("MerokTTF not initialized!"), std::string::npos) << e.message();
    }
}
