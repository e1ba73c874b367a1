#pragma once
// The debug panel's video tab: its button only; activating it shows nothing below.

#include <vorn/debug/DebugTab.h>

namespace vorn {

class DebugTab_Video : public DebugTab {
public:
    DebugTab_Video();

    // Makes nothing: the tab has no content to destroy.
    tarvoui::Object* createContent(tarvoui::Object*) override { return nullptr; }
    void update(float) override {}
};

} // namespace vorn
