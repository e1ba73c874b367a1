/*
 * Keeps the registry of categories, sounds, buffers and players and drives them from one periodic
 * update, run by a thread of its own or by the caller. Each update advances the async loader, then
 * the players, then deletes finished fire-and-forget players and finally lets idle buffers drop
 * their data. Such players stand in both players and managedPlayers, the others in players alone.
 * One mutex guards this state; the methods here that start with an underscore do not take it, so
 * their callers must hold it.
 */
#include "qoz/audiomanager.h"

#include "qoz/asyncload.h"
#include "qoz/player.h"
#include "qoz/sound.h"
#include "qoz/source.h"

#include "yktypes/exceptions.h"
#include "yktypes/log.h"

#include <algorithm>
#include <chrono>
#include <thread>

using yktypes::Log;
using yktypes::Mutex;

namespace qoz {

// Goes through the players of all categories, not just this one, and has each set its device
// volume again.
void Category::setGain(float value)
{
    Mutex::ScopeLock lock(manager->getMutex());
    gain = value;
    for (Player* player : manager->_players())
        player->_deviceUpdateGain();
}

// Only creates the thread object; init starts it, and only for an enabled manager without the
// fixed clock.
AudioManager::AudioManager(void* windowHandle, float updateTime, const ystr& deviceName)
    : windowHandle(windowHandle), deviceName(deviceName), updateTime(updateTime), mutex("QOZ")
{
    extensions << ".flac" << ".ogg" << ".wav";
    updateThread = std::make_unique<yktypes::Thread>([this](yktypes::Thread*) { updateThreadBody(); }, "QOZ update");
}

AudioManager::~AudioManager()
{
    // Members of a derived back end are already destroyed here, so one whose players still use
    // them has to call clear in its own destructor.
    clear();
}

void AudioManager::init()
{
    Mutex::ScopeLock lock(mutex);
    if (enabled && updateThread && !hasFixedClock()) {
        Log::write(logTag, "Starting audio update thread.", Log::INFO);
        threadRunning = true;
        updateThread->start();
    }
}

void AudioManager::updateThreadBody()
{
    // Cut to whole milliseconds: 0.01 gives 10 ms. The sleep happens outside the lock so that
    // other threads get their turn.
    const auto period = std::chrono::milliseconds(int(updateTime * 1000.0f));
    while (threadRunning) {
        {
            Mutex::ScopeLock lock(mutex);
            _update(updateTime);
        }
        std::this_thread::sleep_for(period);
    }
}

void AudioManager::update(float timeDelta)
{
    // The update thread does the work while it runs, the fixed clock's step where the clock is fixed.
    if (threadRunning || hasFixedClock())
        return;
    Mutex::ScopeLock lock(mutex);
    _update(timeDelta);
}

// Changes both player lists, which is why callers loop over a copy. The player is stopped and
// unlisted before it is deleted, so no list keeps a dead pointer.
void AudioManager::deleteManagedPlayer(Player* player)
{
    managedPlayers.removeAll(player);
    player->_stop(0.0f);
    players.removeAll(player);
    delete player;
}

void AudioManager::_update(float timeDelta)
{
    if (!enabled) {
        // Nothing ever plays here: fire-and-forget players are released at once instead of piling up.
        for (Player* player : yarray<Player*>(managedPlayers))
            if (!player->_deviceIsPlaying())
                deleteManagedPlayer(player);
        return;
    }
    // While suspended everything stands still: async loads are not restarted, fades do not advance
    // and buffers do not age.
    if (suspended)
        return;
    updateAsync();
    for (Player* player : yarray<Player*>(players))
        player->_update(timeDelta);
    // A negative fade speed means a fade out is still open, so a silent player in that state is
    // kept for a later update.
    for (Player* player : yarray<Player*>(managedPlayers))
        if (!player->_deviceIsPlaying() && player->getFadeSpeed() >= 0.0f)
            deleteManagedPlayer(player);
    for (Buffer* buffer : yarray<Buffer*>(buffers)) {
        // Once past the limit, the buffer is asked again at every update until its idle time is
        // set back.
        buffer->setIdleTime(buffer->getIdleTime() + timeDelta);
        if (buffer->getIdleTime() >= idleUnloadTime)
            buffer->tryClearMemory();
    }
}

// Tears down in order of dependence: the thread, then players, which point to sounds and buffers,
// then sounds, which point to categories, then categories. A second call finds the thread gone and
// the lists empty.
void AudioManager::clear()
{
    {
        Mutex::ScopeLock lock(mutex);
        if (threadRunning) {
            Log::write(logTag, "Stopping audio update thread.", Log::INFO);
            threadRunning = false;
            // The update thread needs this mutex to finish its pass; joining it with the lock held
            // would deadlock.
            lock.release();
            updateThread->join();
            lock.acquire(&mutex);
        }
        updateThread.reset();
        _update(0.0f);
        // Fire-and-forget players are in this list too, so managedPlayers is only cleared
        // afterwards; deleting from both would free them twice.
        for (Player* player : players) {
            player->_stop(0.0f);
            delete player;
        }
        players.clear();
        managedPlayers.clear();
        suspendedPlayers.clear();
        for (auto& entry : sounds)
            delete entry.second;
        sounds.clear();
        for (auto& entry : categories)
            delete entry.second;
        categories.clear();
    }
}

void AudioManager::setGlobalGain(float gain)
{
    Mutex::ScopeLock lock(mutex);
    globalGain = gain;
    for (Player* player : players)
        player->_deviceUpdateGain();
}

yarray<Player*> AudioManager::getPlayers()
{
    Mutex::ScopeLock lock(mutex);
    yarray<Player*> result;
    // Fire-and-forget players are left out because any update may delete them, leaving the caller
    // with a dead pointer.
    for (Player* player : players)
        if (!managedPlayers.contains(player))
            result << player;
    return result;
}

ymap<ystr, Sound*> AudioManager::getSounds()
{
    Mutex::ScopeLock lock(mutex);
    return sounds;
}

Category* AudioManager::createCategory(const ystr& name, BufferMode bufferMode, SourceMode sourceMode)
{
    Mutex::ScopeLock lock(mutex);
    return _createCategory(name, bufferMode, sourceMode);
}

Category* AudioManager::_createCategory(const ystr& name, BufferMode bufferMode, SourceMode sourceMode)
{
    auto found = categories.find(name);
    // An existing category is returned as it is; the modes passed in are then ignored.
    if (found != categories.end())
        return found->second;
    Category* category = new Category(name, bufferMode, sourceMode);
    categories[name] = category;
    return category;
}

Category* AudioManager::_getCategory(const ystr& name)
{
    auto found = categories.find(name);
    if (found == categories.end())
        throw yktypes::exception("Audio Manager: Category '" + name + "' does not exist!", "AudioManager", 249);
    return found->second;
}

bool AudioManager::hasCategory(const ystr& name) const
{
    return categories.hasKey(name);
}

bool AudioManager::hasSound(const ystr& name) const
{
    return sounds.hasKey(name);
}

Player* AudioManager::createPlayer(const ystr& soundName)
{
    Mutex::ScopeLock lock(mutex);
    return _createPlayer(soundName);
}

// Raises for an unregistered name. The new player stays listed until destroyPlayer or clear
// deletes it, unless it is managed and _update gets there first.
Player* AudioManager::_createPlayer(const ystr& soundName)
{
    auto found = sounds.find(soundName);
    if (found == sounds.end())
        throw yktypes::exception("Audio Manager: Sound '" + soundName + "' does not exist!", "AudioManager", 422);
    Player* player = _createDevicePlayer(found->second);
    players << player;
    return player;
}

Buffer* AudioManager::_createBuffer(Sound* sound)
{
    Buffer* buffer = new Buffer(sound);
    // Listed so that _update can age the buffer and _clearMemory can reach it.
    buffers << buffer;
    return buffer;
}

void AudioManager::destroyPlayer(Player* player)
{
    Mutex::ScopeLock lock(mutex);
    player->_stop(0.0f);
    players.remove(player);
    managedPlayers.removeAll(player);
    delete player;
}

// Fire and forget: the caller gets no player back, and _update deletes it once it has finished.
// While suspended the request is dropped, not postponed, and even an unknown name then raises
// nothing.
void AudioManager::play(const ystr& soundName, float fadeTime, float gain)
{
    Mutex::ScopeLock lock(mutex);
    if (suspended)
        return;
    Player* player = _createPlayer(soundName);
    managedPlayers << player;
    // Gain is applied before the start, so playback does not begin at the default volume.
    player->_setGain(gain);
    player->_deviceUpdateGain();
    player->_play(fadeTime, false);
}

// With a fade, every player of that name fades out, including those from createPlayer, and
// deletion is left to _update. Without one, only the fire-and-forget players are stopped, and they
// are deleted at once.
void AudioManager::_stop(const ystr& soundName, float fadeTime)
{
    if (fadeTime != 0.0f) {
        for (Player* player : players)
            if (player->getName() == soundName)
                player->_stop(fadeTime);
        return;
    }
    for (Player* player : yarray<Player*>(managedPlayers))
        if (player->getName() == soundName)
            deleteManagedPlayer(player);
}

void AudioManager::suspendAudio()
{
    Mutex::ScopeLock lock(mutex);
    _suspendAudio();
}

void AudioManager::resumeAudio()
{
    Mutex::ScopeLock lock(mutex);
    _resumeAudio();
}

void AudioManager::_suspendAudio()
{
    if (suspended)
        return;
    Log::write(logTag, "Suspending QOZ.", Log::INFO);
    for (Player* player : players) {
        // Playing sounds are paused and remembered for the resume. A player that is silent but
        // still has an open fade out gets it completed at once, as a pause or a stop, whichever it
        // was heading for.
        if (player->_deviceIsPlaying()) {
            player->_pause(0.0f);
            suspendedPlayers << player;
        } else if (player->getFadeSpeed() < 0.0f) {
            if (player->isPaused())
                player->_pause(0.0f);
            else
                player->_stop(0.0f);
        }
    }
    _suspendDevice();
    suspended = true;
}

void AudioManager::_resumeAudio()
{
    if (!suspended)
        return;
    Log::write(logTag, "Resuming QOZ.", Log::INFO);
    // The flag is cleared first because a play made during suspension only waits for the resume.
    // The device is woken before any player starts on it, and each one keeps its looping setting.
    suspended = false;
    _resumeDevice();
    for (Player* player : suspendedPlayers)
        player->_play(0.0f, player->isLooping());
    suspendedPlayers.clear();
}

// Looks at fire-and-forget players only; one made with createPlayer does not count.
bool AudioManager::_isAnyPlaying(const ystr& soundName)
{
    for (Player* player : managedPlayers)
        if (player->getName() == soundName && player->_deviceIsPlaying())
            return true;
    return false;
}

void AudioManager::clearMemory()
{
    Mutex::ScopeLock lock(mutex);
    _clearMemory();
}

void AudioManager::_clearMemory()
{
    int cleared = 0;
    for (Buffer* buffer : buffers)
        if (buffer->tryClearMemory())
            ++cleared;
    Log::debugf(logTag, "Found %d buffers for memory clearing.", cleared);
}

// The manager keeps no reference, so the caller owns the result. Formats other than 0, 2 and 4 get
// the plain base source.
Source* AudioManager::_createSource(const ystr& filename, SourceMode sourceMode, BufferMode bufferMode, int format)
{
    switch (format) {
    case Flac: return new FLAC_Source(filename, sourceMode, bufferMode);
    case Ogg: return new OGG_Source(filename, sourceMode, bufferMode);
    case Wav: return new WAV_Source(filename, sourceMode, bufferMode);
    default: return new Source(filename, sourceMode, bufferMode);
    }
}

// Leaves the samples as they were decoded and reports the byte count unchanged.
int AudioManager::_convertSamples(Source*, yktypes::Stream&, int byteCount)
{
    return byteCount;
}

} // namespace qoz
