/*
 * Backs the debug panel's static accessors with fields of the one object that debugState()
 * returns, handing out references so that callers read and write the same stored value.
 */
#include <vorn/debug/DebugState.h>

#include <vorn/debug/DebugTabScene.h>
#include <vorn/debug/DebugTabTexture.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/debug/MultiTouchDebugCursor.h>

namespace vorn {

ystr& DebugUI::statusPrefix()
{
    return debugState().statusPrefix;
}

float& DebugUI::statusTimer()
{
    return debugState().statusTimer;
}

int& DebugTab_Texture::ramBlinkCounter()
{
    return debugState().ramBlinkCounter;
}

DebugTab_Scene*& DebugTab_Scene::instance()
{
    return debugState().sceneTab;
}

tarvoui::Watched<MultiTouchDebugCursor>& MultiTouchDebugCursor::instance()
{
    return debugState().multiTouchCursor;
}

} // namespace vorn
