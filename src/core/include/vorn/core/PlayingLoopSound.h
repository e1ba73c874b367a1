#pragma once
// The engine-wide records of the looping sounds' players. A record plays one sound for the object that
// owns it (the objects layer's LoopSound, through LoopSoundOwner); given up, it fades out and is
// destroyed once silent, unless a new owner asking for the same sound takes it over meanwhile, so an
// ambience shared by two scenes goes on without a gap across a switch.
//
// Players whose sound must be decoded first are started by one background thread, the starter, from a
// queue; streamed sounds and paused players start at once. Everything else runs on the main thread.

#include <yktypes/containers.h>
#include <yktypes/mutex.h>
#include <yktypes/thread.h>
#include <yktypes/ystr.h>

namespace qoz {
class Player;
}
namespace tarvoui {
class Dataset;
}

namespace vorn {

class PlayingLoopSound;

// What holds a share in a record.
class LoopSoundOwner {
public:
    // The record is destroyed, or leaves its owner while fading out: the owner's link to it goes.
    virtual void forgetLoopSoundRecord() = 0;

protected:
    ~LoopSoundOwner() = default;
};

class PlayingLoopSound {
public:
    enum State { Playing = 0, Stopping = 3 };

    // The record owned by the owner: the first unowned one of the name in the list, or a new one (its
    // player made at gain 0). An unknown sound raises the audio manager's exception.
    static PlayingLoopSound* acquire(const ystr& qualifiedName, LoopSoundOwner* owner);
    // Gives the record up (it fades out over the time); a record not in the list, or none, is logged.
    static void release(PlayingLoopSound* entry, float fadeOutTime);

    // Every frame: fades, and destroys the records that have stopped.
    static void updateAll(float timeDelta);
    // A chapter is left: every record playing at a steady gain loses its owner and fades out over the
    // time; a time of 0 or less destroys the chapter's records at once.
    static void fadeOutAll(tarvoui::Dataset* chapter, float fadeTime);
    // The records of the chapter's sounds ("<chapter>." names) are stopped and destroyed at once.
    static void destroyChapterSounds(tarvoui::Dataset* chapter);
    static void destroyChapterSounds(const ystr& chapterName);
    // Teardown, after stopStarter: every record and its player.
    static void destroyAll();

    // The start queue.
    static void queueStart(qoz::Player* player);
    static bool isStartQueued(qoz::Player* player);
    // Returns once the player is no longer queued, looking every 10 ms.
    static void waitForStart(qoz::Player* player);
    static void popStartQueue();
    // Teardown: the starter thread is told to stop and joined; what it had not started yet stays
    // unstarted and leaves the queue.
    static void stopStarter();
    static void unlist(PlayingLoopSound* entry);

    // Fades in over the time (0 or less: at once) towards the gain, starting the player if needed.
    void play(float fadeInTime, float targetGain);
    // Fades out over the time (0 or less: at once); the record is destroyed once silent.
    void stop(float fadeOutTime);
    // True once the record has stopped and may be destroyed.
    bool update(float timeDelta);
    // The category of the player's sound, "" without a player.
    ystr getCategory() const;
    // Sets the gain the record fades to (clamped) and the speed in gain units per second.
    void setTarget(float gain, float speed);
    // A gain within [0, 1]; 0 for a value that is no number.
    static float clampGain(float gain);

    bool skipUpdate = false;
    qoz::Player* player = nullptr;
    ystr soundName;
    LoopSoundOwner* owner = nullptr;
    float targetGain = 0.0f;
    float fadeSpeed = 0.0f;
    int state = Playing;

private:
    PlayingLoopSound() = default;
    ~PlayingLoopSound() = default;
    // Clears the owner's link, waits for the starter, destroys the player, then the record.
    static void destroy(PlayingLoopSound* entry);
    bool isCategoryStreamed() const;
};

// The speed of a fade over the time: 1 / time, or infinite (an immediate change) for 0 or less.
float loopFadeSpeed(float fadeTime);

// Engine-wide state of the looping sounds, a part of the game model's state (vorn/core/CoreState.h):
// the records in creation order (main thread only), the players waiting for the starter (under the
// start mutex) and the starter thread.
struct LoopSoundState {
    LoopSoundState();
    yarray<PlayingLoopSound*> list;
    yarray<qoz::Player*> startQueue;
    yktypes::Mutex startMutex;
    yktypes::Thread starterThread;
};
yarray<PlayingLoopSound*>& loopSoundList();
yarray<qoz::Player*>& loopSoundStartQueue();
yktypes::Mutex& loopSoundStartMutex();
yktypes::Thread& loopSoundStarterThread();

} // namespace vorn
