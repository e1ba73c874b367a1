#pragma once
// An action map: the colour map of a scene picture, a list of regions each made of a rectangle, a
// one-bit mask and a colour, read from an ".amp" file. Looking a pixel up gives the colour of the
// first region covering it. The chapter registers one per ".amp" file without opening it; every use
// loads the map first, and the chapter frees a map nobody used for a minute.
//
// The file is checked completely before anything of it is used: a file that breaks one of the
// format's rules is refused with an exception naming the file and the rule, and the map stays
// unloaded (the next use tries again).

#include <cstddef>
#include <cstdint>
#include <memory>

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace vorn {

class ActionMap {
public:
    // Seconds of disuse after which the owning chapter unloads a map.
    static constexpr float kIdleUnloadTime = 60.0f;
    // The first bytes of every ".amp" file.
    static constexpr char kMagic[] = "BelmirAMPv3";
    static constexpr int kMagicLength = 11;
    // The largest width and height a map may have.
    static constexpr int kMaxSize = 32767;

    struct Region {
        // 0xRRGGBBXX: red in the top byte; the low byte is the file's top byte and means nothing.
        uint32_t color = 0;
        // The rectangle in map pixels, both corners inclusive.
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int32_t centerX = 0, centerY = 0;
        // The first mask byte inside the map's mask block: one bit per pixel of the rectangle, row by
        // row, most significant bit first.
        const unsigned char* mask = nullptr;
        int32_t maskLength = 0;

        // The region's set pixels into a buffer of 32-bit pixels (RGBA bytes) of width x height pixels,
        // rowLength pixels a row: red, green, blue of the colour and alpha 127. Pixels outside the
        // buffer are skipped.
        void render(unsigned char* pixels, int rowLength, int width, int height) const;
        // The mask bit of the map pixel (x, y), which must lie in the rectangle.
        bool covers(int x, int y) const
        {
            const int64_t i = int64_t(y - y1) * (x2 - x1 + 1) + (x - x1);
            return (mask[i >> 3] >> (7 - (i & 7))) & 1;
        }
    };

    // Names itself after the file name without folder and extension; reads nothing.
    explicit ActionMap(const ystr& path);
    virtual ~ActionMap();
    ActionMap(const ActionMap&) = delete;
    ActionMap& operator=(const ActionMap&) = delete;

    // Restarts the idle clock and reads the file when the map is not loaded. A missing or broken file
    // throws yktypes::exception; the map stays unloaded then.
    void load();
    // Frees the regions and masks.
    void unload();

    // The colour of the first region whose mask covers the map pixel, as 0xRRGGBBFF; 0 when none does.
    // Regions of colour 0 never match.
    uint32_t getColorAt(int x, int y);
    // Moves the centre of the first region of that colour (0xRRGGBBFF); nothing when there is none.
    void setRegionCenter(uint32_t color, int x, int y);
    // Writes the map as an ".amp" file to path (empty: the map's own path); the old file stays when
    // the write fails.
    void save(const ystr& path);

    // Reads a map from the bytes of an ".amp" file; `source` names it in the exception of a refusal.
    void parse(const unsigned char* data, std::size_t size, const ystr& source);

    const ystr& getName() const { return name; }
    const ystr& getPath() const { return path; }
    bool isLoaded() const { return maskData != nullptr; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getTotalMaskBytes() const { return totalMaskBytes; }
    const yarray<Region>& getRegions() const { return regions; }

    // Seconds left before the chapter unloads the map; 0 or less: no count running.
    float idleTime = 0.0f;

private:
    yarray<Region> regions;
    std::unique_ptr<unsigned char[]> maskData;
    ystr name;
    ystr path;
    int32_t width = 0;
    int32_t height = 0;
    int32_t totalMaskBytes = 0;
};

} // namespace vorn
