#pragma once
// The list behind the debug panel's texture tab: every texture the program holds, named after what
// holds it (a dataset, a font, a video object, a particle system, or nothing of ours), with its byte
// count, ordered largest first; the textures waiting in the loader's queue; the RAM and VRAM totals and
// the statistics text measured against the fixed RAM budget.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvo {
class Texture;
}
namespace tarvoui {
class Object;
}

namespace vorn {

// One listed texture, alive for one scan.
struct TextureListEntry {
    ystr line;
    tarvo::Texture* texture = nullptr;
    float size = 0.0f;
    bool listed = false;
};

struct TextureScan {
    yarray<TextureListEntry> entries;  // in the order the sources added them
    yarray<ystr> queue;                // dataset textures waiting in the loader's queue
    double ramBytes = 0.0;             // every entry's size
    double vramBytes = 0.0;            // the sizes of the entries uploaded to the device
};

namespace debugtextures {

// The RAM budget the totals are measured against: 128 MB.
constexpr double ramBudgetBytes = 134217728.0;

// Scans the framework's datasets, the text renderer's fonts, the live video objects, the particle
// objects under particleRoot (may be null) and what is left of the render system's textures, and
// sizes every entry (" (RAM)" marks data decoded but not uploaded yet).
TextureScan scan(tarvoui::Object* particleRoot);

// The entries' indices largest size first; equal sizes in the reverse order of adding.
yarray<int> order(const yarray<TextureListEntry>& entries);
// The entries' lines in that order, each followed by " (%.1f MB)"; every entry ends up listed.
yarray<ystr> sortedLines(yarray<TextureListEntry>& entries);

// The colour of the RAM figure as RRGGBBAA for the ratio of RAM total to budget: green up to two
// thirds, turning yellow by 0.85, red by 1.0; above it red with a green that blinks, switching every
// ten calls (blinkCounter counts those calls).
ystr ramColor(double ratio, int& blinkCounter);
// The statistics label: RAM usage in its colour, the budget, VRAM and the count, one line each.
ystr statsText(const TextureScan& scan, int& blinkCounter);

}  // namespace debugtextures

} // namespace vorn
