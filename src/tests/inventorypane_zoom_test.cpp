// The scene zoom's limit and the clamped position of a zoomed scene's root.

#include <vorn/SceneZoomControl.h>
#include <vorn/ViewportObject.h>
#include <vorn/testing/scenetesting.h>

using namespace vorn::testing;

namespace {

class ZoomHelpersTest : public SceneTest {};

TEST_F(ZoomHelpersTest, TheLimitIsTheScenesValueReadAgainOnEveryCall)
{
    EXPECT_EQ(getMaxZoomScale(), 1.0f);
    switchTo("ch1.room1");
    EXPECT_EQ(getMaxZoomScale(), 1.0f);
    LuaInterface::execute(luaState, "chapter.scene.__maxZoomScale = 2.5", "", "");
    EXPECT_EQ(getMaxZoomScale(), 2.5f);
    // A value that does not read as a number, or lies below 1, allows no zoom.
    LuaInterface::execute(luaState, "chapter.scene.__maxZoomScale = 'lots'", "", "");
    EXPECT_EQ(getMaxZoomScale(), 1.0f);
    LuaInterface::execute(luaState, "chapter.scene.__maxZoomScale = 0.5", "", "");
    EXPECT_EQ(getMaxZoomScale(), 1.0f);
}

TEST_F(ZoomHelpersTest, TheRootIsClampedSoTheZoomedSceneCoversTheViewport)
{
    switchTo("ch1.room1");
    tarvoui::Object* root = activeScene->getRootObject();
    ASSERT_NE(root, nullptr);
    const float W = engineViewport->getWidth();
    const float H = engineViewport->getHeight();
    root->setWidth(W);
    root->setHeight(H);
    struct Case {
        float x, y, wantX, wantY;
    };
    // Scale 2 on the full viewport keeps x in [-W, 0] and y in [-H, 0].
    for (const Case& c : {Case{10, 10, 0, 0}, Case{-5, -6, -5, -6}, Case{-5 * W, -5 * H, -W, -H}}) {
        setZoomedSceneRootPosition(2.0f, c.x, c.y);
        EXPECT_FLOAT_EQ(root->getX(), c.wantX) << c.x;
        EXPECT_FLOAT_EQ(root->getY(), c.wantY) << c.y;
    }
    // A viewport in the right half: the left edge may not show past its start.
    engineViewport->setViewport(0.5f, 0.0f, 0.5f, 1.0f);
    setZoomedSceneRootPosition(2.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(root->getX(), -0.5f * W);
    // A running move is stopped so it does not undo the position.
    engineViewport->setViewport(0.0f, 0.0f, 1.0f, 1.0f);
    root->move(-W, 0.0f, 1.0f);
    setZoomedSceneRootPosition(2.0f, -3.0f, 0.0f);
    frames(2);
    EXPECT_FLOAT_EQ(root->getX(), -3.0f);
}

} // namespace
