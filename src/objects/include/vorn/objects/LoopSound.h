#pragma once
// Looping sounds: an invisible object ("LoopSound") that keeps a looping sound playing while it lives
// in an object tree, and the engine-wide records of the players behind them.
//
// The object owns no player. It holds a share in a PlayingLoopSound record of the engine-wide list:
// when the object dies its record fades the sound out and is destroyed once silent; a new object asking
// for the same sound meanwhile takes the record over and fades it back in, so an ambience shared by two
// scenes goes on without a gap across a switch.
//
// Players whose sound must be decoded first are started by one background thread, the starter, from a
// queue; streamed sounds and paused players start at once. Everything else runs on the main thread.

#include <tarvoui/object.h>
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

class PlayingLoopSound;

class LoopSound : public tarvoui::Object {
public:
    LoopSound(const ystr& name, vtypes::Rectangle rect);
    ~LoopSound() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    void notifyEvent(const ystr& type, tarvoui::EventInfo* args) override;
    ystr getClassName() const override { return "LoopSound"; }
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    // Starts the sound on the first update outside the loading screen and follows the pause; children of
    // a LoopSound are not updated.
    void update(float timeDelta) override;

    // The object's list: Object's, then "sound", "fadeTime", "fadeInTime", "fadeOutTime", "pausable", "gain".
    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    // The "sound" property as set.
    const ystr& getSoundName() const { return sound; }
    // A name without "." belongs to the object's dataset ("<dataset>.<name>"); a dotted one is kept.
    ystr getQualifiedSoundName() const;
    // With a sound name: becomes active; returns whether there is a name.
    bool enable();
    void disable();

    PlayingLoopSound* getEntry() const { return entry; }
    bool isActive() const { return active; }

    bool needsStart = true;
    // The record in use; the record clears it before it is destroyed without this object.
    PlayingLoopSound* entry = nullptr;
    bool pausable = false;
    bool active = false;
    ystr sound;
    float fadeInTime = 0.5f;
    float fadeOutTime = 0.5f;
    float gain = 1.0f;
};

class PlayingLoopSound {
public:
    enum State { Playing = 0, Stopping = 3 };

    // The record owned by the owner: the first unowned one of the name in the list, or a new one (its
    // player made at gain 0). An unknown sound raises the audio manager's exception.
    static PlayingLoopSound* acquire(const ystr& qualifiedName, LoopSound* owner);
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
    LoopSound* owner = nullptr;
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

// Engine-wide state of the looping sounds: the records in creation order (main thread only), the
// players waiting for the starter (under loopSoundStartMutex) and the starter thread.
extern yarray<PlayingLoopSound*> loopSoundList;
extern yarray<qoz::Player*> loopSoundStartQueue;
extern yktypes::Mutex loopSoundStartMutex;
extern yktypes::Thread loopSoundStarterThread;
