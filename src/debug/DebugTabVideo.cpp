#include <vorn/DebugTabVideo.h>

DebugTab_Video::DebugTab_Video()
{
    name = "Video";
}

tarvoui::TextImageButton* DebugTab_Video::createButton(float x, float y, float height, tarvoui::Object* parent)
{
    button = createButtonObject(name, parent, x, y, height);
    return button;
}
