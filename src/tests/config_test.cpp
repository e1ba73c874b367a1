/*
 * Checks the global configuration map: a lookup through getCfgValue leaves the map as it was,
 * while indexing it directly adds the key.
 */
#include <vorn/Config.h>

#include <gtest/gtest.h>

namespace {

class ConfigMapTest : public ::testing::Test {
protected:
    void SetUp() override { cfgMap.clear(); }
    void TearDown() override { cfgMap.clear(); }
};

TEST_F(ConfigMapTest, GetCfgValueOfMissingKeyIsEmptyAndAddsNothing)
{
    cfgMap["title"] = "Sample";
    EXPECT_EQ(getCfgValue("title"), "Sample");
    EXPECT_EQ(getCfgValue("scene"), "");
    EXPECT_FALSE(cfgMap.hasKey("scene"));
    EXPECT_EQ(cfgMap.size(), 1u);
}

TEST_F(ConfigMapTest, DirectReadOfMissingKeyDefinesItEmpty)
{
    EXPECT_EQ(cfgMap["audio_mute"], "");
    EXPECT_TRUE(cfgMap.hasKey("audio_mute"));
}

TEST_F(ConfigMapTest, KeysAreOrderedByteWiseAndCaseSensitive)
{
    cfgMap["b"] = "1";
    cfgMap["B"] = "2";
    cfgMap["a.b"] = "3";
    // A first byte of 0xC3 sorts after 'b' (0x62) only when bytes compare as unsigned.
    cfgMap["\xc3\xa4"] = "4";
    EXPECT_EQ(cfgMap.keys(), (yarray<ystr>{"B", "a.b", "b", "\xc3\xa4"}));
    EXPECT_EQ(getCfgValue("B"), "2");
}

} // namespace
