// The engine's video object without a clip: its "speed" property and the pausable ancestor decided at
// the first pause query.

#include <vorn/DebugUI.h>
#include <vorn/UI.h>
#include <vorn/testing/mediatesting.h>

namespace {

using vorn::testing::MediaTest;

class VideoObjectTest : public MediaTest {
protected:
    VornVideoObject* video(tarvoui::Object* parent)
    {
        auto* object = new VornVideoObject(ystr::format("video%d", ++count), vtypes::Rectangle(0, 0, 10, 10));
        parent->attachAndRegisterChild(object);
        return object;
    }
    int count = 0;
};

TEST_F(VideoObjectTest, SpeedIsReadAsANumberAndScaledOnlyForAVideoWithSound)
{
    VornVideoObject* object = video(scene);
    EXPECT_EQ(object->getClassName(), "VideoObject");
    EXPECT_EQ(object->getProperty("speed"), "1.000000");
    // The overlay's time warp, slow.
    ui->getDebugUI()->timeWarp = true;
    ui->getDebugUI()->ctrlDown = true;

    ASSERT_TRUE(object->setProperty("speed", "2.5"));
    EXPECT_EQ(object->getProperty("speed"), "2.500000");
    // No sound track: the time scale reaches the video through dt, not through its speed.
    EXPECT_FLOAT_EQ(object->getSpeed(), 2.5f);
    object->update(0.1f);
    EXPECT_FLOAT_EQ(object->getSpeed(), 2.5f);

    ASSERT_TRUE(object->setProperty("speed", "fast"));
    EXPECT_EQ(object->getProperty("speed"), "0.000000");
    EXPECT_FLOAT_EQ(object->getSpeed(), 0.0f);
}

TEST_F(VideoObjectTest, ThePausableAncestorIsDecidedAtTheFirstQueryForGood)
{
    auto* pausable = new PausableObject("pausable", vtypes::Rectangle(0, 0, 50, 50));
    scene->attachAndRegisterChild(pausable);
    auto* holder = new tarvoui::Object("holder", vtypes::Rectangle(0, 0, 50, 50));
    pausable->attachAndRegisterChild(holder);

    VornVideoObject* inside = video(holder);
    VornVideoObject* outside = video(scene);
    EXPECT_EQ(inside->pausableAncestor, -1);
    session.paused = true;
    // Without a clip a video counts as paused either way.
    EXPECT_TRUE(inside->isPaused());
    EXPECT_TRUE(outside->isPaused());
    EXPECT_EQ(inside->pausableAncestor, 1);
    EXPECT_EQ(outside->pausableAncestor, 0);

    holder->detachChild(inside);
    scene->attachChild(inside);
    scene->detachChild(outside);
    pausable->attachChild(outside);
    inside->isPaused();
    outside->isPaused();
    EXPECT_EQ(inside->pausableAncestor, 1);
    EXPECT_EQ(outside->pausableAncestor, 0);
    session.paused = false;
}

} // namespace
