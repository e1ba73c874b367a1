#pragma once
// The debug panel's dashboard: the memory held by textures, sound and video, sampled four times a
// second whether the tab shows or not, drawn as a graph of the last 256 samples with the current figures.

#include <vorn/debug/DebugMemoryGraph.h>
#include <vorn/debug/DebugTab.h>

namespace tarvoui {
class Label;
}

namespace vorn {

class LineObject;

class DebugTab_Dashboard : public DebugTab {
public:
    DebugTab_Dashboard();
    ~DebugTab_Dashboard() override;

    // The four panes (memory graph and figures in the second); takes a sample and draws it.
    tarvoui::Object* createContent(tarvoui::Object* parent) override;
    void update(float dt) override;
    // At most one sample per call once sampleInterval has passed; the graph is redrawn while the tab shows.
    void updateInBackground(float dt) override;

    void collectMemoryUsage();
    void redrawMemoryGraph();

    float sampleTimer = 0.0f;
    float sampleInterval = 0.25f;
    int sampleCount = 0;
    // The four series of at most history.historyLength (256) samples: total, textures, video and audio.
    debugmemory::History history;
    // Kept while the content exists.
    tarvoui::Kept<LineObject> graph{keeperWords()};
    tarvoui::Kept<tarvoui::Label> memoryLabel{keeperWords()};
};

} // namespace vorn
