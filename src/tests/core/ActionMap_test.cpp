// Action-map files: the byte layout of colours and masks, lookups in file order, saving back, idle
// unloading through the chapter, and the refusal of every kind of broken file.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <vorn/core/ActionMap.h>
#include <vorn/testing/actionmaptesting.h>
#include <yktypes/exceptions.h>
#include <yktypes/testing/logcapture.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {

using vorn::testing::AmpFile;
using vorn::testing::AmpRegion;
using vorn::testing::filledRegion;

// Each test runs inside its own temporary folder, so the bare file names below resolve there and
// no test sees another's files.
class ActionMapFileTest : public ::testing::Test {
protected:
    ActionMapFileTest() : inFolder(folder.path) {}
    // The file's message of refusal, or "" when it loads.
    std::string refusal(ActionMap& map)
    {
        // Only the library's own exception type counts as a refusal; another kind passes through
        // and fails the test.
        try {
            map.load();
        } catch (const yktypes::exception& e) {
            return e.getMessage();
        }
        return "";
    }

    // The order matters: inFolder is built from folder.path, and as members are destroyed in
    // reverse, the working directory guard goes before the folder it points at.
    yktypes::testing::TempDir folder;
    yktypes::testing::WorkingDir inFolder;
    yktypes::testing::LogCapture log{"vorn"};
};

TEST_F(ActionMapFileTest, ColourBytesReadAsRedGreenBlueAndWriteBackWithAZeroTopByte)
{
    AmpFile file;
    file.width = 4, file.height = 4;
    // The top byte is ignored on reading: 0x07C08040 gives red C0, green 80, blue 40, and the
    // lookup adds an opaque alpha, 0xC08040FF.
    file.regions.push_back(filledRegion(0x07C08040, 0, 0, 3, 3));
    file.write("colour.amp");
    ActionMap map("colour.amp");
    EXPECT_EQ(map.getColorAt(1, 1), 0xC08040FFu);
    EXPECT_EQ(map.getName(), "colour");
    map.save("saved.amp");
    const std::string saved = yktypes::testing::slurp("saved.amp");
    // The header takes 27 bytes and the first region opens with its colour, lowest byte first, so
    // bytes 27 to 30 must exist before they are compared.
    ASSERT_GE(saved.size(), 31u);
    EXPECT_EQ(saved.substr(27, 4), std::string("\x40\x80\xC0\x00", 4));
    AmpFile expected = file;
    expected.regions[0].stored = 0x00C08040;
    EXPECT_EQ(saved, expected.bytes());
}

TEST_F(ActionMapFileTest, MaskBitsRunRowByRowWithoutRowPadding)
{
    AmpFile file;
    file.width = 20, file.height = 20;
    AmpRegion region = filledRegion(0xFF0000, 10, 5, 12, 7);
    // Bits count from the top of each byte, so 0x10 is bit 3. The rectangle is 3 pixels wide,
    // which puts bit 3 at the start of its second row; with rows padded to whole bytes it would
    // belong to no pixel.
    region.mask = {0x10, 0x00};  // bit 3: pixel (10, 6)
    file.regions.push_back(region);
    file.write("bits.amp");
    ActionMap map("bits.amp");
    // The loop goes one pixel beyond the rectangle on each side, so a bit that leaks past an edge
    // shows up too.
    for (int y = 4; y <= 8; ++y)
        for (int x = 9; x <= 13; ++x)
            EXPECT_EQ(map.getColorAt(x, y), x == 10 && y == 6 ? 0xFF0000FFu : 0u) << x << "," << y;
}

TEST_F(ActionMapFileTest, OverlapsResolveInFileOrderAndColourZeroFallsThrough)
{
    AmpFile file;
    file.width = 10, file.height = 10;
    file.regions.push_back(filledRegion(0x000000, 0, 0, 9, 9));  // never matches
    file.regions.push_back(filledRegion(0xFF0000, 0, 0, 4, 4));
    file.regions.push_back(filledRegion(0x00FF00, 2, 2, 6, 6));
    file.write("overlap.amp");
    ActionMap map("overlap.amp");
    // Both coloured regions cover (3, 3) and red stands first in the file. (5, 5) lies outside
    // red, and (8, 8) has the zero colour alone, which answers like no region at all.
    EXPECT_EQ(map.getColorAt(3, 3), 0xFF0000FFu);
    EXPECT_EQ(map.getColorAt(5, 5), 0x00FF00FFu);
    EXPECT_EQ(map.getColorAt(8, 8), 0u);
    EXPECT_EQ(map.getColorAt(-1, 3), 0u);
    EXPECT_EQ(map.getColorAt(3, 10), 0u);
}

TEST_F(ActionMapFileTest, SavedCentresReadBackWithTheSameLookups)
{
    AmpFile file;
    file.width = 16, file.height = 16;
    file.regions.push_back(filledRegion(0xFF0000, 0, 0, 7, 7));
    AmpRegion sparse = filledRegion(0x0000FF, 4, 4, 15, 15);
    // The 18 mask bytes (12 x 12 = 144 bits) all differ, so a mask written back shifted or
    // reordered would not read the same.
    for (size_t i = 0; i < sparse.mask.size(); ++i)
        sparse.mask[i] = uint8_t(0xA5 ^ i);
    file.regions.push_back(sparse);
    file.write("centres.amp");
    ActionMap map("centres.amp");
    // A region is picked by its colour as lookups return it, alpha included.
    map.setRegionCenter(0x0000FFFF, 9, 11);
    map.setRegionCenter(0x123456FF, 1, 1);  // no such region: nothing
    // An empty path writes back to the file the map came from, which the second map then reads.
    map.save("");
    ActionMap again("centres.amp");
    again.load();
    ASSERT_EQ(again.getRegions().size(), 2u);
    EXPECT_EQ(again.getRegions()[1].centerX, 9);
    EXPECT_EQ(again.getRegions()[1].centerY, 11);
    // The red region was given no new centre: 3 is the middle of 0 to 7, rounded down.
    EXPECT_EQ(again.getRegions()[0].centerX, 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(again.getColorAt(x, y), map.getColorAt(x, y)) << x << "," << y;
}

TEST_F(ActionMapFileTest, AFailedSaveLeavesTheOldFile)
{
    AmpFile file;
    file.width = 2, file.height = 2;
    file.regions.push_back(filledRegion(0xFF0000, 0, 0, 1, 1));
    file.write("keep.amp");
    ActionMap map("keep.amp");
    map.load();
    // The target folder does not exist, so the save must raise, and the file the map was read from
    // keeps its bytes.
    EXPECT_THROW(map.save("no/such/folder/keep.amp"), yktypes::exception);
    EXPECT_EQ(yktypes::testing::slurp("keep.amp"), file.bytes());
}

TEST_F(ActionMapFileTest, UnloadLogsAndTheNextUseReadsTheFileAgain)
{
    AmpFile file;
    file.width = 2, file.height = 2;
    file.regions.push_back(filledRegion(0xFF0000, 0, 0, 1, 1));
    file.write("again.amp");
    ActionMap map("again.amp");
    EXPECT_FALSE(map.isLoaded());
    EXPECT_EQ(map.getColorAt(0, 0), 0xFF0000FFu);
    // The lookup loaded the map on demand and set its idle time to the full 60 seconds.
    EXPECT_EQ(map.idleTime, 60.0f);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Loading ActionMap again: again.amp"});
    map.unload();
    EXPECT_FALSE(map.isLoaded());
    EXPECT_EQ(map.idleTime, 0.0f);
    EXPECT_EQ(log.messages().back(), "Unloading ActionMap again");
    // The file changes while the map is unloaded, so a green answer can come only from a fresh
    // read.
    file.regions[0].stored = 0x00FF00;
    file.write("again.amp");
    EXPECT_EQ(map.getColorAt(0, 0), 0x00FF00FFu);
}

TEST_F(ActionMapFileTest, AMissingFileIsReportedAndTriedAgainOnTheNextUse)
{
    ActionMap map("later.amp");
    EXPECT_NE(refusal(map).find("Unable to load ActionMap 'later', path 'later.amp' not found"), std::string::npos);
    EXPECT_FALSE(map.isLoaded());
    AmpFile file;
    file.width = 1, file.height = 1;
    file.regions.push_back(filledRegion(0xFF0000, 0, 0, 0, 0));
    file.write("later.amp");
    // The same object loads now: a failed attempt must not be remembered as final.
    EXPECT_EQ(map.getColorAt(0, 0), 0xFF0000FFu);
}

// One broken file for every rule of the format, with the rule its message names.
struct BrokenCase {
    const char* what;
    std::string bytes;
    // The text expected after the "] " of the full message. When empty, the test asks only that
    // the message names the file.
    const char* message;
};

std::vector<BrokenCase> brokenCases()
{
    AmpFile good;
    good.width = 8, good.height = 8;
    good.regions.push_back(filledRegion(0xFF0000, 0, 0, 3, 3));  // 2 mask bytes
    good.regions.push_back(filledRegion(0x00FF00, 2, 2, 7, 7));  // 5 mask bytes
    std::vector<BrokenCase> cases;
    // Each case changes its own copy of the good file and stores the bytes at once, so no change
    // carries over into the next case.
    auto with = [&](const char* what, const char* message, auto change) {
        AmpFile file = good;
        change(file);
        cases.push_back({what, file.bytes(), message});
    };
    with("magic", "bad.amp: magic string doesn't match: 'BelmirAMPv4', should be 'BelmirAMPv3'",
         [](AmpFile& f) { f.magic = "BelmirAMPv4"; });
    cases.push_back({"short magic", "BelmirA", "bad.amp: magic string doesn't match: 'BelmirA', should be 'BelmirAMPv3'"});
    cases.push_back({"empty", "", "bad.amp: magic string doesn't match: '', should be 'BelmirAMPv3'"});
    cases.push_back({"cut header", good.bytes().substr(0, 20), "bad.amp: the file ends inside its header"});
    // The low 32 bits of this value are all ones, which the reader takes as -1.
    with("count", "bad.amp: negative region count -1", [](AmpFile& f) { f.count = -1 - (int64_t(1) << 32); });
    with("width 0", "bad.amp: map size 0 x 8 is outside 1 to 32767", [](AmpFile& f) { f.width = 0; });
    with("height", "bad.amp: map size 8 x 32768 is outside 1 to 32767", [](AmpFile& f) { f.height = 32768; });
    // The 47 bytes are what follows the header: two regions of 20 fixed bytes each, plus 2 and 5
    // mask bytes.
    with("total", "bad.amp: total mask bytes 2000 exceed the 47 bytes left in the file",
         [](AmpFile& f) { f.total = 2000; });
    with("negative total", "bad.amp: total mask bytes -5 exceed the 47 bytes left in the file",
         [](AmpFile& f) { f.total = -5 & 0xFFFFFFFF; });
    with("x order", "bad.amp: region 1: rectangle corners out of order", [](AmpFile& f) {
        f.regions[1].x1 = 8;
    });
    with("y order", "bad.amp: region 0: rectangle corners out of order", [](AmpFile& f) { f.regions[0].y2 = -1; });
    with("negative length", "bad.amp: region 0: negative mask length", [](AmpFile& f) {
        f.regions[0].maskLength = 0xFFFFFFFF;
        // The total is set to 7, the true size of both masks, so the header passes and the
        // region's own length is what gets refused.
        f.total = 7;
    });
    // Region 0 uses 2 of the 6 bytes; the 5 of region 1 would make 7.
    with("over total", "bad.amp: region 1: masks exceed the total mask bytes", [](AmpFile& f) { f.total = 6; });
    with("short mask", "bad.amp: region 1: mask of 4 bytes is too short for its rectangle", [](AmpFile& f) {
        // The rectangle has 6 x 6 = 36 pixels, and the 4 bytes left hold 32 bits.
        f.regions[1].mask.pop_back();
    });
    // The count itself is in range, so the fault shows when the reader reaches the third region
    // and finds no bytes.
    with("huge count", "bad.amp: region 2: the file ends inside the region", [](AmpFile& f) { f.count = 0x7FFFFFFF; });
    with("huge rectangle", "bad.amp: region 0: mask of 2 bytes is too short for its rectangle", [](AmpFile& f) {
        // Each side is 65536 pixels, so the area is 2 to the power 32. In 32-bit arithmetic that
        // wraps to 0 and the 2 mask bytes would look sufficient.
        f.regions[0].x1 = -32768, f.regions[0].x2 = 32767, f.regions[0].y1 = -32768, f.regions[0].y2 = 32767;
    });
    const std::string whole = good.bytes();
    cases.push_back({"cut mask", whole.substr(0, whole.size() - 1), ""});
    // This keeps the header (27), all of region 0 (20 fixed bytes and 2 of mask) and 10 bytes of
    // region 1, half its fixed part.
    cases.push_back({"cut region", whole.substr(0, 27 + 22 + 10), ""});
    return cases;
}

TEST_F(ActionMapFileTest, EveryBrokenRuleIsRefusedByNameAndTheMapStaysUnloaded)
{
    for (const BrokenCase& broken : brokenCases()) {
        std::ofstream("bad.amp", std::ios::binary) << broken.bytes;
        ActionMap map("bad.amp");
        const std::string message = refusal(map);
        if (*broken.message) {
            const std::string tail = message.substr(message.find("] ") + 2);
            EXPECT_EQ(tail, broken.message) << broken.what;
        } else {
            EXPECT_NE(message.find("bad.amp: "), std::string::npos) << broken.what;
        }
        EXPECT_FALSE(map.isLoaded()) << broken.what;
        EXPECT_EQ(map.getRegions().size(), 0u) << broken.what;
        // A lookup on a refused map tries the load again and raises; it must not answer 0 as if no
        // region were there.
        EXPECT_THROW(map.getColorAt(0, 0), yktypes::exception) << broken.what;
    }
}

TEST_F(ActionMapFileTest, RenderPaintsSetBitsAndClipsToTheMap)
{
    AmpFile file;
    file.width = 4, file.height = 3;
    // The region runs from x -2 to 10 on a map 4 wide. Unclipped, row 1 would spill into rows 0
    // and 2 and past the end of the 12-pixel buffer.
    file.regions.push_back(filledRegion(0x204060, -2, 1, 10, 1));
    file.write("paint.amp");
    ActionMap map("paint.amp");
    map.load();
    std::vector<unsigned char> pixels(4 * 3 * 4, 0);
    map.getRegions()[0].render(pixels.data(), 4, 4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const unsigned char* p = &pixels[size_t(y * 4 + x) * 4];
            const std::vector<unsigned char> got(p, p + 4);
            const std::vector<unsigned char> painted{0x20, 0x40, 0x60, 127};
            const std::vector<unsigned char> clear(4, 0);
            EXPECT_EQ(got, y == 1 ? painted : clear);
        }
}

} // namespace
