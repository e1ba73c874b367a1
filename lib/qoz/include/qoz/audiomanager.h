#pragma once
// The audio manager: categories with their gains, the sound registry, buffers, players and the update
// thread. Methods without a leading underscore take the manager lock for the whole call; underscore
// methods expect the caller to hold it. The lock is not re-entrant.

#include "qoz/qoz.h"

#include "yktypes/containers.h"
#include "yktypes/mutex.h"
#include "yktypes/thread.h"
#include "yktypes/ystr.h"

#include <atomic>
#include <memory>

namespace yktypes {
class Stream;
}

namespace qoz {

class Category {
public:
    Category(const ystr& name, BufferMode bufferMode, SourceMode sourceMode)
        : name(name), bufferMode(bufferMode), sourceMode(sourceMode) {}

    // Takes the manager lock; not clamped (the device clamps the product).
    void setGain(float gain);
    float getGain() const { return gain.load(); }
    const ystr& getName() const { return name; }
    BufferMode getBufferMode() const { return bufferMode; }
    SourceMode getSourceMode() const { return sourceMode; }

private:
    ystr name;
    std::atomic<float> gain{1.0f};
    BufferMode bufferMode;
    SourceMode sourceMode;
};

class AudioManager {
public:
    AudioManager(void* windowHandle, float updateTime, const ystr& deviceName);
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;
    virtual ~AudioManager();

    // Starts the update thread when the manager is enabled and the clock is not fixed.
    virtual void init();
    virtual ystr _locateAudioFile(const ystr& filename);
    virtual void _update(float timeDelta);
    virtual Sound* _createSound(const ystr& filename, const ystr& categoryName, const ystr& prefix);
    virtual Player* _createDevicePlayer(Sound* sound) = 0;
    virtual Source* _createSource(const ystr& filename, SourceMode sourceMode, BufferMode bufferMode, int format);
    virtual void _suspendAudio();
    virtual void _resumeAudio();
    // Post-processing of every block of decoded data; returns the new byte count.
    virtual int _convertSamples(Source* source, yktypes::Stream& stream, int byteCount);
    virtual void _suspendDevice() {}
    virtual void _resumeDevice() {}
    // Has a device that plays only when told play `seconds` of its buffers (the fixed clock's step).
    virtual void _renderDevice(float seconds) { (void)seconds; }

    // Stops the update thread, stops and deletes every player, sound and category.
    void clear();

    void setGlobalGain(float gain);
    float getGlobalGain() const { return globalGain.load(); }
    yarray<Player*> getPlayers();
    ymap<ystr, Sound*> getSounds();
    // One update step, unless the update thread runs or the clock is fixed (its step updates).
    void update(float timeDelta);

    Category* createCategory(const ystr& name, BufferMode bufferMode, SourceMode sourceMode);
    Category* _createCategory(const ystr& name, BufferMode bufferMode, SourceMode sourceMode);
    Category* _getCategory(const ystr& name);
    bool hasCategory(const ystr& name) const;
    bool hasSound(const ystr& name) const;
    bool isEnabled() const { return enabled.load(); }
    bool isSuspended() const { return suspended.load(); }

    Player* createPlayer(const ystr& soundName);
    Player* _createPlayer(const ystr& soundName);
    Buffer* _createBuffer(Sound* sound);
    void destroyPlayer(Player* player);
    void play(const ystr& soundName, float fadeTime = 0.0f, float gain = 1.0f);
    void _stop(const ystr& soundName, float fadeTime);
    void suspendAudio();
    void resumeAudio();
    bool _isAnyPlaying(const ystr& soundName);
    void clearMemory();
    void _clearMemory();

    Sound* createSound(const ystr& filename, const ystr& categoryName, const ystr& prefix = "");
    Sound* _getSound(const ystr& name);
    void _destroySound(Sound* sound);
    void _destroySoundsByPrefix(const ystr& prefix);
    yarray<ystr> createSoundsFromFolder(const ystr& path, const ystr& prefix);
    yarray<ystr> _createSoundsFromFolder(const ystr& path, const ystr& prefix);
    yarray<ystr> _createSoundsFromFolderWithCategory(const ystr& folder, const ystr& categoryName,
                                                     const ystr& prefix);

    const ystr& getSystemName() const { return systemName; }
    yktypes::Mutex& getMutex() { return mutex; }
    float getUpdateTime() const { return updateTime; }
    float getIdleUnloadTime() const { return idleUnloadTime; }
    const ystr& getDeviceName() const { return deviceName; }
    void* getWindowHandle() const { return windowHandle; }
    bool isUpdateThreadRunning() const { return threadRunning.load(); }

    // Bookkeeping of the lists, for the sounds, buffers and players themselves (lock held).
    yarray<Player*>& _players() { return players; }
    yarray<Player*>& _managedPlayers() { return managedPlayers; }
    yarray<Player*>& _suspendedPlayers() { return suspendedPlayers; }
    yarray<Buffer*>& _buffers() { return buffers; }
    const yarray<ystr>& getExtensions() const { return extensions; }

protected:
    void updateThreadBody();
    // Constructs the sound and registers it under its name when the name is free (and, unless anyEnding,
    // when the resolved file is ".flac", ".ogg" or ".wav"); otherwise deletes it and returns null.
    Sound* registerSound(const ystr& filename, const ystr& categoryName, const ystr& prefix, bool anyEnding);
    // Stops, unlists and deletes a managed player.
    void deleteManagedPlayer(Player* player);

    ystr systemName;
    void* windowHandle;
    std::atomic<bool> enabled{false};
    std::atomic<bool> suspended{false};
    float idleUnloadTime = 60.0f;
    ystr deviceName;
    float updateTime;
    std::atomic<float> globalGain{1.0f};
    ymap<ystr, Category*> categories;
    yarray<Player*> players;
    yarray<Player*> managedPlayers;
    yarray<Player*> suspendedPlayers;
    ymap<ystr, Sound*> sounds;
    yarray<Buffer*> buffers;
    yarray<ystr> extensions;
    std::unique_ptr<yktypes::Thread> updateThread;
    std::atomic<bool> threadRunning{false};
    yktypes::Mutex mutex;
};

} // namespace qoz
