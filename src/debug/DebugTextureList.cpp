/*
 * Gathers textures from the UI datasets, fonts, videos, particle systems and the render system
 * into one list, then turns that list into display lines and a stats text. scan runs the
 * collectors over one shared Collector, whose claimed set lets the last collector list just what
 * the others did not, and measures sizes at the end. The result then goes to sortedLines, which
 * ranks entries by size, and to statsText, which formats the totals.
 */
#include <vorn/debug/DebugTextureList.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <unordered_set>

#include <merok/font.h>
#include <merok/renderer.h>
#include <tarvo/rendersystem.h>
#include <tarvo/texture.h>
#include <tarvoparticle/system.h>
#include <tarvoparticle/tarvoparticle.h>
#include <tarvoui/dataset.h>
#include <tarvoui/image.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/texture.h>
#include <tarvouiparticle/particlebase.h>
#include <tarvovideo/tarvovideo.h>
#include <tarvovideo/videoobject.h>
#include <vorn/core/Engine.h>

namespace vorn {

namespace debugtextures {

namespace {

constexpr double bytesPerMb = 1048576.0;

// True for an uploaded texture and also for one whose asynchronously read data is ready; measure
// later tells the two apart.
bool holdsPixels(const tarvo::Texture* texture)
{
    return texture->isLoaded() || texture->isAsyncDataReady();
}

// Adds entries and remembers which platform textures some source has listed.
struct Collector {
    TextureScan result;
    std::unordered_set<const tarvo::Texture*> claimed;

    // claimed is written here but not consulted, so a texture reached through two sources gets an
    // entry from each, and measure adds its size for both.
    void add(const ystr& line, tarvo::Texture* texture)
    {
        TextureListEntry entry;
        entry.line = line;
        entry.texture = texture;
        result.entries.push_back(std::move(entry));
        claimed.insert(texture);
    }
};

// Falls back from the file name to the requested name, then the dataset key, then a fixed word.
// Whatever is chosen loses its folders: "ui/menu/button.png" becomes "button.png".
ystr datasetTextureName(const ystr& key, const tarvoui::Texture* texture)
{
    ystr name = texture->getFilename();
    if (name.empty())
        name = texture->getRequestedFilename();
    if (name.empty())
        name = key;
    if (name.empty())
        name = "userTexture";
    const std::size_t slash = name.rfind('/');
    return slash == ystr::npos ? name : ystr(name.substr(slash + 1));
}

void addDatasets(Collector& collector)
{
    const int idleLimit = int(tarvoui::getTextureIdleLimit());
    for (const auto& dataset : tarvoui::getDatasets()) {
        for (const auto& item : dataset.second->getTextures()) {
            const tarvoui::Texture* texture = item.second;
            tarvo::Texture* platform = texture ? texture->getTexture() : nullptr;
            if (!platform)
                continue;
            ystr line = dataset.first + "/" + datasetTextureName(item.first, texture);
            // Both times are cut to whole seconds: a managed texture unused for 12.7 s under a
            // limit of 60 gets " (12 / 60 s)". Below one second nothing is added, so textures in
            // current use stay free of the suffix.
            if (texture->isManaged() && texture->getUnusedTime() >= 1.0f)
                line += ystr::format(" (%d / %d s)", int(texture->getUnusedTime()), idleLimit);
            // A texture without pixels goes to the queue if its load is pending; otherwise it is
            // left out altogether.
            if (holdsPixels(platform))
                collector.add(line, platform);
            else if (platform->isAsyncLoadQueued())
                collector.result.queue.push_back(line);
        }
    }
}

void addFonts(Collector& collector)
{
    if (!merok::renderer)
        return;
    for (const auto& font : merok::renderer->getFonts()) {
        if (!font.second)
            continue;
        const yarray<tarvo::Texture*> textures = font.second->getTextures();
        for (std::size_t i = 0; i < textures.size(); ++i) {
            if (!textures[i])
                continue;
            ystr line = "[c:00FFFF]merok/" + font.first;
            // The number is the slot position counted from 1, and null slots still count. With
            // slots {A, null, B}, B is shown as "texture 3".
            if (textures.size() > 1)
                line += " texture " + ystr(int(i + 1));
            collector.add(line + "[/c]", textures[i]);
        }
    }
}

void addVideos(Collector& collector)
{
    for (tarvovideo::VideoObject* video : tarvovideo::getVideoObjects()) {
        tarvoui::Image* image = video->getVideoImage();
        tarvoui::Texture* texture = image ? image->getTexture() : nullptr;
        // A video may have no image, or an image without a platform texture; both are passed over.
        if (texture && texture->getTexture())
            collector.add("[c:00FF00]tarvovideo/" + video->getName() + "[/c]", texture->getTexture());
    }
}

void addParticles(Collector& collector, tarvoui::Object* root)
{
    yarray<tarvouiparticle::ParticleBase*> objects;
    collectParticleObjects(root, objects);
    // Several objects can share one texture. It is listed once, under the name by which it was
    // first met; the set covers this source alone.
    std::set<const tarvo::Texture*> seen;
    for (tarvouiparticle::ParticleBase* object : objects) {
        // An object whose file has not loaded (or failed to) has no system and nothing to list.
        const tarvoparticle::System* system = object->getSystem();
        if (!system)
            continue;
        for (const auto& item : system->getTextures()) {
            tarvo::Texture* texture = item.second ? item.second->texture : nullptr;
            if (!texture || !seen.insert(texture).second)
                continue;
            collector.add("[c:FF7FFF]tarvoparticle/" + item.first + "[/c]", texture);
        }
    }
}

// Depends on claimed being complete, so it has to run after the other collectors. Textures without
// pixels are skipped here too, which keeps queued ones out of the list.
void addUnclaimed(Collector& collector, const yarray<tarvo::Texture*>& all)
{
    for (tarvo::Texture* texture : all) {
        if (!texture || collector.claimed.count(texture) || !holdsPixels(texture))
            continue;
        const ystr& file = texture->getFilename();
        TextureListEntry entry;
        entry.line = "[c:AFAFAF]" + (file.empty() ? ystr("tarvo/userTexture") : "tarvo/" + file) + "[/c]";
        entry.texture = texture;
        collector.result.entries.push_back(std::move(entry));
    }
}

void measure(TextureScan& scan)
{
    for (TextureListEntry& entry : scan.entries) {
        const int loaded = entry.texture->getLoadedByteSize();
        // Data that is ready but not uploaded takes up RAM alone, while a loaded texture counts
        // towards both totals. One loaded texture of 4 MB and one waiting with 2 MB give 6 MB of
        // RAM and 4 MB of VRAM.
        if (loaded == 0 && entry.texture->isAsyncDataReady()) {
            entry.size = float(entry.texture->getAsyncByteSize());
            entry.line += " (RAM)";
            scan.ramBytes += entry.size;
        } else {
            entry.size = float(loaded);
            scan.ramBytes += entry.size;
            scan.vramBytes += entry.size;
        }
    }
}

}  // namespace

TextureScan scan(tarvoui::Object* particleRoot)
{
    // The render system's list is taken first: every texture a source lists leaves the unclaimed rest.
    yarray<tarvo::Texture*> all;
    if (tarvo::renderSystem)
        all = tarvo::renderSystem->getTextures();
    Collector collector;
    addDatasets(collector);
    addFonts(collector);
    addVideos(collector);
    addParticles(collector, particleRoot);
    addUnclaimed(collector, all);
    measure(collector.result);
    // A member of a local is not moved automatically on return, so without std::move the whole
    // list would be copied.
    return std::move(collector.result);
}

yarray<int> order(const yarray<TextureListEntry>& entries)
{
    // One 64-bit key per entry: the size's bits made to order like the float (sizes are byte counts,
    // never NaN) above the index, so that sorting the keys downwards puts larger sizes first and, among
    // equal sizes, later entries first.
    std::vector<std::uint64_t> keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &entries[i].size, sizeof bits);
        // Setting the sign bit of non-negative floats lifts them above negative ones, whose bits
        // are inverted to reverse their order. 1.0f (0x3F800000) becomes 0xBF800000 and 2.0f
        // (0x40000000) becomes 0xC0000000, so the unsigned comparison agrees with the float one.
        bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
        keys[i] = std::uint64_t(bits) << 32 | std::uint32_t(i);
    }
    std::sort(keys.begin(), keys.end(), std::greater<std::uint64_t>());
    yarray<int> result(keys.size());
    // The cast to 32 bits drops the size half of the key and leaves the entry's index.
    for (std::size_t i = 0; i < keys.size(); ++i)
        result[i] = int(std::uint32_t(keys[i]));
    return result;
}

yarray<ystr> sortedLines(yarray<TextureListEntry>& entries)
{
    yarray<ystr> lines;
    lines.reserve(entries.size());
    for (int index : order(entries)) {
        TextureListEntry& entry = entries[index];
        // Marks the caller's own entry, which is why the array is taken by non-const reference.
        // The entries keep their places; just the returned lines are sorted.
        entry.listed = true;
        lines.push_back(entry.line + ystr::format(" (%.1f MB)", entry.size / bytesPerMb));
    }
    return lines;
}

// Fades from green through yellow to red as use nears the budget. Up to a ratio of 0.85 red rises
// (0.18333334 is 0.85 minus 2/3), then green falls to zero at 1.0. A ratio of 0.925 leaves green
// at 127, giving "FF7F00FF".
ystr ramColor(double ratio, int& blinkCounter)
{
    int red = 255;
    int green = 255;
    if (ratio < 2.0 / 3.0)
        red = 0;
    else if (ratio < 0.85)
        red = int((ratio - 2.0 / 3.0) * 255.0 / 0.18333334);
    else if (ratio <= 1.0)
        green = int(255.0 - (ratio - 0.85) * 255.0 / 0.15);
    else {
        ++blinkCounter;
        // The colour flips after ten calls over budget, so the blink rate follows the call rate.
        // Counting from zero, calls 1 to 9 give red, 10 to 19 yellow and 20 to 29 red again.
        green = (blinkCounter / 10) % 2 == 1 ? 255 : 0;
    }
    return ystr::format("%02X%02X%02X%02X", red, green, 0, 255);
}

ystr statsText(const TextureScan& scan, int& blinkCounter)
{
    const ystr color = ramColor(scan.ramBytes / ramBudgetBytes, blinkCounter);
    return ystr::format("RAM usage: [c:%s]%.1f MB[/c]\n", color.c_str(), scan.ramBytes / bytesPerMb) +
           ystr::format("RAM budget: [c:FFCC00]%.1f MB[/c]\n", ramBudgetBytes / bytesPerMb) +
           ystr::format("VRAM: [c:FFCC00]%.1f MB[/c]\n", scan.vramBytes / bytesPerMb) +
           ystr::format("Count: [c:FFCC00]%d[/c]\n", int(scan.entries.size()));
}

}  // namespace debugtextures

} // namespace vorn
