#pragma once
// The text renderer: the registry of fonts, the default font, the named colours that colour tags may
// use, the settings of the text effects and layout, and the text caches.

#include "merok/font.h"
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
    // Removes every name of the font (which is not deleted); throws when the font is not registered.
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

    // Colour name -> "RRGGBBAA" (upper-case hex): white, black and thirteen hues with their light_ and
    // dark_ forms.
    const ymap<ystr, ystr>& getColors() const { return colors; }
    // The fonts by name, in ascending byte order of the names.
    const ymap<ystr, Font*>& getFonts() const { return fonts; }

private:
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

    // The five text caches, owned. The layout and drawing code creates and fills them; until a cache
    // exists its slot is null and clearCache passes it by.
    TextCacheBase* textCache = nullptr;
    TextCacheBase* unformattedTextCache = nullptr;
    TextCacheBase* linesCache = nullptr;
    TextCacheBase* unformattedLinesCache = nullptr;
    TextCacheBase* lineCalculationCache = nullptr;
};

// The one renderer, made by init and deleted by destroy; null outside that span.
extern Renderer* renderer;

// Logs "Initializing Merok." and creates the renderer.
void init();
// Logs "Destroying Merok.", deletes the renderer (and with it every font still registered).
void destroy();

} // namespace merok
