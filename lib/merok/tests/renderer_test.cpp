/*
 * Exercises the global merok::renderer as a registry of fonts, with its default font, name lookup,
 * named colours and settings, and the log lines of the library's life cycle. The fixture runs init
 * before and destroy after each test, so no registration or setting carries over. Ownership is the
 * rule to watch: a registered font belongs to the renderer until it is unregistered.
 */
#include "merok/renderer.h"

#include "yktypes/exceptions.h"
#include "yktypes/testing/logcapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using merok::Font;
using merok::Renderer;

namespace {

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { merok::init(); }
    void TearDown() override { merok::destroy(); }

    // A font owned by the renderer once registered (deleted by destroyAllFonts or the destructor).
    Font* add(const char* name, bool allowDefault = true)
    {
        // The unique_ptr keeps the font until registerFont has returned, so a throw there still
        // deletes it; release() then leaves it to the renderer.
        auto font = std::make_unique<Font>(name);
        merok::renderer->registerFont(font.get(), allowDefault);
        return font.release();
    }
};

} // namespace

TEST_F(RendererTest, DuplicateNameThrowsAndKeepsTheFirstFontAsDefault)
{
    Font* arial = add("arial");
    // A font on the stack works here because the registration fails; a registered one would later
    // be deleted by the renderer.
    Font other("arial");
    EXPECT_THROW(merok::renderer->registerFont(&other, true), yktypes::_resource_not_exists);
    EXPECT_EQ(merok::renderer->getFont("arial"), arial);
    EXPECT_EQ(merok::renderer->getDefaultFontName(), "arial");
}

TEST_F(RendererTest, DefaultIsOnlyTakenWhenAllowedAndNeverReplaced)
{
    add("b", false);
    // A font registered without permission to be the default leaves the default name empty, and
    // the empty name then finds nothing.
    EXPECT_EQ(merok::renderer->getDefaultFontName(), "");
    EXPECT_FALSE(merok::renderer->hasFont(""));
    EXPECT_EQ(merok::renderer->getFont(""), nullptr);
    add("c", true);
    EXPECT_EQ(merok::renderer->getDefaultFontName(), "c");
    add("a", true);
    EXPECT_EQ(merok::renderer->getDefaultFontName(), "c");
    merok::renderer->setDefaultFont("a");
    EXPECT_EQ(merok::renderer->getDefaultFontName(), "a");
    // A failed change must leave the previous default in place.
    EXPECT_THROW(merok::renderer->setDefaultFont("zzz"), yktypes::_resource_not_exists);
    EXPECT_EQ(merok::renderer->getDefaultFontName(), "a");
}

TEST_F(RendererTest, UnregisteringTheDefaultPassesItToTheFirstRemainingName)
{
    // The unique_ptrs take the fonts back while they are still registered, so each must be
    // unregistered before the test ends, or both sides would delete it.
    std::unique_ptr<Font> c(add("c"));
    std::unique_ptr<Font> a(add("a"));
    std::unique_ptr<Font> b(add("b"));
    merok::renderer->unregisterFont(c.get());
    EXPECT_EQ(merok::renderer->getDefaultFontName(), "a");
    EXPECT_FALSE(merok::renderer->hasFont("c"));
    merok::renderer->unregisterFont(a.get());
    EXPECT_EQ(merok::renderer->getDefaultFontName(), "b");
    merok::renderer->unregisterFont(b.get());
    EXPECT_EQ(merok::renderer->getDefaultFontName(), "");
    EXPECT_FALSE(merok::renderer->hasFont(""));
    EXPECT_THROW(merok::renderer->unregisterFont(b.get()), yktypes::_resource_not_exists);
    EXPECT_THROW(merok::renderer->unregisterFont(nullptr), yktypes::_resource_not_exists);
    // The fonts were only unregistered; the unique_ptrs delete them.
}

TEST_F(RendererTest, LookupByNameAndScaleSetsTheSharedScale)
{
    Font* arial = add("arial");
    struct Case {
        const char* name;
        Font* font;
        float scale;
    };
    // An empty name means the default font, a missing scale means 1, a scale that is not a number
    // gives 0, and whatever follows a second colon is ignored.
    const Case cases[] = {
        {"arial:2", arial, 2.0f}, {"arial", arial, 1.0f},  {":0.5", arial, 0.5f},  {"arial:x", arial, 0.0f},
        {"arial:1.5:3", arial, 1.5f}, {"", arial, 1.0f}, {"nope:2", nullptr, 0.0f}, {"nope", nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        // 7 matches no expected scale, so a lookup that left the font's scale alone would be
        // noticed, even for a plain "arial".
        arial->setScale(7.0f);
        EXPECT_EQ(merok::renderer->getFont(c.name), c.font) << c.name;
        if (c.font) {
            EXPECT_EQ(arial->getScale(), c.scale) << c.name;
        }
    }
    // Unlike getFont, hasFont takes the whole string as the name and does not split off a scale.
    EXPECT_FALSE(merok::renderer->hasFont("arial:2"));
    EXPECT_TRUE(merok::renderer->hasFont("arial"));
}

TEST_F(RendererTest, NamedColoursHoldWhiteBlackAndTheLightAndDarkHues)
{
    const auto& colors = merok::renderer->getColors();
    EXPECT_EQ(colors.size(), 41u);
    EXPECT_EQ(colors.at("white"), "FFFFFFFF");
    EXPECT_EQ(colors.at("black"), "000000FF");
    EXPECT_EQ(colors.at("orange"), "FF7F00FF");
    EXPECT_EQ(colors.at("light_grey"), "BFBFBFFF");
    EXPECT_EQ(colors.at("dark_aqua"), "003F7FFF");
    // count() is used because at() would throw for a missing name.
    EXPECT_EQ(colors.count("light_white"), 0u);
}

TEST_F(RendererTest, SettingsStartAtTheirDefaultsAndStoreNewValues)
{
    Renderer& r = *merok::renderer;
    EXPECT_EQ(r.getShadowOffset(), vtypes::Vector2(1.0f, 1.0f));
    EXPECT_EQ(r.getBorderOffset(), 1.0f);
    EXPECT_EQ(r.getShadowColor().a, 255);
    EXPECT_EQ(r.getBorderColor().r, 0);
    EXPECT_TRUE(r.getJustifiedEnabled());
    EXPECT_FALSE(r.getUseIdeographWords());
    r.setShadowOffset(vtypes::Vector2(2.0f, 3.0f));
    r.setBorderOffset(2.5f);
    r.setUseIdeographWords(true);
    EXPECT_EQ(r.getShadowOffset(), vtypes::Vector2(2.0f, 3.0f));
    EXPECT_EQ(r.getBorderOffset(), 2.5f);
    EXPECT_TRUE(r.getUseIdeographWords());
}

TEST_F(RendererTest, DestroyAllFontsEmptiesTheRegistryAndTheDefault)
{
    add("one");
    add("two");
    // This deletes the fonts as well, so the pointers returned by add must not be used afterwards.
    merok::renderer->destroyAllFonts();
    EXPECT_TRUE(merok::renderer->getFonts().empty());
    EXPECT_EQ(merok::renderer->getDefaultFontName(), "");
    // The remaining registrations are deleted by merok::destroy in TearDown (checked by ASan).
    add("three");
}

// A plain TEST, since the capture has to exist before init() for the first line to be recorded,
// and the fixture would call init() too early.
TEST(MerokLibrary, InitRegistrationAndDestroyAreLoggedUnderTheMerokTag)
{
    yktypes::testing::LogCapture log(merok::logTag);
    merok::init();
    merok::renderer->registerFont(new Font("serif"), true);
    merok::destroy();
    EXPECT_EQ(merok::renderer, nullptr);
    merok::destroy(); // nothing left to destroy: no second line
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Initializing Merok.", "Registering font: serif", "Destroying Merok."}));
}
