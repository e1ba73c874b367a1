// qoz::init with the OpenAL Soft device (its null back end: no sound card needed).

#include "qoz/audiomanager.h"
#include "qoz/player.h"
#include "qoz/qoz.h"
#include "qoz/testing/soundfiles.h"

#include "yktypes/testing/scopedswitch.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// OpenAL Soft picks its back end when the process first opens a device: its null back end here.
void nullOutput()
{
    setenv("ALSOFT_DRIVERS", "null", 1);
}

} // namespace

TEST(QozInit, OpensTheDeviceAndRunsTheUpdateThread)
{
    nullOutput();
    qoz::init(qoz::Default);
    ASSERT_NE(qoz::manager, nullptr);
    EXPECT_EQ(qoz::getSystemName(), "DirectSound");
    EXPECT_TRUE(qoz::manager->isEnabled());
    EXPECT_TRUE(qoz::manager->isUpdateThreadRunning());
    EXPECT_FLOAT_EQ(qoz::manager->getUpdateTime(), 0.01f);
    qoz::destroy();
    EXPECT_EQ(qoz::manager, nullptr);
}

// The update thread refills a streamed sound while OpenAL Soft's thread plays it.
TEST(QozInit, StreamedSoundPlaysInRealTime)
{
    yktypes::testing::TempDir dir;
    yktypes::testing::WorkingDir cwd(dir.path);
    dir.write("music.ogg", qoz::testing::oggFile(2, 44100, 44100 * 3));
    nullOutput();
    qoz::init(qoz::Default);
    ASSERT_TRUE(qoz::manager->isEnabled());
    qoz::manager->createCategory("music", qoz::Streamed, qoz::Disk);
    qoz::manager->createSound("music.ogg", "music");
    qoz::Player* player = qoz::manager->createPlayer("music");
    player->play(0.1f, true);
    int position = 0;
    // Half a second of sound; the bound only ends a wait that would never end.
    for (int i = 0; i < 3000 && position < 44100 / 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        position = player->getSamplePosition();
    }
    EXPECT_GE(position, 44100 / 2);
    EXPECT_TRUE(player->isPlaying());
    qoz::manager->destroyPlayer(player);
    qoz::destroy();
}

// On a fixed clock a sound plays only as far as the clock's steps take it, through a mixer without
// output and without an update thread: a run that counts its frames hears its sounds end on the same
// frame on any machine.
TEST(QozInit, OnAFixedClockSoundsPlayAsFarAsTheStepsTakeThem)
{
    yktypes::testing::TempDir dir;
    yktypes::testing::WorkingDir cwd(dir.path);
    dir.write("music.ogg", qoz::testing::oggFile(1, 44100, 44100));
    const yktypes::testing::ScopedSwitch fixedClock(&qoz::setFixedClock);
    qoz::init(qoz::Default);
    ASSERT_TRUE(qoz::manager->isEnabled());
    EXPECT_FALSE(qoz::manager->isUpdateThreadRunning());
    qoz::manager->createCategory("music", qoz::Streamed, qoz::Disk);
    qoz::manager->createSound("music.ogg", "music");
    qoz::Player* player = qoz::manager->createPlayer("music");
    player->play(0.0f, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    qoz::manager->update(1.0f);  // the clock's steps update, not the frame's call
    EXPECT_EQ(player->getSamplePosition(), 0);
    for (int frame = 0; frame < 30; ++frame)
        qoz::stepFixedClock(1.0f / 60.0f);
    EXPECT_NEAR(player->getSamplePosition(), 44100 / 2, 1);
    EXPECT_TRUE(player->isPlaying());
    // The second's sound and the silence of its last chunk of the ring.
    for (int frame = 0; frame < 60 && player->isPlaying(); ++frame)
        qoz::stepFixedClock(1.0f / 60.0f);
    EXPECT_FALSE(player->isPlaying());
    qoz::manager->destroyPlayer(player);
    qoz::destroy();
}

// In a process of its own (OpenAL Soft keeps the back end it found first), with a back end that is not there.
TEST(QozInit, WithoutADeviceStaysSilentUnderItsName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            qoz::init(qoz::DirectSound, nullptr, 0.02f, "ignored");
            const bool silent = qoz::manager != nullptr && qoz::getSystemName() == "DirectSound" &&
                                !qoz::manager->isEnabled() && !qoz::manager->isUpdateThreadRunning() &&
                                qoz::manager->getDeviceName() == "ignored";
            qoz::destroy();
            std::exit(silent ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
