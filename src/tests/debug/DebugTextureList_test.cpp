// The texture tab's list: what each source names its textures, the sizes of uploaded and waiting
// pixels, the order of the list, the RAM colour with its blink, and textures that hold nothing.

#include <algorithm>
#include <memory>
#include <random>

#include <merok/font.h>
#include <merok/renderer.h>
#include <tarvoparticle/tarvoparticle.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/texture.h>
#include <tarvouiparticle/particlebase.h>
#include <vorn/core/Chapter.h>
#include <vorn/debug/DebugTextureList.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/testing/stagedtexture.h>
#include <vorn/ui/UI.h>

using namespace vorn;

namespace {

using vorn::testing::EngineTest;

using vorn::testing::StagedTexture;

// A font with the given number of atlas textures.
class AtlasFont : public merok::Font {
public:
    AtlasFont(const ystr& name, int atlases) : Font(name)
    {
        // Each atlas is an uploaded 16 x 16 texture. With a count of 0 the loop adds none, which
        // gives a registered font that has nothing to list.
        for (int i = 0; i < atlases; ++i)
            addTextureContainer((new StagedTexture(""))->uploaded(16, 16));
    }
};

// Finds the first entry whose line begins with the given text, or null. The pointer leads into the
// scan's own entries, so it holds only while that scan lives and its list is unchanged.
const TextureListEntry* findLine(const TextureScan& scan, const ystr& start)
{
    for (const TextureListEntry& entry : scan.entries)
        if (entry.line.compare(0, start.size(), start) == 0)
            return &entry;
    return nullptr;
}

// Keeps two kinds of textures alive for a test: interface textures, which have to leave the
// dataset before they are deleted, and bare platform textures, which only need an owner. TearDown
// releases both while the engine is still running.
class TextureListTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        start();
    }
    void TearDown() override
    {
        // The dataset holds plain pointers to these, so each is unregistered before its deletion.
        // This needs ui(), so it comes before the engine's own teardown.
        for (tarvoui::Texture* texture : registered) {
            ui()->getDataset()->unregisterTexture(texture);
            delete texture;
        }
        // Without this the staged textures would live until the fixture is destroyed, which is
        // after the engine's teardown.
        staged.clear();
        EngineTest::TearDown();
    }
    // A texture of the interface dataset, registered under its file name.
    tarvoui::Texture* addToInterface(StagedTexture* platform, bool managed)
    {
        auto* texture = new tarvoui::Texture(platform->getFilename(), platform, managed);
        ui()->getDataset()->registerTexture(texture);
        registered.push_back(texture);
        return texture;
    }
    // The fixture stays the owner; the returned pointer is good until TearDown. Later calls don't
    // move the texture, since only the unique_ptr moves when the vector grows.
    StagedTexture* stage(const ystr& file)
    {
        staged.emplace_back(new StagedTexture(file));
        return staged.back().get();
    }

    std::vector<tarvoui::Texture*> registered;
    std::vector<std::unique_ptr<StagedTexture>> staged;
};

TEST_F(TextureListTest, ADatasetTextureIsNamedAfterItsFileWithItsIdleTime)
{
    // The limit is global to the interface library, so the old value is put back for the tests
    // that follow. That can happen before sortedLines because the scan has already written the
    // idle time into the line.
    const float idleLimit = tarvoui::getTextureIdleLimit();
    tarvoui::setTextureIdleLimit(30.0f);
    // At four bytes a pixel, 512 x 512 gives 1048576 bytes, shown as 1.0 MB. The 12.5 seconds of
    // idle time show as 12, and the "menu" folder is left out of the name.
    tarvoui::Texture* texture = addToInterface((new StagedTexture("data/ui/menu/bg.png"))->uploaded(512, 512), true);
    texture->update(12.5f);
    // Unmanaged textures never unload, so their idle time is not shown.
    tarvoui::Texture* kept = addToInterface((new StagedTexture("data/ui/menu/kept.png"))->uploaded(8, 8), false);
    kept->update(12.5f);
    TextureScan scan = debugtextures::scan(ui()->getRootObject());
    tarvoui::setTextureIdleLimit(idleLimit);

    const yarray<ystr> lines = debugtextures::sortedLines(scan.entries);
    EXPECT_TRUE(lines.contains("ui/bg.png (12 / 30 s) (1.0 MB)"));
    // 8 x 8 pixels are 256 bytes, which round to 0.0 MB.
    EXPECT_TRUE(lines.contains("ui/kept.png (0.0 MB)"));
    // A dataset texture is listed once: the unclaimed rest leaves it out.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const ystr& line) { return line.find("bg.png") != ystr::npos; }),
              1);
    for (const TextureListEntry& entry : scan.entries)
        EXPECT_TRUE(entry.listed);
}

TEST_F(TextureListTest, WaitingPixelsCountInRamOnlyAndQueuedTexturesGoToTheQueue)
{
    // The engine may hold textures of its own, so the totals and the entry count are compared with
    // this earlier scan and not with fixed numbers.
    const TextureScan before = debugtextures::scan(nullptr);
    stage("big.png")->waiting(1024, 1024);
    stage("small.png")->uploaded(512, 512);
    addToInterface((new StagedTexture("data/ui/later.png"))->queued(), true);
    TextureScan scan = debugtextures::scan(nullptr);

    const TextureListEntry* big = findLine(scan, "[c:AFAFAF]tarvo/big.png[/c]");
    ASSERT_NE(big, nullptr);
    // 1024 x 1024 pixels of four bytes are 4194304 bytes, or 4.0 MB.
    EXPECT_EQ(big->size, 4194304.0f);
    const yarray<ystr> lines = debugtextures::sortedLines(scan.entries);
    EXPECT_EQ(lines[0], "[c:AFAFAF]tarvo/big.png[/c] (RAM) (4.0 MB)");
    EXPECT_TRUE(lines.contains("[c:AFAFAF]tarvo/small.png[/c] (1.0 MB)"));
    // The uploaded texture counts in RAM as well as in VRAM; the waiting one counts in RAM alone,
    // so only 1048576 bytes are added to VRAM below.
    EXPECT_EQ(scan.ramBytes - before.ramBytes, 4194304.0 + 1048576.0);
    EXPECT_EQ(scan.vramBytes - before.vramBytes, 1048576.0);
    // Three textures were added but only two entries: the queued one appears by name in the queue
    // and has no line in the list.
    EXPECT_EQ(scan.entries.size(), before.entries.size() + 2);
    EXPECT_EQ(scan.queue, yarray<ystr>({"ui/later.png"}));
}

TEST_F(TextureListTest, FontAtlasesAreNumberedOnlyWhenThereAreSeveral)
{
    auto* two = new AtlasFont("debugtabs_two", 2);
    auto* one = new AtlasFont("debugtabs_one", 1);
    auto* none = new AtlasFont("debugtabs_none", 0);
    for (merok::Font* font : {static_cast<merok::Font*>(two), static_cast<merok::Font*>(one), static_cast<merok::Font*>(none)})
        merok::renderer->registerFont(font, false);
    TextureScan scan = debugtextures::scan(nullptr);
    yarray<ystr> lines;
    // Other fonts may be registered too, so only this test's names are kept. These are the raw
    // lines of the scan, to which sortedLines has not yet added a size.
    for (const TextureListEntry& entry : scan.entries)
        if (entry.line.find("debugtabs_") != ystr::npos)
            lines.push_back(entry.line);
    // The renderer has to let go of a font before it is deleted. The collected lines are copies
    // and outlive both the fonts and the check below.
    for (merok::Font* font : {static_cast<merok::Font*>(two), static_cast<merok::Font*>(one), static_cast<merok::Font*>(none)}) {
        merok::renderer->unregisterFont(font);
        delete font;
    }
    // The font with one atlas comes first although it was registered second, so the entries don't
    // follow the order of registration. The font without atlases has no line.
    EXPECT_EQ(lines, yarray<ystr>({"[c:00FFFF]merok/debugtabs_one[/c]", "[c:00FFFF]merok/debugtabs_two texture 1[/c]",
                                   "[c:00FFFF]merok/debugtabs_two texture 2[/c]"}));
}

TEST_F(TextureListTest, ParticleTexturesAreListedOnceAndObjectsWithoutASystemAreSkipped)
{
    auto* sparks = new tarvouiparticle::Particle("debugtabs_sparks", vtypes::Rectangle(0, 0, 10, 10));
    auto* twin = new tarvouiparticle::Particle("debugtabs_twin", vtypes::Rectangle(0, 0, 10, 10));
    auto* empty = new tarvouiparticle::Particle("debugtabs_empty", vtypes::Rectangle(0, 0, 10, 10));
    for (tarvouiparticle::Particle* object : {sparks, twin, empty})
        ui()->getRootObject()->attachAndRegisterChild(object);
    // Setting the path is what gives an object its particle system. The third object gets no path,
    // so its system stays null and the scan has to step over it.
    sparks->setProperty("filepath", "../chapters/ch1/particles/sparks.xml");
    twin->setProperty("filepath", "../chapters/ch1/particles/sparks.xml");
    ASSERT_NE(sparks->getSystem(), nullptr);
    ASSERT_EQ(empty->getSystem(), nullptr);
    for (const auto& item : sparks->getSystem()->getTextures())
        item.second->texture->load();

    TextureScan scan = debugtextures::scan(ui()->getRootObject());
    int particleLines = 0;
    // 24 is the length of the compared prefix: 10 characters of colour tag and 14 of
    // "tarvoparticle/".
    for (const TextureListEntry& entry : scan.entries)
        if (entry.line.compare(0, 24, "[c:FF7FFF]tarvoparticle/") == 0) {
            ++particleLines;
            EXPECT_EQ(entry.line.substr(entry.line.size() - 4), "[/c]");
        }
    // Both objects share the cached texture: one line.
    EXPECT_EQ(particleLines, 1);
    for (tarvouiparticle::Particle* object : {sparks, twin, empty})
        ui()->getDataset()->destroyObjects(object);
}

TEST_F(TextureListTest, EmptyTexturesAreListedAtZero)
{
    stage("nothing.png")->uploaded(0, 0);
    stage("")->waiting(0, 0);
    TextureScan scan = debugtextures::scan(nullptr);
    const yarray<ystr> lines = debugtextures::sortedLines(scan.entries);
    // A size of zero does not drop an entry, and waiting pixels keep their RAM mark even when
    // there are none.
    EXPECT_TRUE(lines.contains("[c:AFAFAF]tarvo/userTexture[/c] (RAM) (0.0 MB)"));
    for (const ystr& line : lines) {
        if (line.find("tarvo/nothing.png") != ystr::npos) {
            EXPECT_EQ(line, "[c:AFAFAF]tarvo/nothing.png[/c] (0.0 MB)");
        }
    }
}

// The order the list is meant to have: repeatedly the largest entry not listed yet, a later entry of
// equal size winning.
std::vector<int> repeatedSearch(const yarray<TextureListEntry>& entries)
{
    // A slow but plain reference for debugtextures::order. Sizes 5, 3, 5 give the indices 2, 0, 1:
    // the later of the two equal entries comes first.
    std::vector<bool> listed(entries.size(), false);
    std::vector<int> result;
    for (std::size_t pass = 0; pass < entries.size(); ++pass) {
        // Each pass lists exactly one entry, so an unlisted one is left in every pass. The first
        // of them replaces -1 whatever its size, which keeps the index below valid.
        int best = -1;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!listed[i] && (best < 0 || entries[i].size >= entries[best].size))
                best = int(i);
        listed[best] = true;
        result.push_back(best);
    }
    return result;
}

TEST(TextureListOrder, MatchesTheRepeatedSearchOnSizesWithManyTies)
{
    // The fixed seed keeps runs repeatable. The expected order is worked out from the same
    // entries, so the test does not depend on which sizes are drawn.
    std::mt19937 random(61);
    for (int count : {0, 1, 2, 7, 300}) {
        yarray<TextureListEntry> entries(count);
        // Only six sizes are possible, 0 to 327680 in steps of 65536. Seven entries therefore hold
        // at least one tie, and 300 entries have at least 50 of one size.
        for (TextureListEntry& entry : entries)
            entry.size = float(std::uniform_int_distribution<int>(0, 5)(random) * 65536);
        const yarray<int> order = debugtextures::order(entries);
        EXPECT_EQ(std::vector<int>(order.begin(), order.end()), repeatedSearch(entries)) << count << " entries";
    }
}

struct ColorCase {
    double megabytes;
    const char* color;
};

TEST(TextureListStats, RamColourFollowsTheShareOfTheBudget)
{
    // The share is taken of 128 MB: 64 MB is 0.5 and still pure green, 100 MB is 0.78125, 120 MB
    // is 0.9375, and the full budget is pure red.
    const ColorCase cases[] = {{0.0, "00FF00FF"},   {64.0, "00FF00FF"}, {100.0, "9FFF00FF"},
                               {120.0, "FF6A00FF"}, {128.0, "FF0000FF"}};
    for (const ColorCase& c : cases) {
        int blink = 0;
        EXPECT_EQ(debugtextures::ramColor(c.megabytes / 128.0, blink), c.color) << c.megabytes << " MB";
        // The counter stays untouched up to and including a share of exactly 1; blinking belongs
        // to larger shares.
        EXPECT_EQ(blink, 0);
    }
    TextureScan scan;
    scan.ramBytes = 64.0 * 1048576.0;
    scan.vramBytes = 3.0 * 1048576.0;
    // The count shown is the number of entries, so three default ones are enough. The byte totals
    // come from the scan's own fields and are not summed from the entries.
    scan.entries.resize(3);
    int blink = 0;
    EXPECT_EQ(debugtextures::statsText(scan, blink),
              "RAM usage: [c:00FF00FF]64.0 MB[/c]\nRAM budget: [c:FFCC00]128.0 MB[/c]\n"
              "VRAM: [c:FFCC00]3.0 MB[/c]\nCount: [c:FFCC00]3[/c]\n");
}

TEST(TextureListStats, OverTheBudgetTheColourBlinksEveryTenUpdates)
{
    // The caller owns the counter and passes the same one to every call; the blink advances only
    // because it lives on between them.
    int blink = 0;
    std::vector<std::string> colors;
    for (int update = 0; update < 21; ++update)
        colors.push_back(debugtextures::ramColor(130.0 / 128.0, blink));
    for (int update = 0; update < 9; ++update)
        EXPECT_EQ(colors[update], "FF0000FF") << update;
    // The first red phase has 9 updates, since the tenth call already turns yellow. Yellow then
    // lasts the full 10, updates 9 to 18, and red returns at 19.
    for (int update = 9; update < 19; ++update)
        EXPECT_EQ(colors[update], "FFFF00FF") << update;
    EXPECT_EQ(colors[19], "FF0000FF");
    EXPECT_EQ(colors[20], "FF0000FF");
}

}  // namespace
