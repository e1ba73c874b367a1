#pragma once
// What the engine's two runners (vorn-run and vorn-player) share about their scripted run: the game's
// sounds on the run's fixed clock, and when the game takes no input, and why.

#include "scriptedrun.h"

#include <qoz/qoz.h>
#include <vorn/ui/UI.h>
#include <yktypes/ystr.h>

namespace vorn_tools {

// A run on a fixed clock plays the game's sounds on it too, and with them the clips that follow their
// sound: called before the engine starts its audio.
inline void fixGameClock(ScriptedRun& run)
{
    if (!run.hasFixedClock())
        return;
    qoz::setFixedClock(true);
    run.stepAlongWith(&qoz::stepFixedClock);
}

// "" while the game takes input; what it is busy with while it loads a scene, when input waits. The
// error screen takes input while a scene loads, as it does at any time: the list plays on to dismiss
// it, since the load goes on only once it is gone.
inline ystr gameBusy()
{
    if (!vorn::ui() || !vorn::ui()->isLoading() || vorn::ui()->isErrorShown())
        return ystr();
    return "the game was loading a scene";
}

} // namespace vorn_tools
