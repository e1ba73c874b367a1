#pragma once
// The silent back end: sounds are registered, nothing is decoded and nothing plays.

#include "qoz/audiomanager.h"
#include "qoz/player.h"

namespace qoz {

class NoAudio_AudioManager : public AudioManager {
public:
    NoAudio_AudioManager(void* windowHandle, float updateTime, const ystr& deviceName);
    ~NoAudio_AudioManager() override;

    // Every link resolves to nothing.
    ystr _locateAudioFile(const ystr& filename) override;
    // Registers every free name, whatever the file's ending.
    Sound* _createSound(const ystr& filename, const ystr& categoryName, const ystr& prefix) override;
    Player* _createDevicePlayer(Sound* sound) override;
};

class NoAudio_Player : public Player {
public:
    using Player::Player;

    bool _deviceIsPlaying() override { return playing; }
    void _devicePlay() override { playing = true; }
    int _deviceStop() override
    {
        playing = false;
        return 0;
    }

private:
    bool playing = false;
};

} // namespace qoz
