#include <vorn/DebugTabAudio.h>

#include <tarvoui/container.h>

DebugTab_Audio::DebugTab_Audio()
{
    name = "Audio";
}

tarvoui::TextImageButton* DebugTab_Audio::createButton(float x, float y, float height, tarvoui::Object* parent)
{
    button = createButtonObject(name, parent, x, y, height);
    return button;
}

tarvoui::Object* DebugTab_Audio::createContent(tarvoui::Object* parent)
{
    return createContentContainer("debugui_audio", parent);
}

void DebugTab_Audio::update(float) {}
