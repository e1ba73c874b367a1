/*
 * Gives a test a scratch folder as its working directory, a captured log and, on request, a
 * manager in the global pointer. A test writes its files by relative name and then calls
 * deviceManager() or silentManager(). Both destroy the manager before them, so a reference
 * returned earlier is dead. After that steps() advances the current manager, and deviceBuffer()
 * reaches the fake buffer behind a player.
 */
#pragma once
// A manager on a scripted device (or the silent one) inside a scratch folder, with the log captured.

#include "qoz/audiomanager.h"
#include "qoz/directsound.h"
#include "qoz/noaudio.h"
#include "qoz/player.h"
#include "qoz/sound.h"
#include "qoz/source.h"
#include "qoz/testing/fakedevice.h"
#include "qoz/testing/soundfiles.h"

#include "yktypes/log.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace qoz::testing {

// The log has one callback for the whole program and it holds this object's address, so captures
// must not overlap. The mutex covers messages that arrive from another thread.
class LogCapture {
public:
    LogCapture()
    {
        yktypes::Log::setCallback([this](const ystr&, const ystr& message) {
            std::lock_guard<std::mutex> lock(guard);
            lines.push_back(message);
        });
    }
    ~LogCapture() { yktypes::Log::setCallback(nullptr); }

    bool has(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(guard);
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(guard);
        lines.clear();
    }

    std::mutex guard;
    std::vector<std::string> lines;
};

// The PCM bytes of a whole Ogg file, decoded in one piece.
inline std::string decodedWhole(const std::string& file)
{
    OGG_Source source(file, Disk, LoadNow);
    source.open();
    yktypes::Stream out;
    source.load(out);
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getSize()));
}

class QozTest : public ::testing::Test {
protected:
    QozTest() : cwd(dir.path) {}
    // Runs before the members go, so the manager can still log and reach the device settings while
    // it shuts down.
    ~QozTest() override { qoz::destroy(); }

    // A DirectSound manager over the scripted device; its update thread is not started, so the test
    // drives update steps itself.
    DirectSound_AudioManager& deviceManager()
    {
        qoz::destroy();
        auto* fake = &device;
        manager = new DirectSound_AudioManager(nullptr, 0.01f, "", [fake] {
            // The settings are read when the manager asks for its device, so a test changes them
            // before deviceManager().
            auto owned = std::make_unique<FakeDevice>();
            owned->maxRate = fake->maxRate;
            owned->hasCaps = fake->hasCaps;
            owned->last = &fake->lastBuffer;
            return std::unique_ptr<SoundDevice>(std::move(owned));
        });
        return static_cast<DirectSound_AudioManager&>(*manager);
    }
    NoAudio_AudioManager& silentManager()
    {
        qoz::destroy();
        manager = new NoAudio_AudioManager(nullptr, 0.01f, "");
        return static_cast<NoAudio_AudioManager&>(*manager);
    }

    void write(const std::string& name, const std::string& bytes) { dir.write(name, bytes); }
    void steps(int count, float dt = 0.01f)
    {
        for (int i = 0; i < count; ++i)
            manager->update(dt);
    }
    static FakeDeviceBuffer* deviceBuffer(Player* player)
    {
        // Both casts are unchecked: the player must come from deviceManager(), not
        // silentManager().
        return static_cast<FakeDeviceBuffer*>(static_cast<DirectSound_Player*>(player)->getDeviceBuffer());
    }

    struct DeviceSettings {
        unsigned maxRate = 200000;
        bool hasCaps = true;
        FakeDeviceBuffer* lastBuffer = nullptr;
    } device;
    LogCapture log;
    yktypes::testing::TempDir dir;
    // Declared after dir, so it is built once the folder exists and is undone before the folder
    // goes.
    yktypes::testing::WorkingDir cwd;
};

} // namespace qoz::testing
