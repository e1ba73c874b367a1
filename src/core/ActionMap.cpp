/*
 * Turns a binary resource of coloured regions, each a rectangle with a bit mask, into something
 * that can be asked which colour lies at a point. The data is read on demand: colour lookup,
 * centre changes and saving begin with load(), which passes the bytes to parse() or, when they are
 * already there, just restarts the idle countdown. maskData doubles as the loaded flag, and the
 * regions' mask pointers point into it, so both are filled and dropped together. save() writes the
 * layout that parse() reads.
 */
#include <vorn/core/ActionMap.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <yktypes/atomicfile.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>
namespace vorn {
namespace {

const char* const kLogTag = "vorn";

// Little-endian reads from a block whose length the caller has checked.
int32_t readInt32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

int32_t readInt16(const unsigned char* p)
{
    // The cast brings the sign back: bytes FF FF give -1, so coordinates may be negative.
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

void putInt32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

void putInt16(std::string& out, int32_t value)
{
    // Keeps the low 16 bits, low byte first: -1 goes out as FF FF, which readInt16() turns back
    // into -1.
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

// The magic text, then four 32-bit numbers: region count, width, height and total mask bytes.
constexpr std::size_t kHeaderSize = ActionMap::kMagicLength + 16;
// Colour 4 bytes, six coordinates of 2 bytes, mask length 4. The mask itself follows and is not
// counted here.
constexpr std::size_t kRegionHeaderSize = 20;

// The whole resource, read until it ends (a size measured beforehand may be wrong or cut to 32 bits).
std::string readResource(const ystr& path)
{
    yktypes::Resource file(path);
    return file.readToEnd();
}

} // namespace

ActionMap::ActionMap(const ystr& path)
    : name(yktypes::FileBase::withoutExtension(yktypes::Dir::baseName(path))), path(path)
{
}

ActionMap::~ActionMap()
{
    unload();
}

void ActionMap::load()
{
    // Set before the early return, so each use restarts the countdown that Chapter::update() runs
    // down, even when the data is already in memory.
    idleTime = kIdleUnloadTime;
    if (maskData)
        return;
    if (!yktypes::Resource::exists(path))
        throw yktypes::exception("Unable to load ActionMap '" + name + "', path '" + path + "' not found", __FILE__,
                                 __LINE__);
    yktypes::Log::write(kLogTag, "Loading ActionMap " + name + ": " + path, 4);
    const std::string bytes = readResource(path);
    parse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path);
}

void ActionMap::parse(const unsigned char* data, std::size_t size, const ystr& source)
{
    // Throws, so the code after each check can rely on the rule just tested.
    const auto refuse = [&source](const ystr& rule) {
        throw yktypes::exception(source + ": " + rule, __FILE__, __LINE__);
    };
    const std::size_t magicRead = size < std::size_t(kMagicLength) ? size : std::size_t(kMagicLength);
    if (magicRead < std::size_t(kMagicLength) || std::memcmp(data, kMagic, kMagicLength) != 0)
        refuse("magic string doesn't match: '" + ystr(std::string(reinterpret_cast<const char*>(data), magicRead)) +
               "', should be '" + kMagic + "'");
    if (size < kHeaderSize)
        refuse("the file ends inside its header");
    const int32_t count = readInt32(data + 11);
    const int32_t mapWidth = readInt32(data + 15);
    const int32_t mapHeight = readInt32(data + 19);
    const int32_t total = readInt32(data + 23);
    if (count < 0)
        refuse("negative region count " + std::to_string(count));
    if (mapWidth <= 0 || mapWidth > kMaxSize || mapHeight <= 0 || mapHeight > kMaxSize)
        refuse("map size " + std::to_string(mapWidth) + " x " + std::to_string(mapHeight) +
               " is outside 1 to 32767");
    std::size_t offset = kHeaderSize;
    // The subtraction can't wrap, because size was checked against kHeaderSize. This is only an
    // upper bound, as the bytes left also hold the region headers.
    if (total < 0 || std::size_t(total) > size - offset)
        refuse("total mask bytes " + std::to_string(total) + " exceed the " + std::to_string(size - offset) +
               " bytes left in the file");

    yarray<Region> read;
    // Capped by the headers that could fit, so a huge count in a small file doesn't claim huge
    // memory: with 100 bytes left, room for at most 5 regions is reserved.
    read.reserve(std::size_t(count) < (size - offset) / kRegionHeaderSize ? std::size_t(count)
                                                                            : (size - offset) / kRegionHeaderSize);
    std::unique_ptr<unsigned char[]> masks(new unsigned char[std::size_t(total) + 1]());
    int32_t maskOffset = 0;
    for (int32_t index = 0; index < count; ++index) {
        const ystr which = "region " + std::to_string(index) + ": ";
        if (size - offset < kRegionHeaderSize)
            refuse(which + "the file ends inside the region");
        const unsigned char* p = data + offset;
        Region region;
        const uint32_t stored = uint32_t(readInt32(p));
        // Rotates left by 8 bits: 0x00112233 becomes 0x11223300, with the colour in the upper
        // three bytes. save() shifts it back.
        region.color = stored << 8 | stored >> 24;
        region.x1 = readInt16(p + 4);
        region.y1 = readInt16(p + 6);
        region.x2 = readInt16(p + 8);
        region.y2 = readInt16(p + 10);
        region.centerX = readInt16(p + 12);
        region.centerY = readInt16(p + 14);
        region.maskLength = readInt32(p + 16);
        offset += kRegionHeaderSize;
        if (region.x1 > region.x2 || region.y1 > region.y2)
            refuse(which + "rectangle corners out of order");
        if (region.maskLength < 0)
            refuse(which + "negative mask length");
        // Summed in 64 bits so that two large lengths can't overflow; it keeps the copy below
        // inside the masks block.
        if (int64_t(maskOffset) + region.maskLength > total)
            refuse(which + "masks exceed the total mask bytes");
        // Both corners belong to the rectangle, hence the + 1. One bit per pixel, rounded up: 10 x
        // 3 makes 30 pixels, which need 4 bytes.
        const int64_t pixels = int64_t(region.x2 - region.x1 + 1) * (region.y2 - region.y1 + 1);
        if (region.maskLength < (pixels + 7) / 8)
            refuse(which + "mask of " + std::to_string(region.maskLength) + " bytes is too short for its rectangle");
        if (size - offset < std::size_t(region.maskLength))
            refuse(which + "the file ends inside the mask");
        std::memcpy(masks.get() + maskOffset, data + offset, std::size_t(region.maskLength));
        // Stays valid after the move below, which hands over the block without relocating it.
        region.mask = masks.get() + maskOffset;
        maskOffset += region.maskLength;
        offset += std::size_t(region.maskLength);
        read.push_back(region);
    }
    // Members change only once every region has passed, so a refused file leaves the map unloaded
    // and the next load() tries again.
    regions = std::move(read);
    maskData = std::move(masks);
    width = mapWidth;
    height = mapHeight;
    totalMaskBytes = total;
}

void ActionMap::unload()
{
    // Does nothing to an unloaded map, so repeated calls are fine. Centres set by
    // setRegionCenter() but not saved are lost, since the next load() reads the file again.
    if (maskData) {
        yktypes::Log::write(kLogTag, "Unloading ActionMap " + name, 4);
        maskData.reset();
        regions.clear();
    }
    idleTime = 0.0f;
}

// The first region in file order wins where several overlap. The result has its low byte set to
// FF, so 0 can only mean that no region was hit.
uint32_t ActionMap::getColorAt(int x, int y)
{
    load();
    for (const Region& region : regions)
        if (x >= region.x1 && x <= region.x2 && y >= region.y1 && y <= region.y2 && region.color != 0 &&
            region.covers(x, y))
            return region.color | 0xFF;
    return 0;
}

// Expects a colour as getColorAt() returns it, low byte FF. Only the first match changes, in
// memory alone; an unknown colour is ignored.
void ActionMap::setRegionCenter(uint32_t color, int x, int y)
{
    load();
    for (Region& region : regions)
        if ((region.color | 0xFF) == color) {
            region.centerX = x;
            region.centerY = y;
            return;
        }
}

void ActionMap::save(const ystr& target)
{
    // The map may have been unloaded while idle; without this, an empty region list would be
    // written.
    load();
    ystr file = target.empty() ? path : target;
    const ystr base = yktypes::Resource::getBasePath();
    if (!base.empty())
        file = base + "/" + file;
    std::string out(kMagic, std::size_t(kMagicLength));
    putInt32(out, uint32_t(regions.size()));
    putInt32(out, uint32_t(width));
    putInt32(out, uint32_t(height));
    // The sum of the mask lengths: what a valid file holds, and what keeps the written file readable
    // when the one read declared more.
    int64_t maskBytes = 0;
    for (const Region& region : regions)
        maskBytes += region.maskLength;
    putInt32(out, uint32_t(maskBytes));
    for (const Region& region : regions) {
        // Undoes the rotation in parse(): 0x11223300 is written as 0x00112233.
        putInt32(out, region.color >> 8);
        putInt16(out, region.x1);
        putInt16(out, region.y1);
        putInt16(out, region.x2);
        putInt16(out, region.y2);
        putInt16(out, region.centerX);
        putInt16(out, region.centerY);
        putInt32(out, uint32_t(region.maskLength));
        out.append(reinterpret_cast<const char*>(region.mask), std::size_t(region.maskLength));
    }
    // The whole content is built in memory first, so a failure before this point leaves the old
    // file untouched.
    yktypes::replaceFile(file, out.data(), out.size());
}

void ActionMap::Region::render(unsigned char* pixels, int rowLength, int mapWidth, int mapHeight) const
{
    // Clips to the map, as corners may lie outside it: x from -3 to 900 on a map 800 wide becomes
    // 0 to 799. A region wholly outside gives an empty loop.
    const int left = x1 > 0 ? x1 : 0;
    const int top = y1 > 0 ? y1 : 0;
    const int right = x2 < mapWidth - 1 ? x2 : mapWidth - 1;
    const int bottom = y2 < mapHeight - 1 ? y2 : mapHeight - 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (covers(x, y)) {
                // rowLength counts pixels, not bytes: x 3, y 2 with rows of 10 is pixel 23, byte
                // 92. Pixels outside the mask keep their content.
                unsigned char* pixel = pixels + (std::size_t(y) * std::size_t(rowLength) + std::size_t(x)) * 4;
                pixel[0] = (color >> 24) & 0xFF;
                pixel[1] = (color >> 16) & 0xFF;
                pixel[2] = (color >> 8) & 0xFF;
                pixel[3] = 127;
            }
}

} // namespace vorn
