/*
 * Advances the time by the step times the speed (0.5 s at speed 2 adds 1 s) unless paused.
 */
#include "videoplayer/TheoraTimer.h"

void TheoraTimer::update(float timeDelta)
{
    if (!isPaused()) time = time + speed * timeDelta;
}
