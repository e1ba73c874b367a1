// Text forms of property values, names, the object setters and the affector base.
#include <gtest/gtest.h>

#include <tuple>

#include "tarvoparticle/affectors.h"
#include "tarvoparticle/emitter.h"
#include "tarvoparticle/space.h"
#include "testing.h"
#include "yktypes/exceptions.h"

using namespace tarvoparticle;
using particletesting::LogCapture;

namespace {

// Checks how property text becomes values and back, how objects get their names, and how setters
// and containers answer unknown, malformed or repeated input. The tests call the text functions
// directly or go through setProperty and getProperty, then read return values, the captured log or
// the text of a thrown yktypes::exception. Exceptions of other types pass through and fail the
// test.
ystr thrownMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const yktypes::exception& e) {
        return e.message();
    }
    return "nothing thrown";
}

// Messages start with a "[file:line] " prefix that changes whenever the throwing code moves, so
// only the end is compared.
bool endsWith(const ystr& text, const ystr& suffix) { return text.endsWith(suffix.c_str()); }

}  // namespace

TEST(PropertyText, FloatRangesTakeFirstAndLastPiece) {
    // A lone piece serves as both ends, and middle pieces are dropped. Text that is not a number
    // reads as 0, and so does an empty piece: "-1.25;" ends at 0, not at -1.25.
    const std::tuple<const char*, float, float> cases[] = {
        {"2", 2.0f, 2.0f},     {"0.5;1.5", 0.5f, 1.5f}, {"1;2;3", 1.0f, 3.0f}, {";5", 0.0f, 5.0f},
        {"abc;7", 0.0f, 7.0f}, {"", 0.0f, 0.0f},        {"-1.25;", -1.25f, 0.0f}};
    for (const auto& [text, min, max] : cases) {
        // The loop variable does not hide the namespace of the same name, because a name before ::
        // is looked up only among namespaces and types.
        const RangeFloat range = text::readRangeFloat(text);
        EXPECT_EQ(range.min, min) << text;
        EXPECT_EQ(range.max, max) << text;
    }
}

TEST(PropertyText, VectorRangesAndTheirErrors) {
    const RangeVector3 r = text::readRangeVector3("1,2,3;4,5,6");
    EXPECT_EQ(r.min.z, 3.0f);
    EXPECT_EQ(r.max.x, 4.0f);
    const RangeVector2 single = text::readRangeVector2("7,8");
    EXPECT_EQ(single.min, single.max);
    EXPECT_EQ(text::writeRange(r), "1.000000,2.000000,3.000000;4.000000,5.000000,6.000000");
    // A range with equal ends is written as one value without a semicolon, which reads back as the
    // same range.
    EXPECT_EQ(text::writeRange(single), "7.000000,8.000000");

    EXPECT_TRUE(endsWith(thrownMessage([] { text::readRangeVector3("1,2"); }),
                         "Cannot convert string '1,2' to vtypes::Vector3."));
    // Unlike a float range, a vector range does not read an empty piece as zero; it throws.
    EXPECT_TRUE(endsWith(thrownMessage([] { text::readRangeVector2(";1,2"); }),
                         "Cannot convert string '' to vtypes::Vector2."));
    EXPECT_TRUE(endsWith(thrownMessage([] { text::readColor("0xFFF"); }),
                         "Color format must be either 0xRRGGBBAA or 0xRRGGBB (with or without 0x prefix)"));
}

TEST(ActiveObjects, UnnamedObjectsCountPerPrefix) {
    Emitter first("");
    Emitter second("");
    Space space("");
    // Cuts off the seven letters of "Emitter" to get the number. Other tests in this process may
    // have advanced the counter, so only the difference between two names is checked.
    const int n = ystr(first.getName().substr(7)).toInt();
    EXPECT_TRUE(first.getName().startsWith("Emitter"));
    EXPECT_EQ(second.getName(), "Emitter" + ystr(n + 1));
    EXPECT_TRUE(space.getName().startsWith("Space"));

    Affectors::Scaler scaler("");
    Affectors::Attractor attractor("");
    const int a = ystr(scaler.getName().substr(8)).toInt();
    // Affector kinds share one prefix and one counter, so an Attractor made after a Scaler gets
    // the next number.
    EXPECT_EQ(attractor.getName(), "Affector" + ystr(a + 1));
    EXPECT_EQ(Affectors::Rotator("spin").getName(), "spin");
}

TEST(ActiveObjects, SettersReadFlagsAndWarnAboutUnknownNames) {
    LogCapture log;
    Space space("s");
    // Flags are true unless the text is a known false form: "FALSE" and empty text turn them off,
    // while "no" turns them on.
    EXPECT_TRUE(space.setProperty("visible", "FALSE"));
    EXPECT_FALSE(space.isVisible());
    EXPECT_TRUE(space.setProperty("visible", "no"));
    EXPECT_TRUE(space.isVisible());
    EXPECT_TRUE(space.setProperty("enabled", ""));
    EXPECT_FALSE(space.isEnabled());
    EXPECT_TRUE(space.setProperty("position", "1,2,3"));
    EXPECT_EQ(space.getPosition().y, 2.0f);
    EXPECT_FALSE(space.setProperty("speed", "3"));
    EXPECT_TRUE(log.has("WARNING: Property 'speed' does not exist in 's'!"));
    // An unknown name only warns and returns false, but a known name with a malformed vector
    // throws.
    EXPECT_THROW(space.setProperty("up", "1"), yktypes::exception);
}

TEST(ActiveObjects, PropertyListsFollowTheirBase) {
    const PropertyList list = Emitter("e").getPropertyDescriptions();
    // Four base properties come first, so index 4 is the first of the emitter's own 17.
    ASSERT_EQ(list.size(), 4u + 17u);
    EXPECT_EQ(list[0].name, "name");
    EXPECT_EQ(list[3].name, "position");
    EXPECT_EQ(list[4].name, "type");
    EXPECT_EQ(list[4].type, PropertyDescription::Enum);
    EXPECT_EQ(list.back().name, "angle");

    const PropertyList attractor = Affectors::Attractor("a").getPropertyDescriptions();
    const char* names[] = {"name", "randomness", "position", "radius", "force", "exponent"};
    ASSERT_EQ(attractor.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(attractor[i].name, names[i]);
    // A callback affector adds nothing to the two properties of the affector base, name and
    // randomness.
    EXPECT_EQ(Affectors::CallbackAffector("c").getPropertyDescriptions().size(), 2u);
    EXPECT_EQ(Space("s").getPropertyDescriptions().back().name, "up");
}

TEST(AffectorBase, RandomnessTextAndFactor) {
    LogCapture log;
    Affectors::Rotator rotator("r");
    EXPECT_EQ(rotator.getProperty("randomness"), "1.000000");

    ASSERT_TRUE(rotator.setProperty("randomness", "2"));
    yktypes::seedRandom(5);
    // With equal ends the factor is fixed and uses no random number, so the next randomInt must
    // still be the first value for seed 5.
    EXPECT_EQ(rotator.randomFactor(), 2.0f);
    EXPECT_EQ(yktypes::randomInt(), particletesting::peekRandom(5, 1)[0]);  // nothing was drawn

    ASSERT_TRUE(rotator.setProperty("randomness", "0.5;1.5"));
    EXPECT_EQ(rotator.getProperty("randomness"), "0.500000;1.500000");
    // The loop expects the generator to stand at the start of this sequence, so that each
    // randomFactor call uses up the value peeked for it.
    const std::vector<int> next = particletesting::peekRandom(9, 50);
    for (int value : next) {
        const float factor = rotator.randomFactor();
        // A drawn 16384 gives 0.5 + 0.5 = 1.0. Reaching 1.5 would take 32768, so the upper end is
        // excluded.
        EXPECT_EQ(factor, 0.5f + 1.0f * static_cast<float>(value) / 32768.0f);
        EXPECT_GE(factor, 0.5f);
        EXPECT_LT(factor, 1.5f);
    }

    EXPECT_EQ(rotator.getProperty("nothing"), "");
    EXPECT_FALSE(rotator.setProperty("nothing", "1"));
    EXPECT_TRUE(log.has("WARNING: Affector property 'nothing' does not exist in 'r'!"));
}

TEST(AffectorBase, PositionedAffectorsReadVector3) {
    Affectors::ForceField field("f");
    EXPECT_TRUE(endsWith(thrownMessage([&] { field.setProperty("position", "1,2"); }),
                         "Cannot convert string '1,2' to vtypes::Vector3."));
    // The failed set left the position as it was; no part of "1,2" was stored.
    EXPECT_EQ(field.getProperty("position"), "0.000000,0.000000,0.000000");
    EXPECT_EQ(field.getProperty("radius"), "10.000000");
    // Scalar text that is not a number is accepted as 0 and replaces the default of 10.
    EXPECT_TRUE(field.setProperty("radius", "x"));
    EXPECT_EQ(field.getRadius(), 0.0f);
}

TEST(AffectorContainers, KeepOrderAndRefuseDuplicates) {
    Space space("s");
    // Both affectors are locals destroyed before the space, so addAffector does not take
    // ownership.
    Affectors::Scaler a("fade");
    Affectors::Scaler b("fade");
    EXPECT_TRUE(space.addAffector(&a));
    EXPECT_FALSE(space.addAffector(&a));
    // Duplicates are judged by object, not by name: a second "fade" is accepted, and lookup then
    // returns the one added first.
    EXPECT_TRUE(space.addAffector(&b));
    EXPECT_EQ(space.getAffector("fade"), &a);
    EXPECT_EQ(space.getAffector("Fade"), nullptr);
    EXPECT_EQ(space.getAffectors().size(), 2u);
}
