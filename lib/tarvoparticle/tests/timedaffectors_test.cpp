// Timings texts and the curves the timed affectors follow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tarvoparticle/affectors.h"
#include "tarvoparticle/timedaffectors.h"
#include "testing.h"

using namespace tarvoparticle;
using particletesting::LogCapture;

namespace {
namespace timedaffectorstest {

// Drives timed affectors with hand-made particles whose life is 1, so that the timer is also the
// share of life already spent. The tests set a timings text, which the affector parses into sorted
// times and values, then call update() or valueAt() and compare the result with an untimed twin,
// fixed numbers or a plain linear search. Each sampled particle is new, so no result builds on an
// earlier one.
Particle at(float ratio) {
    Particle p;
    p.timer = ratio;
    p.life = 1.0f;
    return p;
}

float scaleAt(Affector& affector, float ratio) {
    Particle p = at(ratio);
    vtypes::Vector3 movement;
    affector.update(p, 0.1f, movement);
    return p.scale;
}

TEST(TimedAffectors, DefaultsFadeLikeTheirUntimedTwins) {
    Affectors::ScalerTimed timed("t");
    Affectors::Scaler plain("p");
    Affectors::ColorChangerTimed timedColour("tc");
    Affectors::ColorChanger plainColour("pc");
    Affectors::ResizerTimed timedSize("ts");
    // Both ends of the life are included, since the curves must agree at their outermost points
    // too. At 0.2 the resizer gives 1 - 0.2 = 0.8.
    for (float ratio : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
        EXPECT_FLOAT_EQ(scaleAt(timed, ratio), scaleAt(plain, ratio)) << ratio;
        Particle a = at(ratio), b = at(ratio);
        vtypes::Vector3 m;
        timedColour.update(a, 0.1f, m);
        plainColour.update(b, 0.1f, m);
        EXPECT_NEAR(a.colour.r, b.colour.r, 1) << ratio;  // the same fade apart from float rounding
        EXPECT_NEAR(a.colour.a, b.colour.a, 1) << ratio;
        timedSize.update(a, 0.1f, m);
        EXPECT_FLOAT_EQ(a.size.x, 1.0f - ratio);
    }
    // Reads the last description, so the check relies on timings coming after the other
    // properties.
    EXPECT_EQ(timed.getPropertyDescriptions().back().type, PropertyDescription::TimingsFloat);
    EXPECT_EQ(timedColour.getPropertyDescriptions().back().name, "timings");
}

TEST(TimedAffectors, TimingsParsing) {
    struct Case {
        const char* text;
        std::vector<float> times;
        std::vector<float> values;
    };
    // Entries are separated by spaces and written as time:value. Times outside 0 to 1 are kept, as
    // the -1 and the 2 in the last two cases show.
    const Case cases[] = {
        {"0:1 0:2 1:0", {0, 1}, {2, 0}},           // a later duplicate wins
        {"1:0 0:1", {0, 1}, {1, 0}},               // sorted by time
        {"0:1  0.5:x 1:0", {0, 0.5f, 1}, {1, 0, 0}},  // an empty entry is skipped, a bad float reads 0
        {"0:1:2 0:3 2:4", {0, 2}, {3, 4}},         // three parts: skipped
        {"-1:5\t1 1:1", {-1, 1}, {5, 1}},          // tabs do not separate: "5\t1" reads 5
    };
    for (const Case& c : cases) {
        // Capture and affector are new for each case, so neither log lines nor points carry over.
        LogCapture log;
        Affectors::ScalerTimed affector("t");
        EXPECT_TRUE(affector.setProperty("timings", c.text));
        EXPECT_EQ(affector.getTimes(), c.times) << c.text;
        EXPECT_EQ(affector.getValues(), c.values) << c.text;
        EXPECT_TRUE(log.lines.empty()) << c.text;
    }
}

TEST(TimedAffectors, RejectedTimingsLeaveParticlesAlone) {
    LogCapture log;
    Affectors::ColorChangerTimed affector("c");
    // One point makes no curve: the call still returns true, but it logs a warning and leaves the
    // affector without points, dropping even the default fade. An update then has nothing to apply
    // and keeps the particle's colour.
    EXPECT_TRUE(affector.setProperty("timings", "0:FF0000FF"));
    EXPECT_TRUE(log.has("WARNING: Incorrect usage of 'timings' for Affector!"));
    EXPECT_TRUE(affector.getTimes().empty());
    Particle p = at(0.5f);
    p.colour = tarvo::Color(1, 2, 3, 4);
    vtypes::Vector3 m;
    affector.update(p, 0.1f, m);
    EXPECT_EQ(p.colour, tarvo::Color(1, 2, 3, 4));

    // A malformed value throws and keeps the points it had.
    Affectors::ResizerTimed resizer("r");
    ASSERT_TRUE(resizer.setProperty("timings", "0:2,2 1:4,4"));
    // The first entry is valid and the second lacks a component. The last point still reads 4,4
    // afterwards, so the new text does not replace the old points before it has been parsed.
    EXPECT_THROW(resizer.setProperty("timings", "0:1,1 1:5"), yktypes::exception);
    EXPECT_EQ(resizer.getValues().back(), vtypes::Vector2(4, 4));
    EXPECT_THROW(affector.setProperty("timings", "0:FF0000FF 1:nope"), yktypes::exception);
}

TEST(TimedAffectors, CurveBetweenInnerPoints) {
    Affectors::ScalerTimed scaler("s");
    // The curve is flat outside its points: 2 before 0.25 and 4 after 0.75. Halfway, at 0.5, it
    // gives 2 * 0.5 + 4 * 0.5 = 3.
    scaler.setProperty("timings", "0.25:2 0.75:4");
    EXPECT_EQ(scaleAt(scaler, 0.1f), 2.0f);
    EXPECT_EQ(scaleAt(scaler, 0.25f), 2.0f);
    EXPECT_FLOAT_EQ(scaleAt(scaler, 0.5f), 3.0f);
    EXPECT_EQ(scaleAt(scaler, 0.9f), 4.0f);

    scaler.setProperty("timings", "0:0 0.5:1 1:0");
    EXPECT_EQ(scaleAt(scaler, 0.5f), 1.0f);  // the segment that ends at the point

    Affectors::ColorChangerTimed colour("c");
    colour.setProperty("timings", "0.25:FF0000FF 0.75:0000FFFF");
    Particle mid = at(0.5f);
    vtypes::Vector3 m;
    colour.update(mid, 0.1f, m);
    EXPECT_EQ(mid.colour.hex(), "7F007FFE");  // each half truncated: 7F00007F + 00007F7F
    EXPECT_EQ(colour.getProperty("timings"), "0.250000:FF0000FF 0.750000:0000FFFF");
}

TEST(TimedAffectors, ALongCurveGivesTheSegmentsALinearSearchFinds) {
    // Uneven points, some before 0 and after 1; every ratio gets the value of the first segment
    // (times[i], times[i + 1]] that holds it, as a walk from the front finds it.
    Affectors::ScalerTimed timed("t");
    std::string timings;
    std::vector<float> times;
    for (int i = 0; i <= 400; ++i) {
        // The square makes the gaps grow from about 0.0000075 at the front to about 0.006 at the
        // end, while the times run from -0.1 to 1.1. A search that assumes even spacing would land
        // in the wrong segment.
        const float time = -0.1f + 1.2f * float(i * i) / (400.0f * 400.0f);
        times.push_back(time);
        timings += (i ? " " : "") + std::to_string(time) + ":" + std::to_string(i % 7);
    }
    timed.setTimings(timings);
    // std::to_string rounds to six decimals, so the walk must use the times the affector parsed,
    // not the ones computed above. The size check below confirms that rounding merged no two
    // points.
    times = timed.getTimes();
    const std::vector<float>& values = timed.getValues();
    ASSERT_EQ(times.size(), 401u);
    const auto walk = [&](float ratio) {
        if (ratio <= times[0])
            return values[0];
        for (size_t i = 0; i + 1 < times.size(); ++i)
            if (times[i] < ratio && ratio <= times[i + 1]) {
                // The weight of the segment's start: 1 at times[i], falling to 0 at times[i + 1].
                const float d = (times[i + 1] - ratio) / (times[i + 1] - times[i]);
                return values[i] * d + values[i + 1] * (1.0f - d);
            }
        return values.back();
    };
    // Comparisons with NaN are false, so the walk falls through to the last value, and valueAt()
    // has to give the same.
    std::vector<float> ratios{0.0f, 1.0f, std::nanf("")};
    for (int i = 0; i <= 1000; ++i)
        ratios.push_back(float(i) / 1000.0f);
    for (float time : times)
        if (time >= 0.0f && time <= 1.0f)
            ratios.push_back(time);  // exactly on a point: the segment that ends there
    for (float ratio : ratios) {
        // Lies outside the curve's values of 0 to 6, so a result that was never written would
        // stand out.
        float got = -1.0f;
        ASSERT_TRUE(timed.valueAt(ratio, got));
        // Compared exactly, without tolerance, so the affector's interpolation must round just as
        // the walk's formula does.
        EXPECT_EQ(got, walk(ratio)) << ratio;
    }
}

}  // namespace timedaffectorstest
}  // namespace
