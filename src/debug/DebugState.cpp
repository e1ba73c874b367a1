#include <vorn/debug/DebugState.h>

#include <vorn/debug/DebugTabTexture.h>
#include <vorn/debug/DebugUI.h>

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
