#pragma once
// The TrueType back end of merok: the FreeType library handle, the FreeType face of every TrueType
// font, and the table of fonts installed in the system.

#include "yktypes/containers.h"
#include "yktypes/ystr.h"

// FreeType's handle types, declared as FreeType declares them so that users of this header need not
// see FreeType's headers.
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace merok {
class Font;
}

namespace merokttf {

// The category every message of the back end is logged under: "merokttf".
extern const ystr logTag;

// Logs "Initializing MerokTTF" and starts FreeType; on failure logs an error and stays without library.
void init();
// Logs "Destroying MerokTTF", releases every registered face, then the library.
void destroy();
// The FreeType library; throws yktypes::exception "MerokTTF not initialized!" before init succeeded.
FT_Library getLibrary();

// Registers the face of a font; a font that has one keeps it (and an error is logged).
void addFace(merok::Font* font, FT_Face face);
// Releases and forgets the face of a font; logs a warning when it has none.
void removeFace(merok::Font* font);
// The face of a font, or null (also after destroy).
FT_Face getFace(const merok::Font* font);

// The display names of the installed fonts, in ascending order. The table is read once per run.
yarray<ystr> getSystemFonts();
// The file of an installed font by display name, or "" when there is none by that name.
ystr getSystemFontFile(const ystr& name);
// The display name a system font list entry stands for: "Arial (TrueType)" gives "Arial".
ystr systemFontDisplayName(const ystr& entryName);

} // namespace merokttf
