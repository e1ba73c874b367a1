#pragma once
// The clock that paces a clip. Owners update, pause and resume it on the main thread while workers read it
// and seek it when they carry out a clip's seek, so its state is atomic. Only the owner pauses it: a clip
// holds its time around seeks, restarts and cache waits without touching the pause state.

#include <atomic>

class TheoraTimer {
public:
    TheoraTimer() = default;
    virtual ~TheoraTimer() = default;

    virtual float getTime() { return time; }
    // Unless paused: time += speed x timeDelta.
    virtual void update(float timeDelta);
    virtual void pause() { paused = true; }
    virtual void play() { paused = false; }
    virtual bool isPaused() { return paused; }
    virtual void stop() {}
    virtual void setSpeed(float speed) { this->speed = speed; }
    virtual float getSpeed() { return speed; }
    virtual void seek(float time) { this->time = time; }

protected:
    std::atomic<float> time{0.0f};
    std::atomic<float> speed{1.0f};
    std::atomic<bool> paused{false};
};
