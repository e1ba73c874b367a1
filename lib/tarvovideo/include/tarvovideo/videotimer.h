#pragma once
// The clocks the bridge installs in its clips. VideoTimer stands still while its video object counts
// as paused; AudioVideoTimer makes the video follow the playing position of the video's sound.
//
// Workers read a clip's timer while the main thread updates it: the object's pause is published to
// them as an atomic flag (setObjectPaused, on the main thread, once per object update), so no worker
// ever reads UI state.

#include <videoplayer/TheoraTimer.h>

#include <atomic>

namespace qoz {
class Player;
}

namespace tarvovideo {

class VideoObject;

class VideoTimer : public TheoraTimer {
public:
    explicit VideoTimer(VideoObject* videoObject);

    // The timer's own pause, or the object's as last published.
    bool isPaused() override;
    // Main thread: the object's current pause answer.
    void setObjectPaused(bool value) { objectPaused = value; }
    VideoObject* getVideoObject() const { return videoObject; }

protected:
    VideoObject* videoObject;
    std::atomic<bool> objectPaused{false};
};

class AudioVideoTimer : public VideoTimer {
public:
    // The player is not owned. Audio counts as disabled when the audio system is "Disabled", when it
    // has no manager or when its manager is not enabled; the video then runs on its own clock.
    AudioVideoTimer(VideoObject* videoObject, qoz::Player* player, float syncOffset);

    // Starts the player on the first update that is not paused, pauses and resumes it with the video,
    // and follows its playing position; a gap between the two is closed over about a second.
    void update(float timeDelta) override;
    // Also paused while the audio manager is suspended: the picture holds with its sound.
    bool isPaused() override;
    // The clip's seeks and its wrap at the end of a pass (from the clip's update or a decoding thread):
    // the time moves at once, the sound (or, without audio, the video's own clock) follows from the
    // same place in the next update.
    void seek(float time) override;

    qoz::Player* getPlayer() const { return player; }
    bool isAudioDisabled() const { return audioDisabled; }
    bool isStarted() const { return started; }
    float getSyncedTime() const { return syncedTime; }
    float getPendingCorrection() const { return pendingCorrection; }
    float getSyncOffset() const { return syncOffset; }

    // The millisecond tick count the timer measures wall-clock steps with (a monotonic clock);
    // replaceable for tests.
    static unsigned (*tickCount)();
    static unsigned systemTickCount();

protected:
    unsigned lastTick = 0;
    float syncOffset;
    float lastAudioPosition = -1.0f;
    float syncedTime = 0.0f;
    float pendingCorrection = 0.0f;
    float correctionRate = 0.0f;
    qoz::Player* player;
    float freeTime = 0.0f;
    bool audioDisabled = false;
    bool started = false;
    // Where the sound starts when the player is next started, in seconds of the sound.
    float startAt = 0.0f;
    std::atomic<bool> seekPending{false};
    std::atomic<float> seekTarget{0.0f};
    std::atomic<unsigned> seekTick{0};
};

}  // namespace tarvovideo
