/*
 * Lays out the audio tab below the tab buttons: a titled sound list in the left third and a titled
 * statistics label in the right third.
 */
#include <vorn/debug/DebugTabAudio.h>

#include <vorn/ui/UI.h>

#include "DebugTabLayout.h"

namespace vorn {

DebugTab_Audio::DebugTab_Audio() : DebugTab("Audio") {}

tarvoui::Object* DebugTab_Audio::createContent(tarvoui::Object* parent)
{
    using namespace debuglayout;
    const float W = parent->getWidth();
    const float H = parent->getHeight();
    tarvoui::Container* root = debuglayout::root(parent, "debugui_audio_root");
    tarvoui::Object* G = root;
    // On mobile the columns go into a scroll area twice the panel's width: a panel of 600 gives
    // columns of 1200 / 3 - 5 = 395 instead of 195.
    if (ui() && ui()->getUIIdiom() == UIIdiomMobile)
        G = scrollArea(root, "debugui_audio_scrollarea", vtypes::Rectangle(0.0f, 0.0f, 2.0f * W, H - 50.0f));
    const float Gw = G->getWidth();
    const float Gh = G->getHeight();

    title(G, "debugui_audio_label", vtypes::Rectangle(5.0f, 5.0f, Gw / 3.0f - 5.0f, 30.0f), "Sounds:");
    list(pane(G, "debugui_sounds_bg", vtypes::Rectangle(5.0f, 40.0f, Gw / 3.0f - 5.0f, Gh - 45.0f)),
         "debugui_sounds_listbox", "debug:0.8");
    title(G, "debugui_audio_stats_label", vtypes::Rectangle(2.0f * Gw / 3.0f, 5.0f, Gw / 3.0f - 5.0f, 30.0f),
          "Stats:");
    stats(G, "debugui_audio_stats", vtypes::Rectangle(2.0f * Gw / 3.0f, 40.0f, Gw / 3.0f - 5.0f, Gh - 45.0f));
    return root;
}

} // namespace vorn
