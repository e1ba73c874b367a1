/*
 * Holds the state the TrueType fonts share: one FreeType library, a map from each font to its
 * face, and the table of installed fonts. Fonts can load only between init and destroy, since
 * getLibrary throws otherwise. The map owns the registered faces and releases them in removeFace
 * or destroy, while the font table is independent of the library.
 */
#include "merokttf/merokttf.h"

#include "merok/font.h"
#include "systemfontlist.h"
#include "yktypes/exceptions.h"
#include "yktypes/log.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace merokttf {

const ystr logTag = "merokttf";

namespace {

FT_Library library = nullptr;
ymap<const merok::Font*, FT_Face> faces;

ymap<ystr, ystr> readSystemFontTable()
{
    ymap<ystr, ystr> table;
    std::vector<SystemFontEntry> entries;
    if (!listSystemFonts(entries)) {
        yktypes::Log::error(logTag, "Could not open registry!");
        return table;
    }
    // Assignment lets a later entry replace an earlier one of the same display name, as
    // listSystemFonts expects.
    for (const SystemFontEntry& entry : entries)
        table[systemFontDisplayName(entry.first)] = entry.second;
    return table;
}

// Read on first use, once per run.
const ymap<ystr, ystr>& systemFontTable()
{
    // A failed read is kept too: the table then stays empty for the rest of the run.
    static const ymap<ystr, ystr> table = readSystemFontTable();
    return table;
}

} // namespace

void init()
{
    yktypes::Log::write(logTag, "Initializing MerokTTF", 4);
    // A second call keeps the running library, on which the registered faces depend.
    if (library)
        return;
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        yktypes::Log::error(logTag, "Could not initialize FreeType library!");
    }
}

void destroy()
{
    yktypes::Log::write(logTag, "Destroying MerokTTF", 4);
    // Faces are released while their library still exists. Clearing the map makes getFace return
    // null for fonts that outlive the back end, and removeFace then finds nothing to release
    // twice.
    for (auto& entry : faces)
        FT_Done_Face(entry.second);
    faces.clear();
    if (library)
        FT_Done_FreeType(library);
    library = nullptr;
}

FT_Library getLibrary()
{
    if (!library)
        throw yktypes::exception("MerokTTF not initialized!", "merokttf", __LINE__);
    return library;
}

void addFace(merok::Font* font, FT_Face face)
{
    if (faces.find(font) != faces.end()) {
        yktypes::Log::error(logTag, "Cannot add Face for Font Resource: " + font->getName());
        return;
    }
    // From here on the map owns the face.
    faces[font] = face;
}

void removeFace(merok::Font* font)
{
    auto it = faces.find(font);
    if (it == faces.end()) {
        yktypes::Log::warn(logTag, "No Face registered for Font: " + font->getName());
        return;
    }
    FT_Done_Face(it->second);
    faces.erase(it);
}

FT_Face getFace(const merok::Font* font)
{
    // Uses find rather than the index operator, which would insert a null face for an unknown
    // font.
    auto it = faces.find(font);
    return it == faces.end() ? nullptr : it->second;
}

yarray<ystr> getSystemFonts()
{
    yarray<ystr> names;
    for (const auto& entry : systemFontTable())
        names.push_back(entry.first);
    return names;
}

ystr getSystemFontFile(const ystr& name)
{
    const ymap<ystr, ystr>& table = systemFontTable();
    auto it = table.find(name);
    return it == table.end() ? ystr() : it->second;
}

ystr systemFontDisplayName(const ystr& entryName)
{
    // Only a name ending in a closing bracket is shortened, and it is cut at the first opening
    // one: "Foo (Bold) (TrueType)" gives "Foo".
    if (entryName.empty() || entryName.back() != ')')
        return entryName;
    const size_t open = entryName.find('(');
    if (open == ystr::npos)
        return entryName;
    // For "Arial (TrueType)" the cut leaves "Arial " with its space, which the trim removes.
    return ystr(entryName.data(), open).trimRight();
}

} // namespace merokttf
