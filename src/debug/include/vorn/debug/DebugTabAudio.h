#pragma once
// The debug panel's audio tab: a "Sounds:" pane and a "Stats:" pane, laid out twice as wide in a
// sideways-scrolling area on the mobile idiom. Nothing fills them yet.

#include <vorn/debug/DebugTab.h>

namespace vorn {

class DebugTab_Audio : public DebugTab {
public:
    DebugTab_Audio();

    tarvoui::Object* createContent(tarvoui::Object* parent) override;
    void update(float) override {}
};

} // namespace vorn
