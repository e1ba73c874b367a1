/*
 * Keeps the registered fonts by name, the table of named colours and the global renderer that
 * init() creates and destroy() removes. Registered fonts are held as raw pointers, and those still
 * registered are deleted with the renderer. Font lookup also sets the scale on the shared font
 * object, so a lookup affects everyone holding that font. Changes to the font set, the default
 * font or the layout settings empty all the text caches, so that no result made under the old
 * settings is reused.
 */
#include "merok/renderer.h"

#include "yktypes/exceptions.h"
#include "yktypes/log.h"


namespace merok {

const ystr logTag = "merok";
Renderer* renderer = nullptr;

namespace {

struct NamedColor {
    const char* name;
    const char* value;
    // Null when the colour has no such form, as with white and black; the constructor then adds no
    // "light_" or "dark_" name.
    const char* light;
    const char* dark;
};

// White and black, then the hues with their light_ and dark_ forms; every alpha is FF.
const NamedColor namedColors[] = {
    {"white", "FFFFFFFF", nullptr, nullptr},      {"black", "000000FF", nullptr, nullptr},
    {"grey", "7F7F7FFF", "BFBFBFFF", "3F3F3FFF"},    {"red", "FF0000FF", "FF7F7FFF", "7F0000FF"},
    {"green", "00FF00FF", "7FFF7FFF", "007F00FF"},   {"blue", "0000FFFF", "7F7FFFFF", "00007FFF"},
    {"yellow", "FFFF00FF", "FFFF7FFF", "7F7F00FF"},  {"magenta", "FF00FFFF", "FF7FFFFF", "7F007FFF"},
    {"cyan", "00FFFFFF", "7FFFFFFF", "007F7FFF"},    {"orange", "FF7F00FF", "FFBF7FFF", "7F3F00FF"},
    {"pink", "FF007FFF", "FF7FBFFF", "7F003FFF"},    {"teal", "00FF7FFF", "7FFFBFFF", "007F3FFF"},
    {"neon", "7FFF00FF", "BFFF7FFF", "3F7F00FF"},    {"purple", "7F00FFFF", "BF7FFFFF", "3F007FFF"},
    {"aqua", "007FFFFF", "7FBFFFFF", "003F7FFF"},
};

void info(const ystr& message)
{
    yktypes::Log::write(logTag, message, 4);
}

} // namespace

Renderer::Renderer()
{
    for (const NamedColor& color : namedColors)
        colors[color.name] = color.value;
    for (const NamedColor& color : namedColors)
        if (color.light)
            colors[ystr("light_") + color.name] = color.light;
    for (const NamedColor& color : namedColors)
        if (color.dark)
            colors[ystr("dark_") + color.name] = color.dark;
}

Renderer::~Renderer()
{
    destroyAllFonts();
}

void Renderer::registerFont(Font* font, bool allowDefault)
{
    info("Registering font: " + font->getName());
    // Checked before anything is changed, so a second font of the same name leaves the table as it
    // was. Once stored, the font belongs to the renderer until it is unregistered.
    if (fonts.find(font->getName()) != fonts.end())
        throw yktypes::_resource_not_exists("font", font->getName(), logTag, __FILE__, __LINE__);
    fonts[font->getName()] = font;
    if (!defaultFont && allowDefault)
        defaultFont = font;
    clearCache();
}

void Renderer::unregisterFont(Font* font)
{
    bool found = false;
    for (auto it = fonts.begin(); it != fonts.end();) {
        // Matches by pointer, not by name, and does not delete the font, so the caller has to
        // dispose of it. A null or unknown pointer ends in the exception below, with default and
        // caches untouched.
        if (it->second == font) {
            it = fonts.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    if (!found)
        throw yktypes::_resource_not_exists("font", font ? font->getName() : ystr("(null)"), logTag, __FILE__,
                                            __LINE__);
    // The default must not keep pointing at a font that has left the table. Its replacement is
    // whichever entry comes first, even one registered with allowDefault false.
    if (defaultFont == font)
        defaultFont = fonts.empty() ? nullptr : fonts.begin()->second;
    clearCache();
}

void Renderer::destroyAllFonts()
{
    defaultFont = nullptr;
    // Caches are emptied while the fonts still exist, and the table is cleared last so no deleted
    // pointer remains in it. A second call finds nothing to delete.
    clearCache();
    for (auto& entry : fonts)
        delete entry.second;
    fonts.clear();
}

void Renderer::setDefaultFont(const ystr& name)
{
    auto it = fonts.find(name);
    if (it == fonts.end())
        throw yktypes::_resource_not_exists("Font", name, logTag, __FILE__, __LINE__);
    if (defaultFont == it->second)
        return;
    defaultFont = it->second;
    clearCache();
}

ystr Renderer::getDefaultFontName() const
{
    return defaultFont ? defaultFont->getName() : ystr();
}

bool Renderer::hasFont(const ystr& name) const
{
    // An empty name asks for the default font, as in getFont(). The "name:scale" form is not split
    // here, so "main:2" is found only if registered under that full name.
    if (name.empty())
        return defaultFont != nullptr;
    return fonts.find(name) != fonts.end();
}

Font* Renderer::getFont(const ystr& name)
{
    if (name.empty() && defaultFont) {
        // Resets what an earlier "name:scale" lookup left on the shared object.
        defaultFont->setScale(1.0f);
        return defaultFont;
    }
    // The full name is tried first, so a registered name containing a colon wins over the scale
    // reading.
    auto it = fonts.find(name);
    if (it != fonts.end()) {
        it->second->setScale(1.0f);
        return it->second;
    }
    size_t colon = name.find(':');
    if (colon == ystr::npos)
        return nullptr;
    // The part before the first colon contains none itself, so this recurses one level at most.
    // "main:1.5" gives "main" at 1.5, and ":2" gives the default font at 2.
    Font* font = getFont(name.substr(0, colon));
    if (!font)
        return nullptr;
    // The leading number after the colon, 0 when there is none.
    font->setScale(name.substr(static_cast<int>(colon) + 1).toFloat());
    return font;
}

void Renderer::clearCache()
{
    struct Slot {
        TextCacheBase* cache;
        const char* message;
    };
    const Slot slots[] = {
        {&textCache, "Clearing %d text cache entries..."},
        {&unformattedTextCache, "Clearing %d unformatted text cache entries..."},
        {&linesCache, "Clearing %d lines cache entries..."},
        {&unformattedLinesCache, "Clearing %d unformatted lines cache entries..."},
        {&lineCalculationCache, "Clearing %d line calculation cache entries..."},
    };
    for (const Slot& slot : slots) {
        int count = slot.cache->getHashCount();
        if (count > 0)
            info(ystr::format(slot.message, count));
        slot.cache->clear();
    }
}

void Renderer::setShadowOffset(const vtypes::Vector2& offset)
{
    // An unchanged value returns early, which spares the caches; the two setters below do the
    // same.
    if (offset == shadowOffset)
        return;
    shadowOffset = offset;
    clearCache();
}

void Renderer::setBorderOffset(float offset)
{
    if (offset == borderOffset)
        return;
    borderOffset = offset;
    clearCache();
}

void Renderer::setUseIdeographWords(bool use)
{
    if (use == useIdeographWords)
        return;
    useIdeographWords = use;
    clearCache();
}

void init()
{
    info("Initializing Merok.");
    renderer = new Renderer();
}

void destroy()
{
    if (!renderer)
        return;
    info("Destroying Merok.");
    // The destructor also deletes the fonts still registered. Resetting the pointer makes a second
    // call do nothing and lets init() start afresh.
    delete renderer;
    renderer = nullptr;
}

} // namespace merok
