#pragma once
// The debug panel's video tab: its button only; activating it shows nothing below.

#include <vorn/DebugTab.h>

class DebugTab_Video : public DebugTab {
public:
    DebugTab_Video();

    tarvoui::TextImageButton* createButton(float x, float y, float height, tarvoui::Object* parent) override;
    // Makes nothing: the tab has no content to destroy.
    tarvoui::Object* createContent(tarvoui::Object*) override { return nullptr; }
    void update(float) override {}
};
