/*
 * Fits the dashboard into the panel by overriding DebugTab's button and content creation and its
 * update, which receives the time step.
 */
#pragma once
// The developer panel's Dashboard tab.

#include <vorn/DebugTab.h>

class DebugTab_Dashboard : public DebugTab {
public:
    DebugTab_Dashboard();

    tarvoui::TextImageButton* createButton(float x, float y, float height, tarvoui::Object* parent) override;
    tarvoui::Object* createContent(tarvoui::Object* parent) override;
    void update(float dt) override;
};
