// Colour images' idle removal on a booted test game: what keeps an image alive (an object of any
// dataset reporting it as used, hidden or not; a composite image's part), the removal after five
// seconds with its debug line, and a fresh image on the next lookup.

#include <vorn/testing/mediatesting.h>

#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <vorn/core/ColorImage.h>
#include <tarvo/valuetext.h>

using namespace vorn;

namespace {

using vorn::testing::MediaTest;

const char* const kRedHalf = "0xff000080";

class ColorImageTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        yktypes::Log::setDebugEnabled(true);
    }
    void TearDown() override
    {
        yktypes::Log::setDebugEnabled(false);
        for (Chapter* other : others)
            delete other;
        MediaTest::TearDown();
    }
    // An image box of the dataset showing the image of that name.
    tarvoui::ImageBox* box(tarvoui::Dataset* dataset, const ystr& image)
    {
        auto* object = new tarvoui::ImageBox(tarvo::generateName("Box"), vtypes::Rectangle(0, 0, 10, 10));
        dataset->registerObjects(object);
        object->setProperty("image", image);
        return object;
    }
    Chapter* otherChapter()
    {
        Chapter* other = getChapter("ch2");
        other->load();
        others.push_back(other);
        return other;
    }
    bool alive(const ystr& name) { return chapter->hasImage(name); }

    std::vector<Chapter*> others;
};

TEST_F(ColorImageTest, AnUnusedImageGoesAfterFiveSecondsWithTheDebugLine)
{
    tarvoui::Image* image = chapter->getImage(kRedHalf);
    ASSERT_EQ(vorn::colorImageList().size(), 1u);
    frames(2, 2.5f);
    // Exactly five seconds is not past the limit.
    EXPECT_TRUE(alive(kRedHalf));
    EXPECT_FLOAT_EQ(static_cast<vorn::ColorImage*>(image)->idleTime, 5.0f);
    frame(0.1f);
    EXPECT_FALSE(alive(kRedHalf));
    EXPECT_TRUE(vorn::colorImageList().empty());
    EXPECT_TRUE(log.hasLine("DEBUG: Unregistering ColorImage from media dataset: 0xff000080"));

    // The next lookup makes a fresh one.
    tarvoui::Image* fresh = chapter->getImage(kRedHalf);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(alive(kRedHalf));
    EXPECT_EQ(static_cast<vorn::ColorImage*>(fresh)->idleTime, 0.0f);
    EXPECT_EQ(static_cast<vorn::ColorImage*>(fresh)->getFillColor().a, 0x80);
}

TEST_F(ColorImageTest, DrawingRestartsTheClock)
{
    tarvoui::Image* image = chapter->getImage(kRedHalf);
    frame(4.0f);
    image->draw(vtypes::Rectangle(0, 0, 4, 4), tarvo::Color(255, 255, 255, 255));
    frame(4.0f);
    EXPECT_TRUE(alive(kRedHalf));
}

TEST_F(ColorImageTest, AHiddenObjectUsingTheImageKeepsIt)
{
    tarvoui::ImageBox* user = box(chapter, kRedHalf);
    user->setVisible(false);
    frames(3, 2.5f);
    EXPECT_TRUE(alive(kRedHalf));
    auto* image = static_cast<vorn::ColorImage*>(chapter->getImage(kRedHalf));
    EXPECT_LT(image->idleTime, 5.0f);

    // Once the object is gone, so is the image.
    chapter->destroyObjects(user);
    frames(3, 2.5f);
    EXPECT_FALSE(alive(kRedHalf));
}

TEST_F(ColorImageTest, AnObjectOfAnotherDatasetKeepsIt)
{
    Chapter* other = otherChapter();
    tarvoui::ImageBox* user = box(other, ystr("media.") + kRedHalf);
    ASSERT_TRUE(alive(kRedHalf));
    frames(3, 2.5f);
    EXPECT_TRUE(alive(kRedHalf));
    EXPECT_EQ(user->getProperty("image"), ystr("media.") + kRedHalf);
}

TEST_F(ColorImageTest, ACompositePartKeepsItAndRemovalLeavesNoDanglingUser)
{
    Chapter* other = otherChapter();
    tarvoui::Image* colour = chapter->getImage(kRedHalf);
    auto* composite = new tarvoui::CompositeImage("frame", 10, 10);
    composite->addPart(colour, vtypes::Rectangle(0, 0, 5, 5));
    other->registerImage(composite);
    frames(3, 2.5f);
    EXPECT_TRUE(alive(kRedHalf));

    composite->clearParts();
    // A box in no dataset is not asked; it holds the image only while the image lives, and shows
    // nothing after the removal.
    tarvoui::ImageBox loose("loose", vtypes::Rectangle(0, 0, 10, 10));
    loose.setImage(colour);
    EXPECT_EQ(loose.getProperty("image"), ystr("media.") + kRedHalf);
    frames(3, 2.5f);
    EXPECT_FALSE(alive(kRedHalf));
    EXPECT_EQ(loose.getProperty("image"), "null");
}

TEST_F(ColorImageTest, OnlyDueImagesAreRemovedInOneWalk)
{
    chapter->getImage("0x112233");
    box(chapter, "0x778899")->setVisible(false);
    frame(3.0f);
    tarvoui::Image* younger = chapter->getImage("0x445566");
    frame(2.5f);
    // Past five seconds: the first; the third is in use; the second is 2.5 s old.
    EXPECT_FALSE(alive("0x112233"));
    EXPECT_TRUE(alive("0x778899"));
    EXPECT_EQ(chapter->getImage("0x445566"), younger);
    EXPECT_EQ(log.countContaining("Unregistering ColorImage"), 1);
}

} // namespace
