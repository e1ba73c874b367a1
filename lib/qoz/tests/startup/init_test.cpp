// qoz::init with the OpenAL Soft device (its null back end: no sound card needed).

#include "qoz/audiomanager.h"
#include "qoz/player.h"
#include "qoz/qoz.h"
#include "qoz/testing/soundfiles.h"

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
    for (int i = 0; i < 200 && position < 44100 / 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        position = player->getSamplePosition();
    }
    EXPECT_GE(position, 44100 / 2);
    EXPECT_TRUE(player->isPlaying());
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
