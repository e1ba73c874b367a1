// The video tab: its button, with nothing below it.

#include <tarvoui/imagebox.h>
#include <vorn/debug/DebugTabVideo.h>
#include <vorn/testing/debugtesting.h>

using namespace vorn;

namespace {

using vorn::testing::DebugPanelTest;
using vorn::testing::KeyF1;
using vorn::testing::overlay;
using vorn::testing::tap;

// Shows that activating the tab at index 4 marks it active but builds no content. SetUp opens the
// panel and closes the scene tab it opens on, so the children counted in the test do not include
// that tab's content.
class VideoTabTest : public DebugPanelTest {
protected:
    void SetUp() override
    {
        DebugPanelTest::SetUp();
        tap(KeyF1);
        overlay().tabs[1]->deactivate();
    }
    DebugTab* video() { return overlay().tabs[4]; }
};

TEST_F(VideoTabTest, TheVideoTabHighlightsItsButtonAndShowsNothing)
{
    const std::size_t children = overlay().panelRoot->getChildren().size();
    video()->activate();
    EXPECT_TRUE(video()->isActive());
    EXPECT_EQ(video()->contentRoot, nullptr);
    EXPECT_EQ(overlay().panelRoot->getChildren().size(), children);
    // The active tab must get through frames with a null contentRoot.
    frames(2);
    video()->deactivate();
    EXPECT_FALSE(video()->isActive());
}

}  // namespace
