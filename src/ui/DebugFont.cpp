// The built-in font "debug" that the error screen and the developer tools write with: DejaVu Sans
// Mono, compiled into the program, at height 44 and base scale 0.5.

#include <vorn/ui/DebugFont.h>

#include <merok/renderer.h>
#include <merokttf/fontttf.h>
#include <yktypes/memorystream.h>

// The font file, assembled into the program (fonts/debugfont.S.in).
extern "C" const unsigned char vornDebugFontData[];
extern "C" const unsigned int vornDebugFontSize;

namespace vorn {

void createDebugFont()
{
    if (!merok::renderer || merok::renderer->hasFont("debug"))
        return;
    yktypes::Stream data(vornDebugFontData, int(vornDebugFontSize));
    auto* font = new merokttf::FontTtf(data, "debug", 44.0f, 0.5f, 0.0f, 0.0f);
    try {
        merok::renderer->registerFont(font, true);
    } catch (...) {
        delete font;
        throw;
    }
}

} // namespace vorn
