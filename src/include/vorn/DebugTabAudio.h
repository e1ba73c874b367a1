/*
 * Plugs audio into the panel through DebugTab's overrides: one makes the button, one the content,
 * update takes the time step.
 */
#pragma once
// The developer panel's Audio tab.

#include <vorn/DebugTab.h>

class DebugTab_Audio : public DebugTab {
public:
    DebugTab_Audio();

    tarvoui::TextImageButton* createButton(float x, float y, float height, tarvoui::Object* parent) override;
    tarvoui::Object* createContent(tarvoui::Object* parent) override;
    void update(float dt) override;
};
