/*
 * Overrides the DebugTab calls that build the texture tab's button and content under a given
 * parent, and the timed update.
 */
#pragma once
// The developer panel's Texture tab.

#include <vorn/DebugTab.h>

class DebugTab_Texture : public DebugTab {
public:
    DebugTab_Texture();

    tarvoui::TextImageButton* createButton(float x, float y, float height, tarvoui::Object* parent) override;
    tarvoui::Object* createContent(tarvoui::Object* parent) override;
    void update(float dt) override;
};
