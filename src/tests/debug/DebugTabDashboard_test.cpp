// The dashboard tab in the panel: sampling four times a second whether it shows or not, at most one
// sample per frame, and the graph and figures it draws while it shows.

#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <vorn/debug/DebugTabDashboard.h>
#include <vorn/objects/LineObject.h>
#include <vorn/testing/debugtesting.h>

using namespace vorn;

namespace {

using vorn::testing::DebugPanelTest;
using vorn::testing::KeyF1;
using vorn::testing::overlay;
using vorn::testing::tap;
using vorn::testing::uiObject;

class DashboardTabTest : public DebugPanelTest {
protected:
    DebugTab_Dashboard& dashboard() { return *static_cast<DebugTab_Dashboard*>(overlay().tabs[0]); }
    void show()
    {
        tap(KeyF1);
        overlay().tabs[1]->deactivate();
        dashboard().activate();
    }
};

TEST_F(DashboardTabTest, SamplesEveryQuarterSecondWhileThePanelIsClosed)
{
    ASSERT_FALSE(overlay().isPanelVisible());
    dashboard().sampleTimer = 0.0f;
    const int start = dashboard().sampleCount;
    frames(2, 0.1f);
    EXPECT_EQ(dashboard().sampleCount, start);
    frames(1, 0.1f);
    EXPECT_EQ(dashboard().sampleCount, start + 1);
    EXPECT_NEAR(dashboard().sampleTimer, 0.05f, 1e-5f);
    EXPECT_EQ(dashboard().history.totalHistory.size(), std::size_t(dashboard().sampleCount));
}

TEST_F(DashboardTabTest, ALongFrameTakesOneSampleAndTheRestWaits)
{
    DebugTab_Dashboard& tab = dashboard();
    tab.sampleTimer = 0.0f;
    const int start = tab.sampleCount;
    tab.updateInBackground(1.0f);
    EXPECT_EQ(tab.sampleCount, start + 1);
    EXPECT_FLOAT_EQ(tab.sampleTimer, 0.75f);
    // The excess takes one sample per frame until it is spent.
    tab.updateInBackground(0.0f);
    tab.updateInBackground(0.0f);
    EXPECT_EQ(tab.sampleCount, start + 3);
    tab.updateInBackground(0.0f);
    EXPECT_EQ(tab.sampleCount, start + 3);
    EXPECT_FLOAT_EQ(tab.sampleTimer, 0.25f);
}

TEST_F(DashboardTabTest, TheShownTabDrawsTheGraphAndTheFigures)
{
    show();
    ASSERT_TRUE(dashboard().isActive());
    auto* graph = dynamic_cast<LineObject*>(uiObject("debugui_dashboard_graph"));
    auto* label = dynamic_cast<tarvoui::Label*>(uiObject("debugui_dashboard_memory_label"));
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(dashboard().graph, graph);
    EXPECT_EQ(graph->renderOp, tarvo::RenderOperation::LineList);
    EXPECT_EQ(graph->points.size() % 2, 0u);
    EXPECT_FALSE(graph->points.empty());
    EXPECT_EQ(label->getText().compare(0, 21, "[c:00FF00]Textures:\u00A0"), 0) << label->getText();

    // The panes split the panel below the buttons into quarters.
    const float W = overlay().panelRoot->getWidth();
    const float H = overlay().panelRoot->getHeight();
    const float pw = W / 2.0f - 7.0f;
    const float ph = (H - 50.0f) / 2.0f - 7.0f;
    EXPECT_EQ(uiObject("debugui_dashboard_bg4")->getRect(),
              vtypes::Rectangle(W / 2.0f + 2.0f, (H - 50.0f) / 2.0f + 2.0f, pw, ph));
    EXPECT_EQ(graph->getRect(), vtypes::Rectangle(0.0f, 30.0f, pw, ph - 90.0f));
    EXPECT_EQ(dynamic_cast<tarvoui::Label*>(uiObject("debugui_dashboard_todo_label"))->getText(), "TODO:");

    // A sample while the tab shows redraws: the series appear from the second sample on.
    const std::size_t drawn = graph->points.size();
    frames(3, 0.1f);
    EXPECT_GT(graph->points.size(), drawn);

    // Closed, the tab keeps sampling without its graph.
    tap(KeyF1);
    EXPECT_EQ(uiObject("debugui_dashboard_graph"), nullptr);
    const int samples = dashboard().sampleCount;
    dashboard().sampleTimer = 0.0f;
    frames(3, 0.1f);
    EXPECT_EQ(dashboard().sampleCount, samples + 1);
}

}  // namespace
