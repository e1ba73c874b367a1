// The scene zoom's shared steps: the zoom limit and the clamped position of a zoomed scene's root.

#include <vorn/SceneZoomControl.h>

#include <algorithm>
#include <cstdio>

#include <tarvoui/imagebox.h>
#include <vorn/LuaInterface.h>
#include <vorn/Scene.h>
#include <vorn/Session.h>
#include <vorn/ViewportObject.h>

float getMaxZoomScale()
{
    const ystr path = "chapter.scene.__maxZoomScale";
    try {
        // Without an active scene the path ends early, which is the same as no value.
        if (!luaState || !LuaInterface::symbolExists(path))
            return 1.0f;
    } catch (const yktypes::exception&) {
        return 1.0f;
    }
    ystr text;
    try {
        text = LuaInterface::getGlobalString(path);
    } catch (const yktypes::exception&) {
        return 0.0f; // a value that is no text or number does not read as a number
    }
    float value = 0.0f;
    if (std::sscanf(text.c_str(), "%f", &value) != 1)
        return 0.0f;
    return value;
}

void setZoomedSceneRootPosition(float s, float x, float y)
{
    tarvoui::Object* root = activeScene ? activeScene->getRootObject() : nullptr;
    if (!root || !engineViewport)
        return;
    const vtypes::Vector2 size = engineViewport->getSize();
    const vtypes::Rectangle view = engineViewport->getViewport();
    const float w = root->getWidth();
    const float h = root->getHeight();
    x = std::min(x, -size.x * view.x * (s - 1.0f));
    y = std::min(y, -size.y * view.y * (s - 1.0f));
    const float right = (view.x + view.w) * size.x - w * s * (view.x + view.w);
    const float bottom = (view.y + view.h) * size.y - h * s * (view.y + view.h);
    if (x < right)
        x = right;
    if (y < bottom)
        y = bottom;
    if (root->isAnimated()) {
        root->stopMove();
        root->stopScale();
    }
    root->setPosition(x, y);
}
