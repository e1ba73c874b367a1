/*
 * Checks the system detection helpers with fixed input, then the detected values themselves, and
 * last the timer and the tick count. The locale tests work through environment variables, which
 * belong to the whole process, so each sets what it depends on before it calls the library. The
 * test of the defaults needs a process in which getSystemInfo() has not run yet, since detection
 * happens once. The clock tests sleep for real and check mainly lower bounds, and the fixed clock
 * is held by a scoped object so that it cannot leak into another test.
 */
#include <cstdlib>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <tarvo/systeminfo.h>
#include <tarvo/timer.h>
#include <yktypes/testing/scopedswitch.h>

#include "systemdetect.h"

using tarvo::SystemInfo;

TEST(SystemInfo, LocaleNamesSplitIntoLanguageAndCountry) {
    struct Case {
        const char* value;
        bool parsed;
        const char* language;
        const char* country;
    };
    // The language comes out in lower case and the country in upper case, so "EN_us" gives "en"
    // and "US"; a part from "." or "@" on is dropped. Rows that do not parse expect both strings
    // to stay empty.
    const Case cases[] = {
        {"de_AT.UTF-8@euro", true, "de", "AT"},
        {"EN_us", true, "en", "US"},
        {"fr", true, "fr", ""},
        {"ast_ES.utf8", true, "ast", "ES"},
        {"sr_RS@latin", true, "sr", "RS"},
        {"C", false, "", ""},
        {"C.UTF-8", false, "", ""},
        {"POSIX", false, "", ""},
        {"", false, "", ""},
        {"1x_YY", false, "", ""},
        {nullptr, false, "", ""},
    };
    for (const Case& c : cases) {
        ystr language = "";
        ystr country = "";
        EXPECT_EQ(tarvo::detail::parseLocale(c.value, language, country), c.parsed) << (c.value ? c.value : "null");
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(country, c.country);
    }
}

TEST(SystemInfo, LocaleSettingFollowsPosixPrecedence) {
    setenv("LANG", "de_DE.UTF-8", 1);
    // An empty variable counts as not set, so the lookup goes on to LANG.
    setenv("LC_MESSAGES", "", 1);
    unsetenv("LC_ALL");
    EXPECT_STREQ(tarvo::detail::localeSetting(), "de_DE.UTF-8");
    setenv("LC_MESSAGES", "fr_FR", 1);
    EXPECT_STREQ(tarvo::detail::localeSetting(), "fr_FR");
    setenv("LC_ALL", "it_IT", 1);
    EXPECT_STREQ(tarvo::detail::localeSetting(), "it_IT");
    // With all three removed there is no setting at all, which is reported as null and not as an
    // empty string.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    EXPECT_EQ(tarvo::detail::localeSetting(), nullptr);
}

TEST(SystemInfo, KernelReleaseGivesMajorMinor) {
    // Reading stops after the second number: "6.1.0-18-amd64" gives 6.1. Text without a version,
    // and null, give 1.0.
    EXPECT_FLOAT_EQ(tarvo::detail::parseOsVersion("6.1.0-18-amd64"), 6.1f);
    EXPECT_FLOAT_EQ(tarvo::detail::parseOsVersion("5.15"), 5.15f);
    EXPECT_FLOAT_EQ(tarvo::detail::parseOsVersion("garbage"), 1.0f);
    EXPECT_FLOAT_EQ(tarvo::detail::parseOsVersion(nullptr), 1.0f);
}

TEST(SystemInfo, DefaultsUntilDetectedOnceThenHonestValues) {
    // Reads the global directly, because getSystemInfo() would start the detection and replace
    // these defaults.
    EXPECT_EQ(tarvo::systemInfo.cpuArch, "x86");
    EXPECT_EQ(tarvo::systemInfo.cpuBits, 32);
    EXPECT_EQ(tarvo::systemInfo.ram, 256);
    EXPECT_TRUE(tarvo::systemInfo.locale.empty());

    setenv("LC_ALL", "C", 1);  // no language: "en" and no country
    // A copy, so the comparison with the second call is not one of an object with itself.
    const SystemInfo first = tarvo::getSystemInfo();
    EXPECT_EQ(first.name, "Linux");
    EXPECT_EQ(first.cpuBits, static_cast<int>(sizeof(void*) * 8));
    EXPECT_FALSE(first.cpuArch.empty());
    EXPECT_GE(first.cpuCores, 1);
    EXPECT_GT(first.ram, 0);
    EXPECT_GT(first.osVersion, 2.0f);
    EXPECT_EQ(first.displayDpi, 96.0f);
    EXPECT_EQ(first.locale, "en");
    EXPECT_EQ(first.localeVariant, "");

    // Detection runs once: a later change of the environment is not seen.
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    const SystemInfo second = tarvo::getSystemInfo();
    EXPECT_EQ(second.locale, "en");
    EXPECT_EQ(second.ram, first.ram);
}

TEST(Timer, CountsMillisecondsFromConstruction) {
    tarvo::Timer timer;
    EXPECT_TRUE(timer.performanceCounter);
    EXPECT_EQ(timer.frequency, 1000000000);
    const double a = timer.getTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double b = timer.getTime();
    EXPECT_GE(a, 0.0);
    // One millisecond below the sleep, to leave room for rounding.
    EXPECT_GE(b - a, 4.0);
}

TEST(Timer, StepsStayExactAfterDaysOfRunning) {
    tarvo::Timer timer;
    // Pretend the timer started ten days ago: a float of milliseconds would now step by 64 ms.
    timer.counterStart -= int64_t(10) * 24 * 3600 * 1000000000;
    const double a = timer.getTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const double b = timer.getTime();
    EXPECT_GT(a, 8.64e8);
    // Subtracts as double and narrows only the small result: 3 ms become 0.003 s. Narrowing a and
    // b first would lose the step.
    const float step = static_cast<float>((b - a) * 0.001);
    // The lower bound is the point (a step of whole 64 ms would read 0); the upper only says it is a
    // step at all, however long a busy machine kept the sleep.
    EXPECT_GE(step, 0.0029f);
    EXPECT_LT(step, 60.0f);
}

TEST(TickCount, AdvancesInMillisecondsWithUnsignedDifferences) {
    const std::uint32_t a = tarvo::getTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::uint32_t b = tarvo::getTickCount();
    // Unsigned subtraction gives the step even across the wrap at 2^32.
    const std::uint32_t step = b - a;
    EXPECT_GE(step, 4u);
    EXPECT_LT(step, 5000u);
}

TEST(TickCount, FollowsTheStepsOfAFixedClock) {
    {
        const yktypes::testing::ScopedSwitch fixedClock(&tarvo::setFixedClock);
        EXPECT_TRUE(tarvo::hasFixedClock());
        const std::uint32_t a = tarvo::getTickCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(tarvo::getTickCount(), a);
        for (int frame = 0; frame < 60; ++frame)
            tarvo::stepFixedClock(1.0 / 60.0);
        // Each step is about 16.67 ms, so the fractions must add up between steps: cutting each to
        // 16 would give 960 instead of 1000.
        EXPECT_EQ(tarvo::getTickCount() - a, 1000u);
    }
    EXPECT_FALSE(tarvo::hasFixedClock());
}

// A failed assertion ends a test early: the clock it set is free again for the tests after it.
TEST(TickCount, AFixedClockOfATestStoppedByAnAssertionIsFreeAgain) {
    // The inner assertion is meant to fail, as the clock is fixed at that point. It returns from
    // the function that the macro wraps around the block, which destroys the switch, and this test
    // goes on to the check below.
    EXPECT_FATAL_FAILURE(
        {
            const yktypes::testing::ScopedSwitch fixedClock(&tarvo::setFixedClock);
            ASSERT_FALSE(tarvo::hasFixedClock()) << "stopped here";
        },
        "stopped here");
    EXPECT_FALSE(tarvo::hasFixedClock());
}
