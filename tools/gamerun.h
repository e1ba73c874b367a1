#pragma once
// What the engine's two runners (vorn-run and vorn-player) tell their scripted run: when the game
// takes no input, and why.

#include <vorn/ui/UI.h>
#include <yktypes/ystr.h>

namespace vorn_tools {

// "" while the game takes input; what it is busy with while it loads a scene, when input waits.
inline ystr gameBusy()
{
    if (!vorn::ui() || !vorn::ui()->isLoading())
        return ystr();
    return vorn::ui()->isErrorShown() ? "the game showed its error screen while loading a scene"
                                      : "the game was loading a scene";
}

} // namespace vorn_tools
