// qoz::init with the OpenAL Soft device (its null back end: no sound card needed).

#include "qoz/audiomanager.h"
#include "qoz/qoz.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(QozInit, OpensTheDeviceAndRunsTheUpdateThread)
{
    qoz::init(qoz::Default);
    ASSERT_NE(qoz::manager, nullptr);
    EXPECT_EQ(qoz::getSystemName(), "DirectSound");
    EXPECT_TRUE(qoz::manager->isEnabled());
    EXPECT_TRUE(qoz::manager->isUpdateThreadRunning());
    EXPECT_FLOAT_EQ(qoz::manager->getUpdateTime(), 0.01f);
    qoz::destroy();
    EXPECT_EQ(qoz::manager, nullptr);
}

TEST(QozInit, WithoutADeviceStaysSilentUnderItsName)
{
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    qoz::init(qoz::DirectSound, nullptr, 0.02f, "ignored");
    ASSERT_NE(qoz::manager, nullptr);
    EXPECT_EQ(qoz::getSystemName(), "DirectSound");
    EXPECT_FALSE(qoz::manager->isEnabled());
    EXPECT_FALSE(qoz::manager->isUpdateThreadRunning());
    EXPECT_EQ(qoz::manager->getDeviceName(), "ignored");
    qoz::destroy();
}
