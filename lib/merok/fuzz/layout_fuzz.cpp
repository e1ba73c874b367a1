// Markup and layout of arbitrary texts in arbitrary rectangles: every input must end, without a crash,
// and its words must cover the stripped text from its start.
#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"
#include "recordingrendersystem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

recording::RecordingRenderSystem renderSystem;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Warnings are expected by the thousand; the log writes them to standard output.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    tarvo::renderSystem = &renderSystem;
    merok::init();
    merokttf::init();
    merok::renderer->registerFont(
        new merokttf::FontTtf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu", 16.0f, 1.0f, 0.0f), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const merok::Alignment horizontal = static_cast<merok::Alignment>(data[0] % 9);
    const merok::Alignment vertical = static_cast<merok::Alignment>(data[1] % 3);
    // Widths from -8 to 247 px, covering rectangles narrower than any glyph.
    const float width = static_cast<float>(data[2]) - 8.0f;
    const ystr text(reinterpret_cast<const char*>(data + 3), size - 3);
    merok::Renderer& renderer = *merok::renderer;

    renderer.setUseIdeographWords(data[0] & 0x80);
    renderer.makeRenderLines("DejaVu", text, horizontal, vertical, tarvo::Color(), vtypes::Rectangle(3, 4, width, 60),
                             vtypes::Vector2(1, 2));
    renderer.makeRenderLinesUnformatted("DejaVu:0.5", text, horizontal, vertical, tarvo::Color(),
                                        vtypes::Rectangle(0, 0, width, 1000), vtypes::Vector2());
    renderer.getTextWidth("DejaVu", text);
    renderer.getTextHeight("", text, width);

    ystr stripped = text;
    const yarray<merok::FormatTag> tags = renderer.prepareFormatting("DejaVu", stripped, tarvo::Color());
    const yarray<merok::RenderWord> words = renderer.makeRenderWords(stripped, tags, 0, 0, width);
    int at = 0;
    for (const merok::RenderWord& word : words) {
        if (word.start != at || word.count <= 0)
            std::abort();
        at += word.count;
    }
    if (static_cast<size_t>(at) > stripped.size())
        std::abort();
    return 0;
}
