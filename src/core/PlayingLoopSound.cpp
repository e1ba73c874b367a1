#include <vorn/core/PlayingLoopSound.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <qoz/audiomanager.h>
#include <qoz/player.h>
#include <qoz/sound.h>
#include <tarvoui/dataset.h>
#include <vorn/core/Session.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
namespace vorn {
namespace {

const char* const kLogTag = "vorn";

// The body of the starter thread: starts the queued players one by one, each staying queued until it
// has started, and ends when the queue is empty or teardown asks it to stop.
void runStarter(yktypes::Thread* thread)
{
    while (thread->isRunning()) {
        qoz::Player* player = nullptr;
        {
            yktypes::Mutex::ScopeLock lock(loopSoundStartMutex());
            if (!loopSoundStartQueue().empty())
                player = loopSoundStartQueue().front();
        }
        if (!player)
            return;
        try {
            yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
            player->_play(0.0f, true);
        } catch (const yktypes::exception& e) {
            yktypes::Log::error(kLogTag, "Starting looping sound '" + player->getName() + "' failed: " + e.getMessage());
        }
        PlayingLoopSound::popStartQueue();
    }
}

// Starts the player on the calling thread (looping, no fade of its own).
void startNow(qoz::Player* player)
{
    yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
    player->_play(0.0f, true);
}

float lockedGain(qoz::Player* player)
{
    yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
    return player->getGain();
}

} // namespace

LoopSoundState::LoopSoundState() : starterThread(&runStarter) {}

float loopFadeSpeed(float fadeTime)
{
    // Not "1 / time" for 0 or less (or a time that is no number): those change the gain at once.
    return fadeTime > 0.0f ? 1.0f / fadeTime : std::numeric_limits<float>::infinity();
}

float PlayingLoopSound::clampGain(float gain)
{
    return gain >= 0.0f ? std::min(gain, 1.0f) : 0.0f;
}

void PlayingLoopSound::setTarget(float gain, float speed)
{
    targetGain = clampGain(gain);
    fadeSpeed = speed;
}

// ---- records ----

PlayingLoopSound* PlayingLoopSound::acquire(const ystr& qualifiedName, LoopSoundOwner* newOwner)
{
    for (PlayingLoopSound* entry : loopSoundList())
        if (!entry->owner && entry->soundName == qualifiedName) {
            entry->owner = newOwner;
            return entry;
        }
    if (!qoz::manager)
        throw yktypes::exception("Audio Manager: Sound '" + qualifiedName + "' does not exist!", __FILE__, __LINE__);
    qoz::Player* player = nullptr;
    {
        yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
        player = qoz::manager->_createPlayer(qualifiedName);
    }
    player->setGain(0.0f);
    auto* entry = new PlayingLoopSound();
    entry->player = player;
    entry->soundName = qualifiedName;
    entry->owner = newOwner;
    loopSoundList().push_back(entry);
    return entry;
}

void PlayingLoopSound::release(PlayingLoopSound* entry, float fadeOutTime)
{
    if (!entry) {
        yktypes::Log::error(kLogTag, "Error relieving ownership of a LoopSound object, entry argument is NULL!");
        return;
    }
    if (!loopSoundList().contains(entry)) {
        yktypes::Log::error(kLogTag, "Error relieving ownership of a LoopSound object, '" + entry->soundName +
                                         "' not found in list of playing LoopSounds!");
        return;
    }
    entry->owner = nullptr;
    entry->stop(fadeOutTime);
}

bool PlayingLoopSound::isCategoryStreamed() const
{
    return player && player->getSound()->getCategory()->getBufferMode() == qoz::Streamed;
}

ystr PlayingLoopSound::getCategory() const
{
    return player ? player->getSound()->getCategory()->getName() : ystr();
}

void PlayingLoopSound::play(float fadeInTime, float gain)
{
    if (!player->isPlaying()) {
        if ((player->isPaused() && player->getFadeSpeed() == 0.0f) || isCategoryStreamed())
            startNow(player);
        else if (!isStartQueued(player))
            queueStart(player);
    }
    // A record taken over while fading out turns round from the gain it has reached.
    setTarget(gain, loopFadeSpeed(fadeInTime));
    state = Playing;
}

void PlayingLoopSound::stop(float fadeOutTime)
{
    if (player->isPlaying())
        setTarget(0.0f, loopFadeSpeed(fadeOutTime));
    else
        // Not sounding: the stop is done at the next check.
        targetGain = lockedGain(player);
    state = Stopping;
    skipUpdate = true;
}

bool PlayingLoopSound::update(float timeDelta)
{
    if (skipUpdate) {
        skipUpdate = false;
        return false;
    }
    // Only this thread sets the gain, so it is read here without the lock; a record at its target does
    // no audio work.
    const float gain = player->getGain();
    if (gain != targetGain && player->isPlaying()) {
        float next = gain;
        const bool immediate = std::isinf(fadeSpeed);
        if (gain < targetGain)
            next = immediate ? targetGain : std::min(gain + fadeSpeed * timeDelta, targetGain);
        else if (!session().pendingTransition)
            // While a scene transition runs, sounds do not fade down.
            next = immediate ? targetGain : std::max(gain - fadeSpeed * timeDelta, targetGain);
        if (next != gain)
            player->setGain(next);
    }
    if (state == Playing)
        return false;
    if (lockedGain(player) != targetGain)
        return false;
    state = Playing;
    if (!isCategoryStreamed())
        waitForStart(player);
    player->stop(0.0f);
    return true;
}

void PlayingLoopSound::destroy(PlayingLoopSound* entry)
{
    if (entry->owner)
        entry->owner->forgetLoopSoundRecord();
    if (entry->player) {
        waitForStart(entry->player);
        if (qoz::manager)
            qoz::manager->destroyPlayer(entry->player);
    }
    delete entry;
}

void PlayingLoopSound::unlist(PlayingLoopSound* entry)
{
    loopSoundList().remove(entry);
}

void PlayingLoopSound::updateAll(float timeDelta)
{
    yarray<PlayingLoopSound*> finished;
    for (PlayingLoopSound* entry : loopSoundList())
        if (entry->update(timeDelta))
            finished.push_back(entry);
    for (PlayingLoopSound* entry : finished) {
        unlist(entry);
        destroy(entry);
    }
}

void PlayingLoopSound::fadeOutAll(tarvoui::Dataset* chapter, float fadeTime)
{
    if (!(fadeTime > 0.0f)) {
        if (chapter)
            destroyChapterSounds(chapter);
        return;
    }
    for (PlayingLoopSound* entry : yarray<PlayingLoopSound*>(loopSoundList())) {
        if (!entry->player->isPlaying() || lockedGain(entry->player) != entry->targetGain)
            continue;
        if (entry->owner)
            entry->owner->forgetLoopSoundRecord();
        entry->owner = nullptr;
        entry->stop(fadeTime);
    }
}

void PlayingLoopSound::destroyChapterSounds(tarvoui::Dataset* chapter)
{
    destroyChapterSounds(chapter->getName());
}

void PlayingLoopSound::destroyChapterSounds(const ystr& chapterName)
{
    const ystr prefix = chapterName + ".";
    yarray<PlayingLoopSound*> doomed;
    for (PlayingLoopSound* entry : loopSoundList())
        if (entry->soundName.startsWith(prefix.c_str()))
            doomed.push_back(entry);
    for (PlayingLoopSound* entry : doomed) {
        unlist(entry);
        destroy(entry);
    }
}

void PlayingLoopSound::destroyAll()
{
    const yarray<PlayingLoopSound*> all = loopSoundList();
    loopSoundList().clear();
    for (PlayingLoopSound* entry : all)
        destroy(entry);
}

// ---- the start queue ----

void PlayingLoopSound::queueStart(qoz::Player* player)
{
    {
        yktypes::Mutex::ScopeLock lock(loopSoundStartMutex());
        loopSoundStartQueue().push_back(player);
    }
    // Started after every append: a starter that has just found the queue empty and is ending runs once
    // more, so no player is left waiting with nobody to start it.
    if (loopSoundStarterThread().start())
        return;
    // No thread to be had: the player starts here.
    {
        yktypes::Mutex::ScopeLock lock(loopSoundStartMutex());
        loopSoundStartQueue().removeAll(player);
    }
    startNow(player);
}

bool PlayingLoopSound::isStartQueued(qoz::Player* player)
{
    yktypes::Mutex::ScopeLock lock(loopSoundStartMutex());
    return loopSoundStartQueue().contains(player);
}

void PlayingLoopSound::waitForStart(qoz::Player* player)
{
    while (isStartQueued(player))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void PlayingLoopSound::popStartQueue()
{
    yktypes::Mutex::ScopeLock lock(loopSoundStartMutex());
    if (!loopSoundStartQueue().empty())
        loopSoundStartQueue().erase(loopSoundStartQueue().begin());
}

void PlayingLoopSound::stopStarter()
{
    loopSoundStarterThread().join();
    yktypes::Mutex::ScopeLock lock(loopSoundStartMutex());
    loopSoundStartQueue().clear();
}

} // namespace vorn
