#include <vorn/DebugTabTexture.h>

#include <tarvoui/container.h>

DebugTab_Texture::DebugTab_Texture()
{
    name = "Texture";
}

tarvoui::TextImageButton* DebugTab_Texture::createButton(float x, float y, float height, tarvoui::Object* parent)
{
    button = createButtonObject(name, parent, x, y, height);
    return button;
}

tarvoui::Object* DebugTab_Texture::createContent(tarvoui::Object* parent)
{
    return createContentContainer("debugui_texture", parent);
}

void DebugTab_Texture::update(float) {}
