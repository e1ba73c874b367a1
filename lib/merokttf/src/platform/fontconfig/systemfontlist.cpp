// The installed fonts as fontconfig knows them.
#include "systemfontlist.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <tuple>

namespace merokttf {

namespace {

struct Face {
    std::string file;
    std::vector<std::string> fullNames;
    std::vector<std::string> families;
    bool regular = false;
    bool normalWidth = true;
};

std::vector<std::string> strings(FcPattern* pattern, const char* object)
{
    std::vector<std::string> values;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i)
        values.emplace_back(reinterpret_cast<const char*>(value));
    return values;
}

int integer(FcPattern* pattern, const char* object, int fallback)
{
    int value = fallback;
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

} // namespace

bool listSystemFonts(std::vector<SystemFontEntry>& entries)
{
    // A configuration of our own, released when done, rather than fontconfig's process-wide one.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_FAMILY, FC_WEIGHT, FC_SLANT,
                                            FC_WIDTH, FC_SCALABLE, nullptr);
    if (!pattern || !objects) {
        if (pattern)
            FcPatternDestroy(pattern);
        if (objects)
            FcObjectSetDestroy(objects);
        FcConfigDestroy(config);
        return false;
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcFontSet* set = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) {
        FcConfigDestroy(config);
        return false;
    }

    std::vector<Face> faces;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* file = nullptr;
        // Fonts are opened as face 0 of their file, so later faces of a collection are left out.
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || integer(font, FC_INDEX, 0) != 0)
            continue;
        Face face;
        face.file = reinterpret_cast<const char*>(file);
        face.fullNames = strings(font, FC_FULLNAME);
        face.families = strings(font, FC_FAMILY);
        int weight = integer(font, FC_WEIGHT, FC_WEIGHT_REGULAR);
        face.regular = integer(font, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN && weight >= FC_WEIGHT_BOOK &&
                       weight <= FC_WEIGHT_REGULAR;
        face.normalWidth = integer(font, FC_WIDTH, FC_WIDTH_NORMAL) == FC_WIDTH_NORMAL;
        faces.push_back(std::move(face));
    }
    FcFontSetDestroy(set);
    FcConfigDestroy(config);

    // Later entries win: family names of condensed or expanded faces first, then those of normal
    // width, then the full names; each group in file order so that the table does not depend on
    // fontconfig's cache order.
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return std::tie(a.normalWidth, a.file) < std::tie(b.normalWidth, b.file);
    });
    for (const Face& face : faces)
        if (face.regular)
            for (const std::string& family : face.families)
                entries.emplace_back(family, face.file);
    std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.file < b.file; });
    for (const Face& face : faces)
        for (const std::string& name : face.fullNames)
            entries.emplace_back(name, face.file);
    return true;
}

} // namespace merokttf
