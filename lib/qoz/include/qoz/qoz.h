#pragma once
// The audio library: one manager (qoz::manager) with categories, sounds, buffers and players, created
// by qoz::init with the DirectSound back end (over a SoundDevice) or the silent one.

#include "yktypes/ystr.h"

#include <functional>
#include <memory>

namespace qoz {

class AudioManager;
class Category;
class Sound;
class Buffer;
class Player;
class Source;
class SoundDevice;

// The log category of every message of the library.
extern const char* const logTag;

enum AudioSystemType { Default = 0, Disabled = 1, DirectSound = 2 };

enum BufferMode { LoadNow = 0, LoadAsync = 1, LoadOnPlay = 2, UnloadWhenIdle = 3, UnloadWhenUnused = 4, Streamed = 5 };

enum SourceMode { Disk = 0, Ram = 1 };

// Taken from a file name's ending; 5 stands for any other ending.
enum Format { Flac = 0, Ogg = 2, Wav = 4, Unknown = 5 };

// Ring of streamed playback: eight chunks of 32 KB.
constexpr int streamChunkSize = 0x8000;
constexpr int streamChunkCount = 8;
constexpr int streamRingSize = streamChunkSize * streamChunkCount;

// The one manager; null before init and after destroy.
extern AudioManager* manager;

using DeviceOpener = std::function<std::unique_ptr<SoundDevice>()>;

// Creates the manager: types 0 and 2 the DirectSound back end over the device the opener gives (a null
// device leaves it disabled), 1 the silent back end; any other type falls back to the silent one with
// warnings. Never raises. qoz::init (the library target qoz) passes the OpenAL device.
void initWithDevice(int systemType, void* windowHandle, float updateTime, const ystr& deviceName,
                    const DeviceOpener& openDevice);
void init(int systemType, void* windowHandle = nullptr, float updateTime = 0.01f, const ystr& deviceName = "");
void destroy();
ystr getSystemName();

// A fixed clock, for runs that count their frames instead of timing them. Set before init: init then
// plays through a mixer without output (instead of the OpenAL device), and the manager runs no update
// thread: sounds play, end and tell their positions only as far as stepFixedClock takes them, however
// fast or slow the machine is.
void setFixedClock(bool fixed);
bool hasFixedClock();
// One step of the fixed clock, on the thread that runs the frames: the device plays `seconds` of every
// playing sound, then the manager updates once (refilling streams, fading, releasing finished players).
// Nothing without a manager or without the fixed clock.
void stepFixedClock(float seconds);

} // namespace qoz
