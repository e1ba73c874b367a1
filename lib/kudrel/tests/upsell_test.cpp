// The upsell screen: building it from the upsell dataset, the overlay text key, its refusals and
// failed creations, the buttons, the overlay and its cancel button, and removing it.
#include "kudreltesting.h"

#include "kudrel/imagesliders.h"
#include "kudrel/textslider.h"

#include <tarvoui/exceptions.h>
#include <tarvoui/label.h>
#include <yktypes/testing/logcapture.h>

namespace {

using kudrel::upsellScreen;
using yktypes::testing::LogCapture;

// One path serves both setUpsellFile and the tests that rewrite the file, so a variant written
// here is what the next createUpsellScreen loads.
const char* const upsellFile = "system/upsell/upsell.gui";

// SetUp names the upsell file but creates no screen, so each test can first choose the parent, the
// text and the variant of the dataset.
class UpsellTest : public kudrel::testing::KudrelTest {
protected:
    void SetUp() override
    {
        KudrelTest::SetUp();
        start();
        kudrel::setUpsellFile(upsellFile);
    }
    // Reads the global upsellDataset on every call, so it may be used only between a successful
    // createUpsellScreen and destroyUpsellScreen, which sets that pointer back to null.
    tarvoui::Object* object(const char* name) const { return kudrel::upsellDataset->getObject(name); }
};

TEST_F(UpsellTest, TheScreenFillsItsParentWithTheDatasetAndItsSliders)
{
    LogCapture log("kudrel");
    kudrel::UpsellScreen* screen = kudrel::createUpsellScreen(root, "dummy");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(log.hasLine("Creating Upsell Screen."));
    EXPECT_EQ(kudrel::upsellDataset, tarvoui::getDataset("upsell"));
    EXPECT_EQ(screen->getName(), "kudrel_us");
    EXPECT_EQ(screen->getParent(), root);
    EXPECT_EQ(host->tryGetObject("kudrel_us"), screen);
    EXPECT_EQ(screen->getRect(), vtypes::Rectangle(0, 0, 1024, 768));
    // The scale is the parent's height over the dataset's 768, here 768 / 768.
    EXPECT_EQ(screen->getScale(), vtypes::Vector2(1, 1));
    EXPECT_EQ(screen->getZOrder(), 100000);
    EXPECT_TRUE(screen->anchorLeft && screen->anchorRight && screen->anchorTop && screen->anchorBottom);
    EXPECT_EQ(kudrel::upsellDataset->getRoot()->getParent(), screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(object("kudrel_us_button_overlay_cancel")->isVisible());
    EXPECT_FALSE(kudrel::isUpsellOverlayShown());

    auto* label = kudrel::upsellDataset->getObject<tarvoui::Label>("kudrel_us_label_contacting");
    // The second argument of createUpsellScreen ends up as the braced argument after the key, and
    // getText shows it filled into the translated line.
    EXPECT_EQ(label->getTextKey(), "{%f} kudrel.KudrelUpsellContacting {dummy}");
    EXPECT_EQ(label->getText(), "Contacting dummy...");

    EXPECT_EQ(kudrel::getUpsellUnlockButton(), object("kudrel_us_button_unlock"));
    EXPECT_EQ(kudrel::getUpsellRestoreButton(), object("kudrel_us_button_restore"));
    EXPECT_EQ(kudrel::getUpsellLaterButton(), object("kudrel_us_button_later"));
    // A name that matches no button gives null instead of raising.
    EXPECT_EQ(kudrel::getUpsellButton("Other", "nosuch"), nullptr);

    // The dataset's sliders came through the library's factories and built their parts.
    EXPECT_NE(dynamic_cast<kudrel::UpsellImageSlider*>(object("carousel")), nullptr);
    EXPECT_NE(dynamic_cast<kudrel::UpsellImageSliderStatic*>(object("slideshow")), nullptr);
    auto* tips = dynamic_cast<kudrel::UpsellTextSlider*>(object("tips"));
    ASSERT_NE(tips, nullptr);
    // The texts are compared after an update; one of zero seconds is enough, so no time has to
    // pass.
    root->update(0.0f);
    EXPECT_EQ(tips->texts, (yarray<ystr>{"Hundreds of scenes", "Play offline", "Free updates"}));

    // The property reads back as a float with six decimals. Text that is no number is still
    // accepted and sets 0, as the "abc" step below shows.
    EXPECT_EQ(screen->getProperty("contact_time_out"), "60.000000");
    EXPECT_TRUE(screen->setProperty("contact_time_out", "5"));
    EXPECT_EQ(screen->getProperty("contact_time_out"), "5.000000");
    EXPECT_TRUE(screen->setProperty("contact_time_out", "abc"));
    EXPECT_EQ(screen->getProperty("contact_time_out"), "0.000000");

    log.clear();
    // A second creation hands back the existing screen and logs an error, so a test that wants a
    // fresh screen has to destroy the old one first.
    EXPECT_EQ(kudrel::createUpsellScreen(root, "other"), screen);
    EXPECT_TRUE(log.hasLine("ERROR: Upsell Screen already exists!"));
}

TEST_F(UpsellTest, TheRootTakesTheParentsAspectAndTheScreenItsHeight)
{
    // The root keeps its height of 768 and takes the width parent width * 768 / parent height. For
    // 800 x 300 that is 800 * 768 / 300 = 2048, and at the scale 300 / 768 those 2048 units cover
    // the parent's 800 again.
    const struct {
        float width, height;
        float rootWidth, scale;
    } cases[] = {{1366, 768, 1366, 1.0f}, {1024, 768, 1024, 1.0f}, {800, 300, 2048, 300.0f / 768.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        tarvoui::Object* parent = new tarvoui::Object("parent", vtypes::Rectangle(0, 0, c.width, c.height));
        root->attachAndRegisterChild(parent);
        kudrel::UpsellScreen* screen = kudrel::createUpsellScreen(parent, "dummy");
        ASSERT_NE(screen, nullptr);
        EXPECT_FLOAT_EQ(kudrel::upsellDataset->getRoot()->getWidth(), c.rootWidth);
        EXPECT_FLOAT_EQ(screen->getScale().x, c.scale);
        EXPECT_FLOAT_EQ(screen->getScale().y, c.scale);
        // The screen goes before its parent. Were it left alive, the next round would get this
        // same screen back instead of one fitted to the new parent.
        kudrel::destroyUpsellScreen();
        host->destroyObjects(parent);
    }
}

TEST_F(UpsellTest, ALabelWithAKeyOfItsOwnKeepsIt)
{
    // The variant replaces the file in place and must be written before the screen is created,
    // since creation is what loads it.
    files.writeVariant(upsellFile, upsellFile, "name=\"kudrel_us_label_contacting\"",
                       "name=\"kudrel_us_label_contacting\" text_key=\"kudrel.KudrelUpsellContacting\"");
    ASSERT_NE(kudrel::createUpsellScreen(root, "the store"), nullptr);
    auto* label = kudrel::upsellDataset->getObject<tarvoui::Label>("kudrel_us_label_contacting");
    // The label's own key is wrapped with the argument too, so the text still names what is being
    // contacted.
    EXPECT_EQ(label->getTextKey(), "{%f} kudrel.KudrelUpsellContacting {the store}");
    EXPECT_EQ(label->getText(), "Contacting the store...");
}

TEST_F(UpsellTest, RefusalsReturnNull)
{
    LogCapture log("kudrel");
    // With a height of 0 the width * 768 / height that sizes the root would have no value, so such
    // a parent is refused.
    tarvoui::Object flat("flat", vtypes::Rectangle(0, 0, 100, 0));
    EXPECT_EQ(kudrel::createUpsellScreen(nullptr, "dummy"), nullptr);
    EXPECT_EQ(kudrel::createUpsellScreen(&flat, "dummy"), nullptr);
    // The null parent and the flat one share a message, hence two lines.
    EXPECT_EQ(log.count("ERROR: Can't create Upsell Screen, it needs a parent object whose height is above 0!"), 2);
    kudrel::setUpsellFile("nosuch.gui");
    EXPECT_EQ(kudrel::createUpsellScreen(root, "dummy"), nullptr);
    kudrel::setUpsellFile("");
    EXPECT_EQ(kudrel::createUpsellScreen(root, "dummy"), nullptr);
    kudrel::destroy();
    // The file is set again after destroy, so the refusal that follows comes from the system path
    // and not from the file name.
    kudrel::setUpsellFile(upsellFile);
    EXPECT_EQ(kudrel::createUpsellScreen(root, "dummy"), nullptr) << "no system path";
    // No refusal above may leave a dataset or a child object behind.
    EXPECT_EQ(tarvoui::getDatasets().count("upsell"), 0u);
    EXPECT_TRUE(root->childObjects.empty());

    log.clear();
    kudrel::destroyUpsellScreen();
    EXPECT_TRUE(log.hasLine("ERROR: Upsell Screen does not exist!"));
    kudrel::hideUpsellOverlay();
    // The count is 2 because the log was last cleared before destroyUpsellScreen, whose line is
    // still in it.
    EXPECT_EQ(log.count("ERROR: Upsell Screen does not exist!"), 2);
    EXPECT_FALSE(kudrel::isUpsellOverlayShown());
    EXPECT_EQ(kudrel::getUpsellUnlockButton(), nullptr);
}

TEST_F(UpsellTest, ABrokenUpsellDatasetLeavesNothingRegisteredAndAGoodOneThenWorks)
{
    // The raises flag separates the two ways to fail: missing or mistyped parts, unknown types and
    // broken XML throw, while a root of height 0 only returns null.
    const struct {
        const char* name;
        const char* from;
        const char* to;
        bool raises;
    } cases[] = {
        {"no cancel button", "kudrel_us_button_overlay_cancel", "kudrel_us_button_other", true},
        {"no label", "kudrel_us_label_contacting", "kudrel_us_label_other", true},
        {"label of another type", "type=\"Label\" name=\"kudrel_us_label_contacting\"",
         "type=\"Container\" name=\"kudrel_us_label_contacting\"", true},
        {"flat root", "kudrel_us_root\" rect=\"0,0,1024,768\"", "kudrel_us_root\" rect=\"0,0,1024,0\"", false},
        {"unknown object type", "type=\"UpsellTextSlider\"", "type=\"UpsellTextScroller\"", true},
        {"broken XML", "</Dataset>", "<Object", true},
    };
    // The good text is kept so that every case starts from it; otherwise the replacements would
    // pile up from case to case.
    const std::string good = yktypes::testing::slurp(upsellFile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.writeVariant(upsellFile, upsellFile, c.from, c.to);
        if (c.raises) {
            EXPECT_THROW(kudrel::createUpsellScreen(root, "dummy"), yktypes::exception);
        } else {
            EXPECT_EQ(kudrel::createUpsellScreen(root, "dummy"), nullptr);
        }
        EXPECT_EQ(upsellScreen, nullptr);
        EXPECT_EQ(kudrel::upsellDataset, nullptr);
        EXPECT_EQ(tarvoui::getDatasets().count("upsell"), 0u);
        EXPECT_TRUE(root->childObjects.empty());
        // The one object left in the host is the test's root.
        EXPECT_EQ(host->getObjects().size(), 1u);

        files.dir.write(upsellFile, good);
        // A good creation after each failure shows that nothing left over blocks the name "upsell"
        // or passes for an existing screen.
        ASSERT_NE(kudrel::createUpsellScreen(root, "dummy"), nullptr);
        kudrel::destroyUpsellScreen();
    }
}

TEST_F(UpsellTest, TheCancelButtonHidesTheShownOverlayOnly)
{
    ASSERT_NE(kudrel::createUpsellScreen(root, "dummy"), nullptr);
    tarvoui::Object* overlay = object("kudrel_us_overlay");
    tarvoui::Object* cancel = object("kudrel_us_button_overlay_cancel");

    // Hidden overlay: a click changes nothing.
    cancel->setVisible(true);
    // The button was made visible first, so that a handler hiding it in spite of the hidden
    // overlay would be noticed. processEvents runs before the check so that the click has been
    // handled.
    cancel->triggerEvent(tarvoui::Event::Click, nullptr);
    tarvoui::processEvents();
    EXPECT_TRUE(cancel->isVisible());

    // An overlay of alpha 0 counts as hidden.
    overlay->setVisible(true);
    overlay->setAlpha(0);
    EXPECT_FALSE(kudrel::isUpsellOverlayShown());
    overlay->setAlpha(255);
    EXPECT_TRUE(kudrel::isUpsellOverlayShown());

    // A running countdown holds the cancel button back.
    upsellScreen->contactCountdown = 0.5f;
    cancel->triggerEvent(tarvoui::Event::Click, nullptr);
    tarvoui::processEvents();
    EXPECT_TRUE(kudrel::isUpsellOverlayShown());

    // Hidden here so that its return can be seen when the countdown ends.
    cancel->setVisible(false);
    // 0.5 - 0.3 leaves 0.2 seconds, so the button stays hidden; the second update takes the
    // countdown past 0 and shows it.
    root->update(0.3f);
    EXPECT_FALSE(cancel->isVisible());
    root->update(0.3f);
    EXPECT_TRUE(cancel->isVisible()) << "the countdown ran out";

    // With the overlay shown and the countdown over, the same click now hides both the overlay and
    // the button.
    cancel->triggerEvent(tarvoui::Event::Click, nullptr);
    tarvoui::processEvents();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(kudrel::isUpsellOverlayShown());
}

TEST_F(UpsellTest, DestroyRemovesTheScreenAndItsDataset)
{
    ASSERT_NE(kudrel::createUpsellScreen(root, "dummy"), nullptr);
    kudrel::destroyUpsellScreen();
    EXPECT_EQ(upsellScreen, nullptr);
    EXPECT_EQ(kudrel::upsellDataset, nullptr);
    EXPECT_EQ(tarvoui::getDatasets().count("upsell"), 0u);
    EXPECT_TRUE(root->childObjects.empty());
    EXPECT_EQ(host->getObjects().size(), 1u);
    EXPECT_NE(kudrel::createUpsellScreen(root, "dummy"), nullptr) << "a new screen after the old one";
}

TEST_F(UpsellTest, AScreenWithoutAParentLeavesItsOwnDatasetWhenDestroyed)
{
    kudrel::UpsellScreen* screen = kudrel::createUpsellScreen(root, "dummy");
    ASSERT_NE(screen, nullptr);
    // Once detached, the screen can't be reached through root, so destroyUpsellScreen has to find
    // it and its dataset without the parent.
    root->detachChild(screen);
    kudrel::destroyUpsellScreen();
    EXPECT_EQ(upsellScreen, nullptr);
    EXPECT_EQ(host->tryGetObject("kudrel_us"), nullptr);
    EXPECT_EQ(tarvoui::getDatasets().count("upsell"), 0u);
}

} // namespace
