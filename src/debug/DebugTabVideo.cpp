#include <vorn/DebugTabVideo.h>

#include <tarvoui/container.h>

DebugTab_Video::DebugTab_Video()
{
    name = "Video";
}

tarvoui::TextImageButton* DebugTab_Video::createButton(float x, float y, float height, tarvoui::Object* parent)
{
    button = createButtonObject(name, parent, x, y, height);
    return button;
}

tarvoui::Object* DebugTab_Video::createContent(tarvoui::Object* parent)
{
    return createContentContainer("debugui_video", parent);
}

void DebugTab_Video::update(float) {}
