#pragma once
// The debug panel's texture tab: every texture the program holds with its size and source, largest
// first; the textures waiting for the background loader; RAM, VRAM and count against the 128 MB RAM
// budget. All lists are rebuilt every frame the tab shows.

#include <vorn/debug/DebugTab.h>

namespace tarvoui {
class Label;
}

namespace vorn {

class DebugTab_Texture : public DebugTab {
public:
    DebugTab_Texture();

    // The three panes and the statistics, below 800 units wide in an 800-wide area that scrolls sideways.
    tarvoui::Object* createContent(tarvoui::Object* parent) override;
    void update(float dt) override;

    // Counts the updates over the RAM budget, for the blinking colour; shared by every tab of the run.
    static int& ramBlinkCounter();

    // What the update fills, kept while the content exists.
    tarvoui::Kept<tarvoui::Label> statsLabel{keeperWords()};
    tarvoui::Kept<uiplugins::ListBox> texturesList{keeperWords()};
    tarvoui::Kept<uiplugins::ListBox> queueList{keeperWords()};
};

} // namespace vorn
