#pragma once
// The developer panel's Video tab.

#include <vorn/DebugTab.h>

class DebugTab_Video : public DebugTab {
public:
    DebugTab_Video();

    tarvoui::TextImageButton* createButton(float x, float y, float height, tarvoui::Object* parent) override;
    tarvoui::Object* createContent(tarvoui::Object* parent) override;
    void update(float dt) override;
};
