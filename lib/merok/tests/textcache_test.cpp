#include "merok/textcache.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using merok::CacheKeyLine;
using merok::CacheKeyText;

namespace {

CacheKeyText key(const char* text, int horizontal = 3, tarvo::Color color = tarvo::Color(10, 20, 30, 255))
{
    CacheKeyText k;
    k.assign(text, "arial", vtypes::Rectangle(1, 2, 300, 40), horizontal, 0, color, vtypes::Vector2(0.5f, 0));
    return k;
}

using IntCache = merok::Cache<CacheKeyText, int>;

void put(IntCache& cache, const CacheKeyText& k, int value)
{
    cache.set(IntCache::Entry{k, value});
    cache.update();
}

int lookup(const IntCache& cache, const CacheKeyText& k)
{
    IntCache::Entry entry{k, -1};
    return cache.get(entry) ? entry.value : -1;
}

} // namespace

TEST(TextCacheKey, HashFoldsSignedBytesByPositionThenFloatsAndColour)
{
    CacheKeyText k;
    k.color = tarvo::Color(0, 0, 0, 255); // the colour enters as blue << 24 | green << 16 | red << 8
    k.text = "ab";
    EXPECT_EQ(k.hash(), 0xFFFFFFFFu ^ 0x6261u);

    // Bytes above 0x7F are sign-extended before the shift.
    k.text = "x\xC3";
    EXPECT_EQ(k.hash(), 0xFFFFFFFFu ^ 'x' ^ 0xFFFFC300u);

    // The font name's bytes start again at index 0; five bytes wrap to shift 0.
    k.text = "";
    k.fontName = "abcde";
    EXPECT_EQ(k.hash(), 0xFFFFFFFFu ^ 0x64636261u ^ 'e');

    k.fontName = "";
    k.rect = vtypes::Rectangle(1.0f, 0, 0, 0);
    k.offset = vtypes::Vector2(0, -2.0f);
    k.color = tarvo::Color(0x11, 0x22, 0x33, 0x44);
    k.vertical = 0x12345;
    EXPECT_EQ(k.hash(), 0xFFFFFFFFu ^ 0x3F800000u ^ 0xC0000000u ^ 0x33221100u ^ 0x2345u);
}

TEST(TextCacheKey, AlphaAndHorizontalStayOutOfTheHashButHorizontalIsCompared)
{
    const CacheKeyText base = key("hello");
    const std::function<void(CacheKeyText&)> hashed[] = {
        [](CacheKeyText& k) { k.text = "hellO"; },       [](CacheKeyText& k) { k.fontName = "arial2"; },
        [](CacheKeyText& k) { k.rect.x = 7; },           [](CacheKeyText& k) { k.rect.y = 7; },
        [](CacheKeyText& k) { k.rect.w = 7; },           [](CacheKeyText& k) { k.rect.h = 7; },
        [](CacheKeyText& k) { k.vertical = 2; },         [](CacheKeyText& k) { k.color.r = 0; },
        [](CacheKeyText& k) { k.color.g = 0; },          [](CacheKeyText& k) { k.color.b = 0; },
        [](CacheKeyText& k) { k.offset.x = 3; },         [](CacheKeyText& k) { k.offset.y = 3; },
    };
    for (const auto& change : hashed) {
        CacheKeyText other = base;
        change(other);
        EXPECT_NE(other.hash(), base.hash());
        EXPECT_FALSE(other == base);
    }

    CacheKeyText faded = base;
    faded.color.a = 7; // a key built by assign never holds another alpha; equality ignores it anyway
    EXPECT_EQ(faded.hash(), base.hash());
    EXPECT_TRUE(faded == base);

    CacheKeyText aligned = base;
    aligned.horizontal = 4;
    EXPECT_EQ(aligned.hash(), base.hash());
    EXPECT_FALSE(aligned == base);

    EXPECT_EQ(key("a", 3, tarvo::Color(1, 2, 3, 0)).color.a, 255);
}

TEST(TextCacheKey, TextsCompareUpToTheirFirstZeroByte)
{
    CacheKeyText a = key("ab");
    CacheKeyText b = key("ab");
    a.text.push_back('\0');
    a.text.push_back('x');
    EXPECT_TRUE(a == b);

    CacheKeyLine l1{"line", "arial", vtypes::Vector2(100, 20), {}};
    CacheKeyLine l2 = l1;
    EXPECT_TRUE(l1 == l2);
    EXPECT_EQ(l1.hash(), l2.hash());
    l2.tags.push_back(merok::FormatTag(merok::FormatTag::Scale, "2", 0));
    EXPECT_FALSE(l1 == l2);
    EXPECT_EQ(l1.hash(), l2.hash()); // tags are compared, not hashed
    l2.tags.clear();
    l2.size.y = 21;
    EXPECT_FALSE(l1 == l2);
    EXPECT_NE(l1.hash(), l2.hash());
}

TEST(TextCache, KeysDifferingOnlyInHorizontalAlignmentShareOneBucketAndAreBothFound)
{
    IntCache cache;
    put(cache, key("text", 3), 1);
    put(cache, key("text", 4), 2);
    EXPECT_EQ(cache.getHashCount(), 1);
    EXPECT_EQ(cache.getEntryCount(), 2);
    EXPECT_EQ(lookup(cache, key("text", 3)), 1);
    EXPECT_EQ(lookup(cache, key("text", 4)), 2);
    EXPECT_EQ(lookup(cache, key("text", 5)), -1);
}

TEST(TextCache, EvictsTheOldestAndALookupDoesNotRefreshIt)
{
    IntCache cache;
    cache.capacity = 2;
    put(cache, key("A"), 1);
    put(cache, key("B"), 2);
    EXPECT_EQ(lookup(cache, key("A")), 1);
    put(cache, key("C"), 3);
    EXPECT_EQ(lookup(cache, key("A")), -1);
    EXPECT_EQ(lookup(cache, key("B")), 2);
    EXPECT_EQ(lookup(cache, key("C")), 3);
    EXPECT_EQ(cache.getHashCount(), 2);
}

TEST(TextCache, NegativeCapacityNeverEvicts)
{
    IntCache cache;
    cache.capacity = -1;
    for (int i = 0; i < 50; ++i)
        put(cache, key(ystr(i).c_str()), i);
    EXPECT_EQ(cache.getHashCount(), 50);
    EXPECT_EQ(lookup(cache, key("0")), 0);
}

TEST(TextCache, LoweringTheCapacityEvictsTheOldestAtOnce)
{
    IntCache cache;
    for (int i = 0; i < 10; ++i)
        put(cache, key(ystr(i).c_str()), i);
    cache.capacity = 3;
    cache.update();
    EXPECT_EQ(cache.getHashCount(), 3);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lookup(cache, key(ystr(i).c_str())), i < 7 ? -1 : i) << i;
}

TEST(TextCache, CapacityCountsHashesSoEvictingFromASharedBucketKeepsTheOthers)
{
    IntCache cache;
    cache.capacity = 2;
    put(cache, key("A", 3), 1);
    put(cache, key("A", 4), 2); // same hash: still one bucket
    put(cache, key("B"), 3);
    EXPECT_EQ(cache.getEntryCount(), 3);
    put(cache, key("C"), 4); // three hashes: the oldest entry (A, 3) goes, its bucket stays
    EXPECT_EQ(lookup(cache, key("A", 3)), -1);
    EXPECT_EQ(lookup(cache, key("A", 4)), 2);
    EXPECT_EQ(cache.getHashCount(), 3);
    put(cache, key("D"), 5); // excess 2: (A, 4) and B
    EXPECT_EQ(lookup(cache, key("A", 4)), -1);
    EXPECT_EQ(lookup(cache, key("B")), -1);
    EXPECT_EQ(lookup(cache, key("C")), 4);
    EXPECT_EQ(lookup(cache, key("D")), 5);
    cache.clear();
    EXPECT_EQ(cache.getHashCount(), 0);
    EXPECT_EQ(cache.getEntryCount(), 0);
    EXPECT_EQ(lookup(cache, key("D")), -1);
}

TEST(TextCache, ASlidingWindowOfManyKeysFindsExactlyTheKeptOnes)
{
    // Enough hashes that they share table slots, wrap around the table's end and make it grow, while
    // the oldest leave one by one: after each step exactly the newest `capacity` are found.
    IntCache cache;
    cache.capacity = 37;
    const int texts = 600;
    for (int i = 0; i < texts; ++i) {
        put(cache, key(ystr(i).c_str()), i);
        if (i % 50 != 49)
            continue;
        for (int j = 0; j <= i; ++j) {
            const bool kept = j > i - cache.capacity;
            ASSERT_EQ(lookup(cache, key(ystr(j).c_str())), kept ? j : -1) << i << " " << j;
        }
        ASSERT_EQ(cache.getHashCount(), cache.capacity);
    }
}

TEST(TextCache, FindsTextsByAllTheirBytesOrUpToTheirFirstZeroByte)
{
    // Bytes four places apart share a shift, so swapping them keeps the hash: every probe below
    // lands in the stored text's bucket and only the comparison tells them apart.
    const ystr longText = "A label long enough to pass the first fifty bytes: 0123456789";
    ystr longSwapped = longText;
    std::swap(longSwapped[52], longSwapped[56]);
    const ystr zeroed("ab\0\0x\0\0\0y", 9);
    const ystr zeroedSwapped("ab\0\0y\0\0\0x", 9);
    const struct {
        ystr stored, probe;
        bool found;
    } cases[] = {
        {"coins: 12", "coins: 12", true},
        {"abcdefgh", "ebcdafgh", false},   // a and e four apart: same hash, other text
        {longText, longText, true},
        {longText, longSwapped, false},
        {zeroed, zeroedSwapped, true}, // equal up to the first zero byte
    };
    for (const auto& c : cases) {
        IntCache cache;
        CacheKeyText stored = key("");
        stored.text = c.stored;
        CacheKeyText probe = key("");
        probe.text = c.probe;
        put(cache, stored, 7);
        ASSERT_EQ(stored.hash(), probe.hash());
        EXPECT_EQ(lookup(cache, probe), c.found ? 7 : -1) << c.probe;
    }
}
