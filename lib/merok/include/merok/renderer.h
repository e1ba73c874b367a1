#pragma once
// The text renderer: the registry of fonts, the default font, the named colours that colour tags may
// use, the settings of the text effects and layout, and the text caches.

#include "merok/font.h"
#include "merok/layout.h"
#include "merok/rendertext.h"
#include "merok/textcache.h"
#include "tarvo/color.h"
#include "vtypes/vector2.h"
#include "yktypes/containers.h"
#include "yktypes/ystr.h"

namespace merok {

// The category every message of the renderer is logged under: "merok".
extern const ystr logTag;

class Renderer {
public:
    Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    // Deletes every registered font (destroyAllFonts), then the caches.
    ~Renderer();

    // Stores the font under its name; it becomes the default when there is none yet and allowDefault
    // is set. A name already registered throws yktypes::_resource_not_exists.
    void registerFont(Font* font, bool allowDefault = true);
    // Removes every name of the font (which is not deleted); throws yktypes::_resource_not_exists when
    // the font is not registered or null.
    void unregisterFont(Font* font);
    // Deletes every registered font and empties the registry.
    void destroyAllFonts();
    // Makes a registered font the default; an unknown name throws yktypes::_resource_not_exists.
    void setDefaultFont(const ystr& name);
    // The default font's name, or "".
    ystr getDefaultFontName() const;
    // Whether the name is registered; "" stands for the default font.
    bool hasFont(const ystr& name) const;
    // The font of a name, "" for the default, "name:scale" for a font at a scale (stored in the font's
    // scale); null when nothing matches.
    Font* getFont(const ystr& name);

    // Empties the text caches, logging the size of each one that held anything.
    void clearCache();

    void setShadowOffset(const vtypes::Vector2& offset);
    void setBorderOffset(float offset);
    void setUseIdeographWords(bool use);

    const vtypes::Vector2& getShadowOffset() const { return shadowOffset; }
    const tarvo::Color& getShadowColor() const { return shadowColor; }
    float getBorderOffset() const { return borderOffset; }
    const tarvo::Color& getBorderColor() const { return borderColor; }
    bool getUnscaledEffectOffsets() const { return unscaledEffectOffsets; }
    bool getStrictPunctuationBreaks() const { return strictPunctuationBreaks; }
    bool getUseIdeographWords() const { return useIdeographWords; }
    bool getJustifiedEnabled() const { return justifiedEnabled; }

    // ---- Text layout ----

    // The lines of a text with markup, laid out in rect and moved by -offset. The colour's red, green
    // and blue are the initial text colour.
    yarray<RenderLine> makeRenderLines(const ystr& fontName, const ystr& text, Alignment horizontal,
                                       Alignment vertical, const tarvo::Color& color, const vtypes::Rectangle& rect,
                                       const vtypes::Vector2& offset);
    // The same for a text taken literally: brackets are ordinary characters.
    yarray<RenderLine> makeRenderLinesUnformatted(const ystr& fontName, const ystr& text, Alignment horizontal,
                                                  Alignment vertical, const tarvo::Color& color,
                                                  const vtypes::Rectangle& rect, const vtypes::Vector2& offset);
    // The width of the widest line of the text when nothing wraps.
    float getTextWidth(const ystr& fontName, const ystr& text);
    // The height of the text wrapped to maxWidth; 0 for an empty text or a width of 0 or less.
    float getTextHeight(const ystr& fontName, const ystr& text, float maxWidth);

    // Strips the markup tags out of a text: returns the text without them and appends the tags, each
    // with its position in the stripped text, to `tags`.
    static ystr parseFormatTags(const ystr& text, yarray<FormatTag>& tags);
    // Parses the text in place and returns its tags after a leading font tag and colour tag.
    yarray<FormatTag> prepareFormatting(const ystr& fontName, ystr& text, const tarvo::Color& color);
    // Only the leading font and colour tags, for a text taken literally.
    yarray<FormatTag> prepareFormattingUnformatted(const ystr& fontName, const tarvo::Color& color);
    // Parses the text in place and returns its tags after a leading font tag (for measuring).
    yarray<FormatTag> prepareFormattingFontOnly(const ystr& fontName, ystr& text);
    // Lays a stripped text out into lines: words, wrapping, vertical alignment, dropping the lines
    // outside rect, horizontal alignment.
    yarray<RenderLine> buildRenderLines(const ystr& text, const yarray<FormatTag>& tags, Alignment horizontal,
                                        Alignment vertical, const vtypes::Rectangle& rect,
                                        const vtypes::Vector2& offset);
    // Splits a stripped text into words and runs of spaces, none wider than maxWidth, all at (x, y).
    yarray<RenderWord> makeRenderWords(const ystr& text, const yarray<FormatTag>& tags, float x, float y,
                                       float maxWidth);
    // Measures the text up to its first newline, as far as it fits in rect's width.
    RenderLine makeRenderLine(const ystr& fontName, const ystr& text, const yarray<FormatTag>& tags,
                              const vtypes::Rectangle& rect);
    RenderLine buildRenderLine(const ystr& text, const yarray<FormatTag>& tags, const vtypes::Rectangle& rect);

    // The formatting state: reset it for a pass over a text with these tags, then apply the tags up to
    // each position, for layout (fonts and scale) or for drawing (also colours, effects and the atlas
    // texture of the character at the position).
    void resetFormatting(const yarray<FormatTag>& tags);
    void applyLayoutFormatTags(int position);
    void applyFormatTags(int position, unsigned int charCode);
    void applyFormatTag(const FormatTag& tag);
    FormattingState& getFormatting() { return formatting; }
    // A colour name or 6 or 8 hex digits: `resolved` gets the hex text (or the data as it stands);
    // false when that is not 6 or 8 hex digits.
    bool resolveColor(const ystr& data, ystr& resolved, tarvo::Color& color) const;

    // Colour name -> "RRGGBBAA" (upper-case hex): white, black and thirteen hues with their light_ and
    // dark_ forms.
    const ymap<ystr, ystr>& getColors() const { return colors; }
    // The fonts by name, in ascending byte order of the names.
    const ymap<ystr, Font*>& getFonts() const { return fonts; }

    // ---- Drawing ----

    // Lays the text out in rect (moved by -offset) and draws it. The colour's red, green and blue are
    // the initial text colour, its alpha is applied when drawing. The glyph quads are kept in the
    // text cache with the alpha left out of the key, so a text drawn again in another alpha is not
    // rebuilt.
    void drawText(const ystr& fontName, const ystr& text, Alignment horizontal, Alignment vertical,
                  const tarvo::Color& color, const vtypes::Rectangle& rect, const vtypes::Vector2& offset);
    // The glyph quads of laid-out lines, clipped to rect, grouped by atlas texture and colour.
    RenderText buildRenderSequences(const yarray<RenderLine>& lines, const yarray<FormatTag>& tags,
                                    const vtypes::Rectangle& rect);
    // Whether every atlas of a result is loaded; when one is not, every cache is emptied.
    bool checkTextures(const RenderText& text);

    // ---- Caches ----
    // Their capacities are read and written directly; call update after lowering one.
    TextCache& getTextCache() { return textCache; }
    TextCache& getUnformattedTextCache() { return unformattedTextCache; }
    LinesCache& getLinesCache() { return linesCache; }
    LinesCache& getUnformattedLinesCache() { return unformattedLinesCache; }
    LineCalculationCache& getLineCalculationCache() { return lineCalculationCache; }

private:
    void applyTag(const FormatTag& tag, bool drawing);
    // Whether a registered font holds an atlas that is no longer loaded.
    bool anyFontLostTexture() const;

    ymap<ystr, Font*> fonts;
    Font* defaultFont = nullptr;
    ymap<ystr, ystr> colors;
    vtypes::Vector2 shadowOffset{1.0f, 1.0f};
    tarvo::Color shadowColor{0, 0, 0, 255};
    float borderOffset = 1.0f;
    tarvo::Color borderColor{0, 0, 0, 255};
    bool unscaledEffectOffsets = false;
    bool strictPunctuationBreaks = false;
    bool useIdeographWords = false;
    bool justifiedEnabled = true;

    // The five text caches.
    TextCache textCache;
    TextCache unformattedTextCache; // kept for its count in clearCache; nothing fills it
    LinesCache linesCache;
    LinesCache unformattedLinesCache;
    LineCalculationCache lineCalculationCache;

    // The working state of the layout or drawing pass in progress.
    FormattingState formatting;
    GlyphQuadBuilder glyphs;
    // The keys of the cached call in progress, reused from call to call.
    CacheKeyText textKey;
    CacheKeyText linesKey;
    CacheKeyLine lineKey;
};

// The one renderer, made by init and deleted by destroy; null outside that span.
extern Renderer* renderer;

// Logs "Initializing Merok." and creates the renderer.
void init();
// Logs "Destroying Merok.", deletes the renderer (and with it every font still registered).
void destroy();

} // namespace merok
