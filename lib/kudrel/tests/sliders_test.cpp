// The image sliders and the text slider: their parts, the clock, easing and layout at chosen times,
// indicators, swipes and flings, the carousel's angles and rocking, and times that would divide by zero.
#include "kudreltesting.h"

#include "kudrel/imagesliders.h"
#include "kudrel/textslider.h"

#include <tarvoui/animator.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/watch.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using kudrel::UpsellImageSlider;
using kudrel::UpsellImageSliderStatic;
using kudrel::UpsellTextSlider;
using vtypes::Vector2;

// Sliders are built straight from their constructors and put into a dataset named "sl", so most
// tests run without starting the library. They set a slider's clock or pass it a frame time, then
// read where its boxes and labels ended up.
class SlidersTest : public kudrel::testing::KudrelTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it prepares the directory that the files below are
        // written to.
        KudrelTest::SetUp();
        files.dir.write("system/upsell/pair.png", kudrel::testing::stripesPng(100, 60, {{{9, 9, 9}}, {{99, 99, 99}}}));
        // The "only" series has a 0 and a 2 but no 1, so collecting a series by counting up must
        // stop after its first image.
        files.dir.write("system/upsell/sliders.gui", R"(<Dataset>
  <Texture filename="slides">
    <Image name="slide0" rect="0,0,100,60"/>
    <Image name="slide1" rect="100,0,100,60"/>
    <Image name="slide2" rect="200,0,100,60"/>
    <Image name="slide3" rect="300,0,100,60"/>
    <Image name="only0" rect="0,0,100,60"/>
    <Image name="only2" rect="0,0,100,60"/>
  </Texture>
  <Texture filename="pair">
    <Image name="p0" rect="0,0,100,60"/>
    <Image name="p1" rect="100,0,100,60"/>
  </Texture>
  <Texture filename="dots">
    <Image name="on" rect="0,0,8,8"/>
    <Image name="off" rect="8,0,8,8"/>
  </Texture>
</Dataset>
)");
        // "one_" holds a single text and "alt_" two, which covers a text slider with fewer texts
        // than labels and one with just as many.
        files.dir.write("system/upsell/texts/more.txt", "one_0\n{\nAlone\n}\nalt_0\n{\nFirst\n}\nalt_1\n{\nSecond\n}\n");
        dataset = kudrel::loadDataset("system/upsell/sliders.gui", "sl");
    }

    // A static slider registered in the dataset and updated once.
    UpsellImageSliderStatic* makeStatic(const char* prefix, const char* display, const char* move, bool indicators)
    {
        // The 10 x 10 size is a placeholder: the slider takes over the size of its first image,
        // 100 x 60 for these textures.
        auto* slider = new UpsellImageSliderStatic("slideshow", vtypes::Rectangle(0, 0, 10, 10));
        slider->setProperty("image_name_prefix", prefix);
        slider->setProperty("display_time", display);
        slider->setProperty("move_time", move);
        if (indicators) {
            slider->setProperty("image_indicator_active", "dots/on");
            slider->setProperty("image_indicator_inactive", "dots/off");
        }
        dataset->registerObjects(slider);
        // An update of 0 seconds lays the boxes out without moving the clock, so a test starts
        // from position 0 with everything placed.
        slider->update(0.0f);
        return slider;
    }
    UpsellImageSlider* makeCarousel(const char* prefix, const char* name = "carousel")
    {
        auto* slider = new UpsellImageSlider(name, vtypes::Rectangle(0, 0, 800, 300));
        slider->setProperty("image_name_prefix", prefix);
        dataset->registerObjects(slider);
        // No update is made here: registering already collects the images, and tests that need a
        // settled layout call update() themselves.
        return slider;
    }
    UpsellTextSlider* makeTextSlider(const char* prefix, const char* name = "tips")
    {
        auto* slider = new UpsellTextSlider(name, vtypes::Rectangle(0, 0, 400, 60));
        slider->setProperty("text_key_prefix", prefix);
        dataset->registerObjects(slider);
        return slider;
    }

    tarvoui::Image* image(const char* name) const { return dataset->getImage(name); }

    // (x, image name) of every box, left to right.
    static std::vector<std::pair<float, std::string>> boxes(const kudrel::UpsellImageSliderBase* slider)
    {
        // The boxes trade roles as the slides advance, so comparing them by index would be
        // fragile. Sorting by x gives a stable picture, and "-" stands for a box without an image.
        std::vector<std::pair<float, std::string>> placed;
        for (const tarvoui::ImageBox* box : slider->imageBoxes)
            placed.emplace_back(box->getX(), box->getImage() ? std::string(box->getImage()->getName()) : "-");
        std::sort(placed.begin(), placed.end());
        return placed;
    }
    static void expectFinite(const kudrel::UpsellImageSliderBase* slider)
    {
        // NaN and infinity spread from the clock into every later layout, so the clock is checked
        // along with the boxes.
        EXPECT_TRUE(std::isfinite(slider->position));
        for (const tarvoui::ImageBox* box : slider->imageBoxes) {
            EXPECT_TRUE(std::isfinite(box->getX()));
            EXPECT_TRUE(std::isfinite(box->getScale().x) && std::isfinite(box->getScale().y));
        }
    }
    // The index of the indicator that shows the active image; -1 for none or several.
    int activeIndicator(const UpsellImageSliderStatic* slider) const
    {
        int active = -1;
        for (int i = 0; i < static_cast<int>(slider->indicatorBoxes.size()); ++i)
            if (slider->indicatorBoxes[i]->getImage() == image("dots/on"))
                active = active == -1 ? i : -2;
        return active;
    }

    tarvoui::Dataset* dataset = nullptr;
};

using Placement = std::vector<std::pair<float, std::string>>;

// A slider keeps the boxes, indicators and labels it made: a script can destroy neither one of them nor
// the slider's children (the refusal names the slider), only the slider with them. One the engine
// destroys all the same is let go of and the slider goes on with the others.
TEST_F(SlidersTest, ASliderKeepsItsPartsAndGoesOnWithoutOnesTheEngineDestroys)
{
    UpsellImageSliderStatic* slideshow = makeStatic("slides/slide", "1", "1", true);
    UpsellImageSlider* carousel = makeCarousel("slides/slide");
    UpsellTextSlider* text = makeTextSlider("alt_");
    ASSERT_EQ(slideshow->indicatorBoxes.size(), 4u);
    // Each row names a slider, one of its parts and the text that a refusal gives for the holder,
    // made of the dataset's and the slider's names.
    const struct {
        tarvoui::Object* slider;
        tarvoui::Object* part;
        const char* holder;
    } cases[] = {
        {slideshow, slideshow->imageBoxes[0], "the image slider 'sl.slideshow'"},
        {slideshow, slideshow->indicatorBoxes[2], "the image slider 'sl.slideshow'"},
        {carousel, carousel->imageBoxes[3], "the image slider 'sl.carousel'"},
        {text, text->labels[1], "the text slider 'sl.tips'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part->getName());
        const tarvoui::KeptPart kept = tarvoui::findKeptPart(c.part, false);
        EXPECT_EQ(kept.part, c.part);
        ASSERT_NE(kept.by, nullptr);
        EXPECT_EQ(kept.by->describe(), c.holder);
        // True asks about destroying the slider's children while the slider stays, which is
        // refused. False asks about the slider itself, which may go together with its parts.
        EXPECT_NE(tarvoui::findKeptPart(c.slider, true).part, nullptr);
        EXPECT_EQ(tarvoui::findKeptPart(c.slider, false).part, nullptr);
    }

    // destroyObjects() is the engine's way and does not ask whether a part is kept, so the sliders
    // have to notice the loss themselves.
    for (const auto& c : cases)
        dataset->destroyObjects(c.part);
    // 300 frames of 1/30 s make 10 s. That is five image changes for the slideshow with its 2 s
    // cycle and two for the others with 3.5 s, so every slider passes through rests and
    // transitions with a part missing.
    for (int frame = 0; frame < 300; ++frame)
        for (tarvoui::Object* slider : std::initializer_list<tarvoui::Object*>{slideshow, carousel, text})
            slider->update(1.0f / 30.0f);
    // One part was taken from each list: 2 - 1 boxes, 4 - 1 indicators, 6 - 1 carousel boxes and 2
    // - 1 labels.
    EXPECT_EQ(slideshow->imageBoxes.size(), 1u);
    EXPECT_EQ(slideshow->indicatorBoxes.size(), 3u);
    EXPECT_EQ(carousel->imageBoxes.size(), 5u);
    ASSERT_EQ(text->labels.size(), 1u);
    EXPECT_FALSE(text->labels[0]->getText().empty());
    expectFinite(slideshow);
    expectFinite(carousel);
}

TEST_F(SlidersTest, TheStaticSliderRestsThenEasesToTheNextImage)
{
    UpsellImageSliderStatic* slider = makeStatic("pair/p", "1", "1", false);
    ASSERT_EQ(slider->imageBoxes.size(), 2u);
    for (const tarvoui::ImageBox* box : slider->imageBoxes) {
        EXPECT_TRUE(box->clip);
        EXPECT_EQ(box->getParent(), slider);
        EXPECT_EQ(dataset->tryGetObject(box->getName()), box);
    }
    // The slider's name is part of the box's name, so several sliders can share a dataset without
    // their parts clashing.
    EXPECT_EQ(slider->imageBoxes[0]->getName(), "KudrelUpsellImageBox_0_slideshow");
    EXPECT_EQ(slider->getSize(), Vector2(100, 60)) << "the first image's size";
    // With 1 s of rest and 1 s of movement, each image owns 2 s and the two images 4 s, so 4.5
    // equals 0.5 and -0.5 equals 3.5. At 1.75 the progress of 0.75 is eased by a half cosine to
    // 0.854; the places -85.4 and 14.6 lose their fractions and become -85 and 14.
    const struct {
        float position;
        Placement placed;
    } cases[] = {
        {0.5f, {{0, "pair/p0"}, {100, "pair/p1"}}},
        {1.5f, {{-50, "pair/p0"}, {50, "pair/p1"}}},  // eased progress 0.5
        {1.75f, {{-85, "pair/p0"}, {14, "pair/p1"}}},
        {2.0f, {{0, "pair/p1"}, {100, "pair/p0"}}},
        {4.5f, {{0, "pair/p0"}, {100, "pair/p1"}}},
        {-0.5f, {{-50, "pair/p1"}, {50, "pair/p0"}}},  // a clock before 0 runs on from the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // The clock is set by hand and the update adds nothing to it, so each case is independent
        // of the one before.
        slider->position = c.position;
        slider->update(0.0f);
        EXPECT_EQ(boxes(slider), c.placed);
    }
    slider->position = 0.0f;
    slider->update(0.25f);
    EXPECT_FLOAT_EQ(slider->position, 0.25f) << "the clock runs with the frames";
}

TEST_F(SlidersTest, SliderTimesThatWouldDivideByZeroKeepEveryValueFinite)
{
    // A progress is time divided by the move time, and a page is the clock divided by the whole
    // cycle, so 0 in either place would give infinity or NaN. With "1" and "-3" the two times add
    // up to -2, and the first image is still there at 7.0.
    const struct {
        const char* display;
        const char* move;
        std::vector<std::pair<float, Placement>> at;  // position, placement
    } cases[] = {
        // no transition time: the next image comes at once
        {"1", "0", {{0.5f, {{0, "pair/p0"}, {100, "pair/p1"}}}, {1.0f, {{0, "pair/p1"}, {100, "pair/p0"}}}}},
        {"1", "-3", {{0.5f, {{0, "pair/p0"}, {100, "pair/p1"}}}, {7.0f, {{0, "pair/p0"}, {100, "pair/p1"}}}}},
        // no cycle at all: the first image stays
        {"0", "0", {{0.5f, {{0, "pair/p0"}, {100, "pair/p1"}}}, {9.0f, {{0, "pair/p0"}, {100, "pair/p1"}}}}},
        {"nan", "nan", {{3.0f, {{0, "pair/p0"}, {100, "pair/p1"}}}}},
        {"abc", "-1", {{3.0f, {{0, "pair/p0"}, {100, "pair/p1"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.display) + " " + c.move);
        UpsellImageSliderStatic* slider = makeStatic("pair/p", c.display, c.move, true);
        UpsellImageSlider* carousel = makeCarousel("pair/p");
        UpsellTextSlider* text = makeTextSlider("tip_");
        // The helpers for these two leave the default times in place, so the times under test are
        // set here.
        for (auto* s : std::initializer_list<tarvoui::Object*>{carousel, text}) {
            s->setProperty("display_time", c.display);
            s->setProperty("move_time", c.move);
        }
        for (const auto& [position, placed] : c.at) {
            slider->position = position;
            slider->update(0.0f);
            EXPECT_EQ(boxes(slider), placed) << position;
        }
        // Steps of 0.37 s do not line up with a cycle of 1 s, so the 30 frames reach many
        // different points within it.
        for (int frame = 0; frame < 30; ++frame) {
            slider->update(0.37f);
            carousel->update(0.37f);
            text->update(0.37f);
            expectFinite(slider);
            expectFinite(carousel);
            for (const tarvoui::ImageBox* box : carousel->imageBoxes)
                EXPECT_LE(box->getColor().a, 255);
            for (const tarvoui::Label* label : text->labels)
                EXPECT_TRUE(std::isfinite(label->getX()));
        }
        // "nan" and "abc" read back as 0, so a value that is no number never gets into the clock's
        // arithmetic.
        EXPECT_EQ(text->getProperty("display_time"),
                  std::string(c.display) == "1" ? "1.000000" : "0.000000");
        // The names slideshow, carousel and tips are used again in the next case, so the old
        // sliders must leave the dataset first.
        dataset->destroyObjects(slider);
        dataset->destroyObjects(carousel);
        dataset->destroyObjects(text);
    }
}

TEST_F(SlidersTest, IndicatorsSitUnderTheSliderAndTheMarkMovesMidTransition)
{
    UpsellImageSliderStatic* slider = makeStatic("slides/slide", "1", "1", true);
    ASSERT_EQ(slider->indicatorBoxes.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const tarvoui::ImageBox* box = slider->indicatorBoxes[i];
        EXPECT_EQ(box->getName(), "KudrelUpsellIndicatorImageBox_" + std::to_string(i) + "_slideshow");
        // The row is centred under the slider: four marks of 8 take 32 of its 100, which leaves
        // (100 - 32) / 2 = 34 on the left. The y of 68 is the slider's height of 60 plus 8.
        EXPECT_EQ(box->getRect(), vtypes::Rectangle(34 + 8 * i, 68, 8, 8));
        EXPECT_EQ(box->getCenter(), Vector2(4, 4));
    }
    // The mark moves once a transition is more than half done: at 3.5 it is exactly half way and
    // still on 1, at 3.6 it is on 2. At 7.6 the last image is giving way to the first, so the mark
    // wraps to 0.
    const std::pair<float, int> cases[] = {{0.5f, 0}, {1.4f, 0}, {1.6f, 1}, {2.5f, 1}, {3.5f, 1}, {3.6f, 2}, {7.6f, 0}};
    for (const auto& [position, active] : cases) {
        SCOPED_TRACE(position);
        slider->position = position;
        slider->update(0.0f);
        EXPECT_EQ(activeIndicator(slider), active);
    }

    // A new prefix collects the images again and rebuilds the row.
    slider->setProperty("image_name_prefix", "pair/p");
    // The setter alone does not rebuild the row; the next update collects the new series and makes
    // the boxes.
    slider->update(0.0f);
    ASSERT_EQ(slider->indicatorBoxes.size(), 2u);
    // The surplus indicators must leave the dataset too, or their names would stay taken.
    EXPECT_EQ(dataset->tryGetObject("KudrelUpsellIndicatorImageBox_3_slideshow"), nullptr);
    // Two marks take 16, so the row starts at (100 - 16) / 2 = 42 and the second one stands at 50.
    EXPECT_EQ(slider->indicatorBoxes[1]->getX(), 50.0f);

    // Without both indicator names there is no row.
    UpsellImageSliderStatic* plain = new UpsellImageSliderStatic("plain", vtypes::Rectangle(0, 0, 1, 1));
    plain->setProperty("image_name_prefix", "slides/slide");
    plain->setProperty("image_indicator_active", "dots/on");
    dataset->registerObjects(plain);
    plain->update(0.5f);
    EXPECT_TRUE(plain->indicatorBoxes.empty());
    // The missing row does not affect the slides: the two image boxes are made as usual.
    EXPECT_EQ(boxes(plain).size(), 2u);
}

TEST_F(SlidersTest, ASwipeDragsTheSlidesSetsTheirDirectionAndFlings)
{
    UpsellImageSliderStatic* slider = makeStatic("pair/p", "1", "1", false);
    slider->position = 0.5f;
    // The slider is 100 wide, so x 150 misses it. A press that was not taken must also leave the
    // following movement alone.
    tarvoui::setCursorPosition(Vector2(150, 30));
    EXPECT_FALSE(slider->handleMouseDown(1)) << "outside";
    EXPECT_FALSE(slider->handleMouseMove());

    tarvoui::setCursorPosition(Vector2(50, 30));
    ASSERT_TRUE(slider->handleMouseDown(1));
    EXPECT_TRUE(slider->dragging);
    tarvoui::setCursorPosition(Vector2(25, 30));
    EXPECT_TRUE(slider->handleMouseMove());
    // The direction comes from the last movement and not from the whole drag, which is why it
    // flips below while the finger is still left of where it pressed.
    EXPECT_EQ(slider->direction, 1) << "moving left keeps the slides running forwards";
    slider->update(0.1f);
    EXPECT_EQ(boxes(slider), (Placement{{-25, "pair/p0"}, {75, "pair/p1"}})) << "the slides follow the finger";
    // A drag of 25 on a width of 100 is an eased progress of 0.25. The clock is set to the time
    // that gives it: a half cosine reaches a quarter after one third of the 1 s transition, so 1 +
    // 1/3. The frame's 0.1 s is not added while dragging.
    EXPECT_NEAR(slider->position, 1.0f + 1.0f / 3.0f, 1e-5f);

    tarvoui::setCursorPosition(Vector2(35, 30));
    slider->handleMouseMove();
    EXPECT_EQ(slider->direction, -1) << "the last movement went right";
    EXPECT_FALSE(slider->handleMouseUp(1)) << "the release is offered on";
    EXPECT_FALSE(slider->dragging);
    // The last movement of 10 to the right over a width of 100, times the move time of 1 s, gives
    // a step of 0.1; moving right makes it negative.
    EXPECT_FLOAT_EQ(slider->flingStep, -0.1f);

    // Far past the ends the eased progress leaves [0, 1]; the clock stays a number.
    slider->dragging = true;
    slider->dragStartPosition = 0.5f;
    for (float offset : {-350.0f, 350.0f, -1e9f}) {
        SCOPED_TRACE(offset);
        slider->dragOffset = Vector2(offset, 0);
        slider->update(0.0f);
        expectFinite(slider);
    }
    slider->handleMouseCancel(1);
    EXPECT_FALSE(slider->dragging);
    EXPECT_EQ(slider->flingStep, 0.0f);
}

// A swipe that is cancelled (a box came over the slides) leaves no trace: the slides are back on the
// picture the press found, resting, and run on in their old direction.
TEST_F(SlidersTest, ACancelledSwipeLeavesTheSlidesWhereThePressFoundThem)
{
    UpsellImageSliderStatic* slider = makeStatic("pair/p", "1", "1", false);
    slider->position = 0.5f;
    // Places the slides for the position set above, so the press starts from the resting picture.
    slider->update(0.0f);
    tarvoui::setCursorPosition(Vector2(50, 30));
    ASSERT_TRUE(slider->handleMouseDown(1));
    tarvoui::setCursorPosition(Vector2(75, 30));
    slider->handleMouseMove();
    slider->update(0.1f);
    // Dragging 25 to the right moves p0 to 25 and brings in the previous image on the left, at 25
    // - 100 = -75.
    ASSERT_EQ(boxes(slider), (Placement{{-75, "pair/p1"}, {25, "pair/p0"}})) << "mid-swipe";
    ASSERT_EQ(slider->direction, -1);

    slider->handleMouseCancel(1);
    EXPECT_FALSE(slider->dragging);
    EXPECT_EQ(slider->direction, 1);
    EXPECT_EQ(slider->flingStep, 0.0f);
    slider->update(0.25f);
    // The clock went back to the 0.5 it had at the press and then ran on by the frame's 0.25. Had
    // the dragged position been kept, the slides would have carried on in mid-transition.
    EXPECT_FLOAT_EQ(slider->position, 0.75f);
    EXPECT_EQ(boxes(slider), (Placement{{0, "pair/p0"}, {100, "pair/p1"}}));
}

TEST_F(SlidersTest, AFlingAdvancesByItsStepUntilTheNextRestingImage)
{
    UpsellImageSliderStatic* slider = makeStatic("pair/p", "5", "5", false);  // the default times
    // The width is set after the layout so that it differs from the image's 100. The step is then
    // 10 / 500 * 5 = 0.1, the same as in the swipe test, which shows that it depends on both width
    // and move time.
    slider->rect.w = 500;
    tarvoui::setCursorPosition(Vector2(100, 30));
    ASSERT_TRUE(slider->handleMouseDown(1));
    tarvoui::setCursorPosition(Vector2(110, 30));
    slider->handleMouseMove();
    slider->handleMouseUp(1);
    EXPECT_FLOAT_EQ(slider->flingStep, -0.1f);

    slider->position = 12.0f;  // in the transition to the next image
    slider->update(1.0f);
    // 12.0 - 0.1 gives 11.9, although the frame lasted a whole second.
    EXPECT_FLOAT_EQ(slider->position, 11.9f) << "the step replaces the frame time";
    slider->position = 3.0f;  // resting
    slider->update(1.0f);
    EXPECT_EQ(slider->flingStep, 0.0f) << "the momentum ends at a resting image";

    // A slider of width 0 neither drags nor flings.
    slider->rect.w = 0;
    slider->dragging = true;
    slider->dragStartPosition = 0.5f;
    slider->dragOffset = Vector2(-25, 0);
    slider->lastDelta = Vector2(-10, 0);
    slider->update(0.0f);
    EXPECT_EQ(slider->position, 0.5f);
    slider->handleMouseUp(1);
    EXPECT_EQ(slider->flingStep, 0.0f);
    expectFinite(slider);
}

TEST_F(SlidersTest, TheCarouselStandsItsBoxesOnAnArc)
{
    UpsellImageSlider* carousel = makeCarousel("slides/slide");
    // The carousel always has six boxes, whatever the number of images, so with four images some
    // of them show the same one.
    ASSERT_EQ(carousel->imageBoxes.size(), 6u);
    ASSERT_EQ(carousel->images.size(), 4u) << "collected while registering";
    // The arc's radius is 0.27 of the image's width plus half of the slider's 800, which is 427
    // here.
    const float radius = 100 * 0.27f + 400;
    // Works out the expected layout on its own from e, the eased progress towards the next page,
    // and from the number of pages already passed. The place i runs from 0 to 5, with place 2 at
    // the front.
    auto expectArc = [&](float e, int page) {
        const int A = page % 6;
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // Boxes are reused in a ring: after a page has passed, the box that stood at place 1
            // stands at place 0, and the one that left at the front end returns at place 5.
            const tarvoui::ImageBox* box = carousel->imageBoxes[(i + A) % 6];
            // Neighbouring places are 41 degrees apart, so at rest place 3 stands at 41 and place
            // 5 at 123.
            const float angle = (i - 2 - e) * 41.0f;
            const double s = std::sin(angle * M_PI / 180.0);
            // Positions are cut to whole numbers: at 41 degrees, 0.656 * 427 + 400 - 50 is 630.1
            // and becomes 630. The scale there is 1 - 0.328 = 0.672.
            EXPECT_EQ(box->getX(), static_cast<float>(static_cast<int>(s * radius + 400 - 50)));
            EXPECT_EQ(box->getZOrder(), 1000 - static_cast<int>(std::fabs(angle)));
            EXPECT_FLOAT_EQ(box->getScale().x, static_cast<float>(1 - std::fabs(s * 0.5)));
            EXPECT_EQ(box->getScale().x, box->getScale().y);
            // The angle is held between 55 and 90 for the fade: up to 55 a box is opaque, at 82
            // degrees its alpha is 8 / 35 * 255 = 58, and from 90 on it is invisible.
            const float a = std::min(std::max(std::fabs(angle), 55.0f), 90.0f);
            EXPECT_EQ(box->getColor().a, static_cast<int>((90 - a) / 35 * 255));
            EXPECT_EQ(box->getImage(), carousel->images[(i + page) % 4]);
        }
    };
    {
        SCOPED_TRACE("resting");
        // The layout made while registering placed the boxes before they had their images' sizes.
        carousel->update(0.0f);
        expectArc(0.0f, 0);
        const tarvoui::ImageBox* front = carousel->imageBoxes[2];
        EXPECT_EQ(front->getZOrder(), 1000);
        EXPECT_EQ(front->getScale(), Vector2(1, 1));
        EXPECT_EQ(front->getColor().a, 255);
        EXPECT_EQ(carousel->imageBoxes[5]->getColor().a, 0) << "at 123 degrees";
        // The z-order has to reach the list of children as well, since that list decides what is
        // drawn on top.
        EXPECT_EQ(carousel->childObjects.back(), front) << "the front box is drawn last";
    }
    {
        SCOPED_TRACE("half way");
        // The default rest of 3 s is over and 0.25 of the 0.5 s transition has passed, so the
        // progress is one half.
        carousel->update(3.25f);
        expectArc(0.5f, 0);
    }
    {
        SCOPED_TRACE("next page");
        // The clock is now at 3.75, past the 3.5 s cycle and resting again, so one page has been
        // turned.
        carousel->update(0.5f);
        expectArc(0.0f, 1);
        // Page 1 puts box 2 + 1 = 3 at the front, with the image of the same number.
        EXPECT_EQ(carousel->imageBoxes[3]->getImage(), image("slides/slide3"));
    }
}

TEST_F(SlidersTest, EveryCarouselBoxRocksThroughItsOwnRotator)
{
    UpsellImageSlider* carousel = makeCarousel("slides/slide");
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const tarvoui::ImageBox* box = carousel->imageBoxes[i];
        ASSERT_EQ(box->childAnimators.size(), 1u);
        const tarvoui::Animator* rotator = box->childAnimators[0];
        EXPECT_EQ(rotator->getClassName(), "Rotator");
        // The rotator is named after its box, which keeps it unique in the dataset and lets it be
        // found there.
        EXPECT_EQ(rotator->getName(), box->getName() + "_rotator");
        EXPECT_EQ(dataset->tryGetAnimator(rotator->getName()), rotator);
        EXPECT_EQ(rotator->function, tarvoui::Animator::Sine);
        EXPECT_EQ(rotator->periods, -1.0f);
        EXPECT_EQ(rotator->amplitude, 3.0f);
        // Row i of the table belongs to box i and gives both its speed and the point in the swing
        // where it starts.
        EXPECT_FLOAT_EQ(rotator->speed, UpsellImageSlider::rockingTable[i].speed);
        EXPECT_FLOAT_EQ(rotator->timer, UpsellImageSlider::rockingTable[i].timer);
    }
    // The expected speed is the table's value times the factor, never the current speed times the
    // factor.
    auto speeds = [&](float factor) {
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(carousel->imageBoxes[i]->childAnimators[0]->speed,
                            UpsellImageSlider::rockingTable[i].speed * factor)
                << i;
    };
    carousel->setProperty("image_animation_speed", "2");
    speeds(2.0f);
    // Setting 0 stops the rocking but must not lose the table's speeds: the 3 that follows gives
    // three times the original values, not three times 0.
    carousel->setProperty("image_animation_speed", "0");
    speeds(0.0f);
    carousel->setProperty("image_animation_speed", "3");
    speeds(3.0f);
    EXPECT_EQ(carousel->getProperty("image_animation_speed"), "3.000000");
    carousel->setProperty("image_animation_amplitude", "5");
    for (const tarvoui::ImageBox* box : carousel->imageBoxes)
        EXPECT_EQ(box->childAnimators[0]->amplitude, 5.0f);

    carousel->update(0.5f);
    for (const tarvoui::ImageBox* box : carousel->imageBoxes) {
        EXPECT_NE(box->getAngle(), 0.0f);
        // A sine swings between plus and minus its amplitude, so no box may lean further than the
        // 5 set above.
        EXPECT_LE(std::fabs(box->getAngle()), 5.0f);
    }
}

TEST_F(SlidersTest, ASingleImageFillsEveryBoxAndAMissingSeriesShowsEmptyBoxes)
{
    UpsellImageSlider* carousel = makeCarousel("slides/only");
    UpsellImageSliderStatic* slider = makeStatic("slides/only", "1", "1", false);
    carousel->update(2.0f);
    slider->update(1.5f);
    // The two sliders have different types, so the list needs both cast to their common base.
    for (const kudrel::UpsellImageSliderBase* s : {static_cast<kudrel::UpsellImageSliderBase*>(carousel),
                                                   static_cast<kudrel::UpsellImageSliderBase*>(slider)}) {
        // The series ends at the first missing number, so only2 is not picked up after only0.
        ASSERT_EQ(s->images.size(), 1u);
        for (const tarvoui::ImageBox* box : s->imageBoxes)
            EXPECT_EQ(box->getImage(), image("slides/only0"));
    }

    // With no images there is no count by which to wrap an index, so the boxes have to be left
    // empty instead of looking one up.
    UpsellImageSlider* empty = makeCarousel("slides/none", "empty");
    empty->update(1.0f);
    EXPECT_TRUE(empty->images.empty());
    for (const tarvoui::ImageBox* box : empty->imageBoxes)
        EXPECT_EQ(box->getImage(), nullptr);
}

TEST_F(SlidersTest, SlidersShareADatasetAndLeaveNothingWhenTakenOut)
{
    UpsellImageSlider* carousel = makeCarousel("slides/slide");
    UpsellImageSliderStatic* slider = makeStatic("slides/slide", "1", "1", true);
    UpsellTextSlider* text = makeTextSlider("tip_");
    const std::size_t withSliders = dataset->getObjects().size();
    // The count is three sliders, six carousel boxes, two slideshow boxes, four indicators and two
    // labels, 17 in all.
    EXPECT_EQ(withSliders, 3u + 6u + 2u + 4u + 2u);
    for (tarvoui::Object* s : std::initializer_list<tarvoui::Object*>{carousel, slider, text}) {
        // Taking a slider out of the dataset must take its parts along; the slider is then deleted
        // by hand because the dataset no longer holds it.
        dataset->unregisterObjects(s);
        delete s;
    }
    EXPECT_TRUE(dataset->getObjects().empty());
    // The carousel's six rotators are registered as well and have to leave together with their
    // boxes.
    EXPECT_TRUE(dataset->getAnimators().empty());
}

TEST_F(SlidersTest, TheTextSliderDriftsItsTextThenSlidesTheNextIn)
{
    UpsellTextSlider* slider = makeTextSlider("tip_");
    ASSERT_EQ(slider->labels.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const tarvoui::Label* label = slider->labels[i];
        EXPECT_EQ(label->getName(), "KudrelUpsellLabel_" + std::to_string(i) + "_tips");
        EXPECT_EQ(label->getSize(), Vector2(400, 60));
        EXPECT_EQ(label->effect, tarvoui::LabelBase::Border);
        EXPECT_TRUE(label->anchorLeft && label->anchorRight && label->anchorTop && label->anchorBottom);
        EXPECT_EQ(dataset->tryGetObject(label->getName()), label);
    }
    const std::string first = "Hundreds of scenes", second = "Play offline", third = "Free updates";
    auto xOf = [&](const std::string& text) {
        for (const tarvoui::Label* label : slider->labels)
            if (std::string(label->getText()) == text)
                return label->getX();
        // NaN equals nothing, so a text that no label shows fails the comparison below instead of
        // passing for some position.
        return std::nanf("");
    };
    // During the 3 s rest the text drifts from -50 to 50, and in the 0.5 s transition it goes on
    // to 350. At 3.25 it is half way, at 200. The next text stays one width of 400 to its left, so
    // at 3.5 it arrives at -50, where its own drift begins.
    const struct {
        float time;
        std::vector<std::pair<std::string, float>> placed;
    } cases[] = {
        {0.0f, {{first, -50}, {second, -450}}},
        {1.5f, {{first, 0}, {second, -400}}},
        {3.25f, {{first, 200}, {second, -200}}},
        {3.5f, {{second, -50}, {third, -450}}},
        {8.5f, {{third, 0}, {first, -400}}},
        {-0.5f, {{first, 50}, {second, -350}}},  // the turn counts toward zero, the clock from the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        slider->totalTime = c.time;
        slider->update(0.0f);
        for (const auto& [text, x] : c.placed)
            EXPECT_FLOAT_EQ(xOf(text), x) << text;
    }

    slider->setProperty("font", "kudrel");
    EXPECT_EQ(slider->getFont(), "kudrel");
    for (const tarvoui::Label* label : slider->labels)
        EXPECT_EQ(label->getFont(), "kudrel");

    slider->setProperty("text_key_prefix", "alt_");
    // Changing the prefix empties the list at once, and the texts of the new series are collected
    // by the next update.
    EXPECT_TRUE(slider->texts.empty());
    slider->update(0.0f);
    EXPECT_EQ(slider->texts, (yarray<ystr>{"First", "Second"}));

    slider->setProperty("text_key_prefix", "one_");
    slider->update(0.0f);
    // With a single text the next one is the same again, so both labels show it.
    for (const tarvoui::Label* label : slider->labels)
        EXPECT_EQ(label->getText(), "Alone");
}

TEST_F(SlidersTest, TheTextSliderPropertiesReadBackAsText)
{
    UpsellTextSlider* slider = makeTextSlider("tip_");
    // These are the defaults, apart from the prefix that the helper sets; numbers read back with
    // six decimals.
    const std::pair<const char*, const char*> cases[] = {
        {"display_time", "3.000000"}, {"move_time", "0.500000"}, {"move_range", "50.000000"},
        {"text_key_prefix", "tip_"}, {"font", ""},
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(slider->getProperty(name), value) << name;
    // The setter reports that it knows the property, not that the text was a number, so "abc" is
    // accepted and stored as 0.
    EXPECT_TRUE(slider->setProperty("display_time", "abc"));
    EXPECT_EQ(slider->getProperty("display_time"), "0.000000");
    EXPECT_FALSE(slider->setProperty("no_such_property", "1"));

    UpsellTextSlider* lonely = makeTextSlider("missing_", "lonely");
    lonely->update(1.0f);
    EXPECT_TRUE(lonely->texts.empty());
    // The labels do not depend on the texts, so a prefix without any texts still leaves both in
    // place.
    EXPECT_EQ(lonely->labels.size(), 2u);
}

TEST_F(SlidersTest, TheLibraryFactoriesMakeTheThreeTypes)
{
    start();
    const struct {
        const char* type;
        // The order matters here as well as the names, since the lists are compared as vectors.
        std::vector<std::string> own;  // the entries after the object's, in order
    } types[] = {
        {"UpsellImageSlider", {"image_name_prefix", "display_time", "move_time", "image_animation_amplitude",
                               "image_animation_speed"}},
        {"UpsellImageSliderStatic", {"image_name_prefix", "display_time", "move_time", "image_indicator_active",
                                     "image_indicator_inactive", "image_indicator_offset"}},
        {"UpsellTextSlider", {"text_key_prefix", "font", "display_time", "move_time", "move_range"}},
    };
    // A type's descriptions begin with those of Object, so skipping that many leaves the slider's
    // own entries.
    const std::size_t objectEntries = tarvoui::Object::propertyDescriptions().size();
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        tarvoui::Object* made = tarvoui::createObject(t.type, "made", vtypes::Rectangle(1, 2, 3, 4));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getClassName(), t.type);
        EXPECT_EQ(made->getRect(), vtypes::Rectangle(1, 2, 3, 4));
        std::vector<std::string> own;
        const auto descriptions = made->getPropertyDescriptions();
        for (std::size_t i = objectEntries; i < descriptions.size(); ++i)
            own.push_back(descriptions[static_cast<int>(i)].name);
        EXPECT_EQ(own, t.own);
        // The object was never registered in a dataset, so the test owns it and has to delete it.
        delete made;
    }
}

} // namespace
