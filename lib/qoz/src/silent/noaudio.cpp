/*
 * Back end that keeps the bookkeeping of sounds and players without opening an audio device.
 */
#include "qoz/noaudio.h"

#include "yktypes/log.h"

using yktypes::Log;

namespace qoz {

NoAudio_AudioManager::NoAudio_AudioManager(void* windowHandle, float updateTime, const ystr& deviceName)
    : AudioManager(windowHandle, updateTime, deviceName)
{
    systemName = "Disabled";
    Log::write(logTag, "Initializing NoAudio.", Log::INFO);
}

NoAudio_AudioManager::~NoAudio_AudioManager()
{
    Log::write(logTag, "Destroying NoAudio.", Log::INFO);
    clear();
}

ystr NoAudio_AudioManager::_locateAudioFile(const ystr&)
{
    return "";
}

// The last argument turns off the check for a .flac, .ogg or .wav ending; a name already taken is
// still refused with null.
Sound* NoAudio_AudioManager::_createSound(const ystr& filename, const ystr& categoryName, const ystr& prefix)
{
    return registerSound(filename, categoryName, prefix, true);
}

Player* NoAudio_AudioManager::_createDevicePlayer(Sound* sound)
{
    return new NoAudio_Player(sound);
}

} // namespace qoz
