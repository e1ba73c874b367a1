/*
 * Samples memory use at a fixed interval and shows it as a graph and a caption in one of four
 * panes. update() and updateInBackground() share one path, so the history keeps growing while
 * another tab is shown. Each sample goes into history and raises sampleCount; redrawMemoryGraph()
 * then rebuilds the caption and lines from both.
 */
#include <vorn/debug/DebugTabDashboard.h>

#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <vorn/objects/LineObject.h>
#include <vorn/ui/UI.h>

#include "DebugTabLayout.h"

namespace vorn {

namespace {

tarvoui::ImageBox* background(tarvoui::Object* parent, const ystr& name, const vtypes::Rectangle& rect)
{
    auto* box = debuglayout::add(parent, new tarvoui::ImageBox(name, rect));
    box->setImageByName("0x0000007F");
    return box;
}

}  // namespace

DebugTab_Dashboard::DebugTab_Dashboard() : DebugTab("Dashboard") {}

DebugTab_Dashboard::~DebugTab_Dashboard() = default;

tarvoui::Object* DebugTab_Dashboard::createContent(tarvoui::Object* parent)
{
    using debuglayout::title;
    const float W = parent->getWidth();
    const float H = parent->getHeight();
    // For W = 800 a pane is 393 wide: the left one spans 5 to 398, the right one 402 to 795, which
    // leaves 4 between them and 5 at the edges.
    const float pw = W / 2.0f - 7.0f;
    const float ph = (H - 50.0f) / 2.0f - 7.0f;
    tarvoui::Container* root = debuglayout::root(parent, "debugui_dashboard_root");

    tarvoui::ImageBox* state = background(root, "debugui_dashboard_bg1", vtypes::Rectangle(5.0f, 5.0f, pw, ph));
    title(state, "debugui_dashboard_state_label", vtypes::Rectangle(0.0f, 0.0f, pw, 30.0f), "State:");

    tarvoui::ImageBox* memory =
        background(root, "debugui_dashboard_bg2", vtypes::Rectangle(W / 2.0f + 2.0f, 5.0f, pw, ph));
    title(memory, "debugui_dashboard_memory_title_label", vtypes::Rectangle(0.0f, 0.0f, pw, 30.0f), "Memory usage:");
    memoryLabel = title(memory, "debugui_dashboard_memory_label", vtypes::Rectangle(0.0f, ph - 60.0f, pw, 60.0f), "");
    memoryLabel->setHorzFormatting(7);
    // The graph takes what the 30 of the title and the 60 of the caption leave: a pane height of
    // 293 gives 203, from y = 30 to 233.
    graph = debuglayout::add(memory, new LineObject("debugui_dashboard_graph",
                                                    vtypes::Rectangle(0.0f, 30.0f, pw, ph - 90.0f)));

    tarvoui::ImageBox* stats =
        background(root, "debugui_dashboard_bg3", vtypes::Rectangle(5.0f, (H - 50.0f) / 2.0f + 2.0f, pw, ph));
    title(stats, "debugui_dashboard_stats_label", vtypes::Rectangle(0.0f, 0.0f, pw, 30.0f), "Stats:");

    tarvoui::ImageBox* todo = background(root, "debugui_dashboard_bg4",
                                         vtypes::Rectangle(W / 2.0f + 2.0f, (H - 50.0f) / 2.0f + 2.0f, pw, ph));
    title(todo, "debugui_dashboard_todo_label", vtypes::Rectangle(0.0f, 0.0f, pw, 30.0f), "TODO:");

    // Sampling comes first so that a newly opened tab has at least one value to show.
    collectMemoryUsage();
    redrawMemoryGraph();
    return root;
}

void DebugTab_Dashboard::update(float dt)
{
    updateInBackground(dt);
}

void DebugTab_Dashboard::updateInBackground(float dt)
{
    sampleTimer += dt;
    if (sampleTimer <= sampleInterval)
        return;
    // The remainder is carried over instead of being cleared, so late frames do not stretch the
    // average interval.
    sampleTimer -= sampleInterval;
    collectMemoryUsage();
    // The graph and label live only as long as the content.
    if (isActive() && contentRoot)
        redrawMemoryGraph();
}

void DebugTab_Dashboard::collectMemoryUsage()
{
    history.add(debugmemory::measure(ui() ? ui()->getRootObject() : nullptr));
    // This goes on counting after the history is full; the grid phase in debugmemory::graph()
    // depends on that.
    ++sampleCount;
}

void DebugTab_Dashboard::redrawMemoryGraph()
{
    if (!graph || !memoryLabel)
        return;
    memoryLabel->setText(debugmemory::label(history));
    graph->points.clear();
    // The vertices come in pairs, and a line list draws each pair as a separate segment.
    graph->renderOp = tarvo::RenderOperation::LineList;
    for (const debugmemory::Vertex& point :
         debugmemory::graph(graph->getWidth(), graph->getHeight(), sampleCount, history))
        graph->addPoint(point.x, point.y, point.color);
}

} // namespace vorn
