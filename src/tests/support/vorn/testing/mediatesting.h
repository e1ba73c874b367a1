#pragma once
// Sound for engine tests: the audio manager on a scripted sound device (players "play" and keep their
// gains, nothing is heard) with the engine's five categories, and the test game's chapter "media",
// whose sounds are media.forest and media.rain (ambient, streamed) and media.chime and media.bell (fx,
// decoded before they play).

#include <chrono>
#include <memory>
#include <thread>

#include <qoz/audiomanager.h>
#include <qoz/directsound.h>
#include <qoz/player.h>
#include <qoz/qoz.h>
#include <qoz/testing/fakedevice.h>
#include <tarvoui/object.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Session.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/testing/enginetesting.h>

namespace vorn::testing {

// The scripted device taking its time over every buffer it makes, as a slow decode would.
class SlowSoundDevice : public qoz::testing::FakeDevice {
public:
    explicit SlowSoundDevice(int milliseconds) : milliseconds(milliseconds) {}
    std::unique_ptr<qoz::DeviceBuffer> createBuffer(const qoz::PcmFormat& format, unsigned size) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return FakeDevice::createBuffer(format, size);
    }
    int milliseconds;
};

// Replaces the audio manager by one on the scripted device, its update thread running, with the
// categories the engine makes at start-up. A delay makes every buffer take that many milliseconds.
inline void useScriptedSoundDevice(int bufferDelayMs = 0)
{
    qoz::initWithDevice(qoz::DirectSound, nullptr, 0.01f, "", [bufferDelayMs] {
        return std::unique_ptr<qoz::SoundDevice>(new SlowSoundDevice(bufferDelayMs));
    });
    qoz::manager->createCategory("fx", qoz::UnloadWhenIdle, qoz::Disk);
    for (const char* name : {"fx_streamed", "music", "ambient", "voice"})
        qoz::manager->createCategory(name, qoz::Streamed, qoz::Disk);
}

// Waits for the condition, looking every millisecond; the bound of thirty seconds only ends a wait that
// would never end.
template <class Condition>
bool eventually(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The engine booted on the test game with the scripted sound device, the chapter "media" loaded, the
// session's viewport in place and a parent object in the chapter for the objects of a test.
class MediaTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        start();
        useScriptedSoundDevice();
        session() = Session();
        engineViewport() = &viewport;
        chapter = getChapter("media");
        chapter->load();
        scene = new tarvoui::Object("scene", vtypes::Rectangle(0.0f, 0.0f, 100.0f, 100.0f));
        chapter->registerObjects(scene);
    }
    void TearDown() override
    {
        delete chapter;
        chapter = nullptr;
        engineViewport() = nullptr;
        EngineTest::TearDown();
    }

    // One frame as the engine runs it: the scene's tree, then the session step.
    void frame(float dt = 0.1f)
    {
        scene->update(dt);
        updateSession(dt);
    }
    void frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            frame(dt);
    }

    VornViewportObject viewport{"viewport", vtypes::Rectangle(0.0f, 0.0f, 100.0f, 100.0f)};
    Chapter* chapter = nullptr;
    tarvoui::Object* scene = nullptr;
};

} // namespace vorn::testing
