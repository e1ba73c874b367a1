#include "tarvovideo/videotimer.h"

#include <qoz/audiomanager.h>
#include <qoz/player.h>
#include <qoz/qoz.h>
#include <qoz/sound.h>
#include <tarvo/timer.h>

#include <yktypes/mutex.h>

#include <algorithm>
#include <cmath>

namespace tarvovideo {

VideoTimer::VideoTimer(VideoObject* videoObject) : videoObject(videoObject) {}

bool VideoTimer::isPaused()
{
    return paused.load() || objectPaused.load();
}

unsigned AudioVideoTimer::systemTickCount()
{
    return tarvo::getTickCount();
}

unsigned (*AudioVideoTimer::tickCount)() = &AudioVideoTimer::systemTickCount;

AudioVideoTimer::AudioVideoTimer(VideoObject* videoObject, qoz::Player* player, float syncOffset)
    : VideoTimer(videoObject), syncOffset(syncOffset), player(player)
{
    audioDisabled = qoz::manager == nullptr || qoz::getSystemName() == "Disabled" || !qoz::manager->isEnabled();
}

bool AudioVideoTimer::isPaused()
{
    return VideoTimer::isPaused() || (!audioDisabled && qoz::manager && qoz::manager->isSuspended());
}

void AudioVideoTimer::seek(float value)
{
    VideoTimer::seek(value);
    seekTarget = value;
    seekTick = tickCount();
    seekPending = true;
}

void AudioVideoTimer::update(float timeDelta)
{
    VideoTimer::update(timeDelta);
    // Audio that went away before the video leaves it on its own clock too.
    if (audioDisabled || !qoz::manager) {
        // The picture moved (a seek, a stop or the wrap of a looping clip): the clock goes on from there.
        // Left where it was, it would undo the move at once, and a wrap would come again every frame.
        if (seekPending.exchange(false))
            freeTime = seekTarget.load() + syncOffset;
        freeTime += speed * timeDelta;
        time = freeTime - syncOffset;
        return;
    }

    const bool videoPaused = isPaused();
    if (seekPending.exchange(false)) {
        // The picture moved (a seek, a stop or the wrap of a looping clip): the sound goes with it, from
        // the same place (and as much further as a running video moved on since), once the video plays.
        const unsigned now = tickCount();
        const float since = videoPaused ? 0.0f : std::min(float(now - seekTick.load()) / 1000.0f, 0.1f);
        const float target = std::max(0.0f, seekTarget.load() + since + syncOffset);
        lastTick = now;
        if (started)
            player->stop(0.0f);
        started = false;
        startAt = target;
        syncedTime = target;
        lastAudioPosition = target;
        pendingCorrection = 0.0f;
    }

    bool playerHeld = false;
    bool fadingOut = false;
    {
        // The update thread changes the player's state under the manager lock.
        yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
        playerHeld = player->isPaused() && player->getFadeSpeed() == 0.0f;
        fadingOut = player->getFadeSpeed() < 0.0f;
    }

    const unsigned now = tickCount();
    if (lastTick == 0)
        lastTick = now;
    float delta = float(now - lastTick) / 1000.0f;
    if (videoPaused) {
        delta = 0.0f;
        if (!playerHeld && started && !fadingOut)
            player->pause(0.0f);
    } else if (!started) {
        started = true;
        if (startAt > 0.0f)
            player->playFrom(startAt);
        else
            player->play(0.0f, false);
    } else if (playerHeld) {
        player->play(0.0f, false);
    } else if (delta > 0.1f) {
        delta = 0.1f;
    }
    lastTick = now;

    if (!player->isPlaying())
        return;  // the video's own step (above) keeps it going until its sound plays
    const int rate = player->getBuffer()->getSampleRate();
    const float position = rate > 0 ? float(player->getSamplePosition()) / float(rate) : 0.0f;
    if (position == lastAudioPosition) {
        syncedTime += delta;
    } else if (position > lastAudioPosition + 0.1f) {
        pendingCorrection = position - syncedTime;
        correctionRate = std::fabs(pendingCorrection);
        lastAudioPosition = position;
    } else {
        lastAudioPosition = position;
        syncedTime = position;
    }
    if (pendingCorrection != 0.0f) {
        const float step = correctionRate * delta;
        if (pendingCorrection > 0.0f) {
            if (pendingCorrection - step < 0.0f) {
                syncedTime += pendingCorrection;
                pendingCorrection = 0.0f;
            } else {
                syncedTime += step;
                pendingCorrection -= step;
            }
        } else {
            if (pendingCorrection + step > 0.0f) {
                syncedTime += pendingCorrection;
                pendingCorrection = 0.0f;
            } else {
                syncedTime -= step;
                pendingCorrection += step;
            }
        }
    }
    time = syncedTime - syncOffset;
}

}  // namespace tarvovideo
