/*
 * Shows loaded textures, the load queue and memory totals in three columns, refreshed from a
 * texture scan. createContent lays out the panes, keeps pointers to the two lists and the stats
 * label that change, and calls update once so that the panel opens already filled. Later updates
 * scan again and rewrite whichever of those widgets still exist.
 */
#include <vorn/debug/DebugTabTexture.h>

#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollbar.h>
#include <uiplugins/listbox.h>
#include <vorn/core/Chapter.h>
#include <vorn/debug/DebugTextureList.h>
#include <vorn/ui/UI.h>

#include "DebugTabLayout.h"

namespace vorn {

namespace {

// Below this panel width the panes keep this width and scroll sideways.
constexpr float kMinimumWidth = 800.0f;

}  // namespace

DebugTab_Texture::DebugTab_Texture() : DebugTab("Texture") {}

tarvoui::Object* DebugTab_Texture::createContent(tarvoui::Object* parent)
{
    using namespace debuglayout;
    const float W = parent->getWidth();
    const float H = parent->getHeight();
    tarvoui::Container* root = debuglayout::root(parent, "debugui_texture_root");
    tarvoui::Object* G = root;
    if (W < kMinimumWidth) {
        // From here on G is the scroll area instead of the root, so the panes are measured against
        // it and not against the narrow panel. The 57 units left free below it hold the scroll
        // bar.
        G = scrollArea(root, "debugui_texture_scrollarea", vtypes::Rectangle(0.0f, 0.0f, kMinimumWidth, H - 57.0f));
        auto* bar = add(root, new tarvoui::ScrollBarH("debugui_texture_scrollbar",
                                                      vtypes::Rectangle(2.0f, H - 57.0f, W - 4.0f, 5.0f)));
        bar->setProperty("use_fading", "0");
    }
    const float Gw = G->getWidth();
    const float Gh = G->getHeight();
    // Height of the two stacked middle panes, chosen so that they end level with the side columns.
    // With Gh = 645, q is 280: the queue spans 40 to 320, the next title starts at 325 and its
    // pane spans 360 to 640.
    const float q = (Gh - 45.0f) / 2.0f - 20.0f;

    title(G, "debugui_textures_label", vtypes::Rectangle(5.0f, 5.0f, Gw / 3.0f - 5.0f, 30.0f), "Textures:");
    texturesList = list(pane(G, "debugui_textures_bg", vtypes::Rectangle(5.0f, 40.0f, Gw / 3.0f - 5.0f, Gh - 45.0f)),
         "debugui_textures_listbox", "debug:0.8");

    const float middle = Gw / 3.0f + 5.0f;
    const float middleWidth = Gw / 3.0f - 10.0f;
    title(G, "debugui_pending_textures_label", vtypes::Rectangle(middle, 5.0f, middleWidth, 30.0f), "Load queue:");
    queueList = list(pane(G, "debugui_textures_queue_bg", vtypes::Rectangle(middle, 40.0f, middleWidth, q)),
         "debugui_textures_queue_listbox", "debug:0.8");
    title(G, "debugui_textures_neighbours_label", vtypes::Rectangle(middle, q + 45.0f, middleWidth, 30.0f),
          "Neighbouring scenes:");
    list(pane(G, "debugui_textures_neighbours_bg", vtypes::Rectangle(middle, q + 80.0f, middleWidth, q)),
         "debugui_textures_neighbours_listbox", "debug");

    title(G, "debugui_textures_stats_label", vtypes::Rectangle(2.0f * Gw / 3.0f, 5.0f, Gw / 3.0f - 5.0f, 30.0f),
          "Stats:");
    statsLabel = stats(G, "debugui_textures_stats", vtypes::Rectangle(2.0f * Gw / 3.0f, 40.0f, Gw / 3.0f - 5.0f, Gh - 45.0f));

    update(0.0f);
    return root;
}

void DebugTab_Texture::update(float)
{
    // Nothing fills the neighbouring scenes yet. A part the engine destroyed is left out.
    if (!statsLabel && !texturesList && !queueList)
        return;
    TextureScan scan = debugtextures::scan(ui()->getRootObject());
    if (texturesList)
        fillListBox(texturesList, debugtextures::sortedLines(scan.entries));
    if (queueList)
        fillListBox(queueList, scan.queue);
    // The counter is passed by reference and outlives this call, which lets the over-budget colour
    // blink across updates.
    if (statsLabel)
        statsLabel->setText(debugtextures::statsText(scan, ramBlinkCounter()));
}

} // namespace vorn
