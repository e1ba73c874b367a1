#include <vorn/DebugTabDashboard.h>

#include <tarvoui/container.h>

DebugTab_Dashboard::DebugTab_Dashboard()
{
    name = "Dashboard";
}

tarvoui::TextImageButton* DebugTab_Dashboard::createButton(float x, float y, float height, tarvoui::Object* parent)
{
    button = createButtonObject(name, parent, x, y, height);
    return button;
}

tarvoui::Object* DebugTab_Dashboard::createContent(tarvoui::Object* parent)
{
    return createContentContainer("debugui_dashboard", parent);
}

void DebugTab_Dashboard::update(float) {}
