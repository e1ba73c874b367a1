// The object: defaults, properties, anchors, tree, transforms and derived values, and the update of
// its dynamic animators.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tarvoui/animators.h"
#include "tarvoui/event.h"
#include "tarvoui/exceptions.h"
#include "tarvoui/object.h"
#include "drawtesting.h"
#include "yktypes/exceptions.h"
#include "yktypes/testing/commalocale.h"
#include "yktypes/testing/logcapture.h"

namespace {

using tarvoui::Object;
using vtypes::Rectangle;
using vtypes::Vector2;

// An object that writes down the notifications it receives.
class ObjectProbe : public Object {
public:
    // Without a journal the probe fills only its own list; a shared journal also records the order
    // among several objects.
    ObjectProbe(const ystr& name, Rectangle rect, std::vector<std::string>* journal = nullptr)
        : Object(name, rect), journal(journal) {}
    void notifyEvent(const ystr& type, tarvoui::EventInfo*) override {
        notifications.push_back(type);
        // The suffix records whether the parent was set at the moment of the notification, which a
        // check after the call could no longer tell.
        if (journal)
            journal->push_back(name + ":" + type + (parent ? "(attached)" : ""));
    }
    std::vector<std::string> notifications;
    std::vector<std::string>* journal;
};

// The default tolerance suits plain coordinates; tests that chain rotations and scales pass a
// wider one, because float errors grow with the size of the numbers.
void expectVector(const Vector2& actual, const Vector2& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(Object, NewObjectDefaults) {
    Object object("o", Rectangle(10, 20, 100, 50));
    // The centre starts at half the size and is relative to the object's own top-left corner, not
    // to its position.
    expectVector(object.getCenter(), Vector2(50, 25));
    EXPECT_EQ(object.getScale(), Vector2(1, 1));
    EXPECT_EQ(object.getProperty("alpha"), "255");
    EXPECT_TRUE(object.anchorLeft && object.anchorTop && !object.anchorRight && !object.anchorBottom);
    EXPECT_EQ(object.getProperty("focus_index"), "-1");
    EXPECT_EQ(object.getProperty("hit_test"), "enabled");
    EXPECT_EQ(object.getClassName(), "Object");

    // A width of -1 counts as no width for the centre: x is 0, not -0.5.
    Object sized("s", Rectangle(0, 0, -1, 40));
    expectVector(sized.getCenter(), Vector2(0, 20));
}

// One written text and the text expected back. The two differ where a value is normalised on the
// way.
struct PropertyCase {
    const char* name;
    const char* write;
    const char* read;
};

TEST(Object, EveryPropertyReadsBackWhatWasWritten) {
    // Rows worth noting: 258 wraps round in a byte and reads as 2, a colour of six digits gets
    // alpha FF, "FALSE" and "yes" are accepted as booleans, and floats read back with six
    // decimals. All rows go to one object, each being read right after it is written.
    const PropertyCase cases[] = {
        {"rect", "1,2,30,40", "1.000000,2.000000,30.000000,40.000000"},
        {"position", "5,6", "5.000000,6.000000"},
        {"size", "70,80", "70.000000,80.000000"},
        {"x", "1.5", "1.500000"},
        {"y", "-2", "-2.000000"},
        {"w", "12", "12.000000"},
        {"h", "13", "13.000000"},
        {"visible", "0", "0"},
        {"hit_test", "disabled", "disabled"},
        {"click_through", "1", "1"},
        {"inherit_alpha", "FALSE", "0"},
        {"red", "258", "2"},
        {"green", "3", "3"},
        {"blue", "4", "4"},
        {"alpha", "5", "5"},
        {"color", "0x0A0B0C0D", "0A0B0C0D"},
        {"color", "a0b0c0", "A0B0C0FF"},
        {"angle", "45", "45.000000"},
        {"scale", "2,3", "2.000000,3.000000"},
        {"scale_x", "0.5", "0.500000"},
        {"scale_y", "0.25", "0.250000"},
        {"center", "7,8", "7.000000,8.000000"},
        {"center_x", "9", "9.000000"},
        {"center_y", "10", "10.000000"},
        {"anchor_left", "0", "0"},
        {"anchor_right", "1", "1"},
        {"anchor_top", "0", "0"},
        {"anchor_bottom", "yes", "1"},
        {"retain_anchor_aspect", "1", "1"},
        {"clip", "1", "1"},
        {"use_disabled_alpha", "0", "0"},
        {"focus_index", "3", "3"},
        {"tag", "t", "t"},
        {"enabled", "0", "0"},
        {"zorder", "4", "4"},
    };
    Object object("o", Rectangle(0, 0, 10, 10));
    yktypes::testing::LogCapture log;
    for (const PropertyCase& c : cases) {
        EXPECT_TRUE(object.setProperty(c.name, c.write)) << c.name;
        EXPECT_EQ(object.getProperty(c.name), c.read) << c.name << "=" << c.write;
    }
    EXPECT_EQ(object.getProperty("name"), "o");
    // The name can be read but not written, and an unknown property is answered the same way, with
    // false and no exception.
    EXPECT_FALSE(object.setProperty("name", "other"));
    EXPECT_FALSE(object.setProperty("no_such_property", "1"));
    EXPECT_EQ(object.getProperty("no_such_property"), "");
    // "anchors" can be written only; reading it gives an empty text, just like an unknown name.
    EXPECT_EQ(object.getProperty("anchors"), "");

    // Every described property but the deprecated one was exercised above.
    const auto descriptions = object.getPropertyDescriptions();
    // Five descriptions come before "rect" and 31 from it on. A property added to the object
    // changes this count and needs a row in the table above.
    EXPECT_EQ(descriptions.size(), 5u + 31u);
    EXPECT_EQ(descriptions[5].name, "rect");
    for (const auto& d : descriptions) {
        // These two have no row in the table: "name" refuses to be written, as checked above.
        bool covered = d.name == "name" || d.name == "full_name";
        for (const PropertyCase& c : cases)
            covered = covered || d.name == c.name;
        EXPECT_TRUE(covered) << d.name;
    }
}

// Numbers scripts give, and the ones whose text reads otherwise than their own rounding: next to a
// float's rounding boundary, beyond int, written with an exponent, negative zero.
const double kSetNumbers[] = {0.0, -0.0, 1.0, -1.0, 12.5, -2.75, 0.1, 1.0 / 3.0, 300.0, 255.99999999999997,
                              3.9999999999999996, -0.5, 0.0001, 0.00001, 2.5e-7, 16777217.000000004,
                              16777216.999999996, 2147483647.0, 2147483647.5, 2147483648.0, -2147483648.0,
                              -2147483649.0, 123456789012345.0, 1e20, -1e20, 1e-40, 3.4e38, 1e39, -1e39};

// The text form keeps 14 significant digits, so it can round a number across a limit:
// 3.9999999999999996 becomes "4", where cutting the number itself to an int would give 3.
std::string numberText(double number) { return ystr::format("%.14g", number); }

// Sets each number on two equal objects, once as text and once as a number, and demands the same
// result, notifications, properties and float bits. It thereby guards the shortcut for numbers
// against drifting from the text parser.
TEST(Object, ANumberSetLeavesTheStateItsTextLeaves) {
    Object probe("probe", Rectangle(0, 0, 10, 10));
    const auto descriptions = probe.getPropertyDescriptions();
    yktypes::testing::LogCapture log;
    // Counts the numbers taken without their text. If setNumberProperty() declined everything,
    // both objects would go through the text and the comparison would prove nothing.
    int numeric = 0;
    for (const auto& d : descriptions) {
        for (double number : kSetNumbers) {
            std::vector<std::string> textJournal, numberJournal;
            // New objects for each number, so no earlier value can hide a difference. The names
            // are equal in both pairs because they go into the journals that are compared.
            ObjectProbe byText("t", Rectangle(1, 2, 30, 40), &textJournal);
            ObjectProbe byNumber("t", Rectangle(1, 2, 30, 40), &numberJournal);
            ObjectProbe childOfText("c", Rectangle(1, 1, 5, 5), &textJournal);
            ObjectProbe childOfNumber("c", Rectangle(1, 1, 5, 5), &numberJournal);
            // Anchored on both sides, the children stretch with their parents, so a width that
            // differs slightly shows up in them too.
            childOfText.anchorRight = childOfNumber.anchorRight = true;
            byText.attachChild(&childOfText);
            byNumber.attachChild(&childOfNumber);
            // Drops the notifications from attaching; what remains is caused by the set alone.
            textJournal.clear();
            numberJournal.clear();
            // "known", "unknown" or the exception's message.
            const auto outcome = [](const std::function<bool()>& set) -> std::string {
                try {
                    return set() ? "known" : "unknown";
                } catch (const yktypes::exception& e) {
                    // The message stands for the outcome, so both ways have to fail with the same
                    // words, not merely both fail.
                    return e.getMessage();
                }
            };
            bool numberTaken = false;
            const std::string textOutcome = outcome([&] { return byText.setProperty(d.name, numberText(number)); });
            const std::string numberOutcome = outcome([&] {
                numberTaken = byNumber.setNumberProperty(d.name, number);
                // A declined number goes on as text. The flag keeps apart whether the number was
                // taken or only its text was.
                return numberTaken || byNumber.setProperty(d.name, numberText(number));
            });
            numeric += numberTaken;
            const std::string where = std::string(d.name) + " = " + numberText(number);
            EXPECT_EQ(numberOutcome, textOutcome) << where;
            EXPECT_EQ(numberJournal, textJournal) << where;
            // Reads all properties, not just the one set, because one write can change others:
            // "color" covers "alpha", and "w" is part of "rect".
            for (const auto& read : descriptions)
                EXPECT_EQ(byNumber.getProperty(read.name), byText.getProperty(read.name)) << where << ": " << read.name;
            // Bit for bit, beyond the six decimals the text form shows.
            const float textFloats[] = {byText.getX(), byText.getY(), byText.getWidth(), byText.getHeight(),
                                        byText.getAngle(), byText.getScale().x, byText.getScale().y,
                                        byText.getCenter().x, byText.getCenter().y, childOfText.getX(),
                                        childOfText.getWidth()};
            // The order has to match the array above, since the two are compared position by
            // position.
            const float numberFloats[] = {byNumber.getX(), byNumber.getY(), byNumber.getWidth(), byNumber.getHeight(),
                                          byNumber.getAngle(), byNumber.getScale().x, byNumber.getScale().y,
                                          byNumber.getCenter().x, byNumber.getCenter().y, childOfNumber.getX(),
                                          childOfNumber.getWidth()};
            // Comparing bytes tells -0 from 0, which == on floats would treat as equal.
            EXPECT_EQ(std::memcmp(textFloats, numberFloats, sizeof textFloats), 0) << where;
            byText.detachChild(&childOfText);
            byNumber.detachChild(&childOfNumber);
        }
    }
    // The usual numbers of the numeric properties took the number's way.
    EXPECT_GT(numeric, 300);
    // 12.5 is accepted by float, integer and boolean properties alike, although only the first
    // kind can hold the half.
    for (const char* name : {"x", "w", "alpha", "visible", "enabled", "zorder", "focus_index", "scale_x"}) {
        Object object("o", Rectangle(0, 0, 10, 10));
        EXPECT_TRUE(object.setNumberProperty(name, 12.5)) << name;
    }
    Object object("o", Rectangle(0, 0, 10, 10));
    // Composite values, words and unknown names are declined. False here means only that the
    // caller has to try the text.
    for (const char* name : {"tag", "rect", "color", "hit_test", "click_through", "anchors", "nothing"})
        EXPECT_FALSE(object.setNumberProperty(name, 1.0)) << name;
}

// Checks the conversions beneath setNumberProperty(): a number may be declined, but once it is
// answered the result has to equal what the parser reads from its text.
TEST(Object, NumberConversionsReadAsTheirTextOrDecline) {
    namespace pt = tarvoui::propertytext;
    std::vector<double> numbers(std::begin(kSetNumbers), std::end(kSetNumbers));
    // Float rounding boundaries and their neighbours, integers and the halves between them, at many
    // magnitudes; then numbers of random bits.
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    // A xorshift generator with a fixed start, so every run tests the same numbers. The seed must
    // not be 0, because shifts and xors would keep it 0 for good.
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < 20000; ++i) {
        // A float between 1 and 2 scaled by a power of two from -40 to 39, so magnitudes from
        // about 1e-12 to 1e12 occur.
        const float f = std::ldexp(float(next() % (1u << 24)) / float(1u << 24) + 1.0f, int(next() % 80) - 40);
        // The midpoint of two neighbouring floats, which a double holds exactly. The smallest step
        // to either side decides which float is nearest, and rounding to 14 digits can make that
        // step.
        const double boundary = (double(f) + double(std::nextafter(f, HUGE_VALF))) / 2.0;
        const double whole = std::floor(double(f) * 1000.0);
        // The factors 1 + 4e-14 and 1 - 4e-14 shift the boundary by about one step of a 14-digit
        // text. The last two values lie just below whole numbers, where the text may round up
        // while cutting the number rounds down.
        for (double number : {boundary, std::nextafter(boundary, 0.0), std::nextafter(boundary, HUGE_VAL),
                              boundary * (1 + 4e-14), boundary * (1 - 4e-14), double(f), whole, whole + 0.5,
                              std::nextafter(whole, 0.0), std::nextafter(whole + 1.0, 0.0)}) {
            numbers.push_back(number);
            numbers.push_back(-number);
        }
        double random = 0.0;
        // Takes 64 random bits as a double, which reaches exponents the construction above does
        // not. Infinities and NaN are left out.
        const std::uint64_t bits = next();
        std::memcpy(&random, &bits, sizeof random);
        if (std::isfinite(random))
            numbers.push_back(random);
    }
    int ints = 0;
    for (double number : numbers) {
        // Numbers floatFromNumber() is not allowed to decline: those that are exactly a float,
        // between 1e-30 and 1e30. Below 8388608, which is 2 to the 23rd, floats lie at most 0.5
        // apart, so whole numbers and halves belong to them.
        const bool plain = std::fabs(number) >= 1e-30 && std::fabs(number) < 1e30 &&
                           (number == double(float(number)) ||
                            (std::fabs(number) < 8388608.0 && number * 2.0 == std::floor(number * 2.0)));
        const ystr text = numberText(number);
        float asFloat = 0.0f;
        if (!pt::floatFromNumber(number, asFloat)) {
            // Declining is fine for awkward numbers, since the caller still has the text, but not
            // for the plain ones.
            ASSERT_FALSE(plain) << text;
        } else {
            const float read = pt::toFloat(text);
            ASSERT_EQ(std::memcmp(&asFloat, &read, sizeof read), 0) << text << " " << asFloat << " " << read;
        }
        int asInt = 0;
        if (pt::intFromNumber(number, asInt)) {
            ++ints;
            ASSERT_EQ(asInt, pt::toInt(text)) << text;
        }
        // The boolean conversion has no way to decline, so it has to agree with the text for each
        // number.
        ASSERT_EQ(pt::boolFromNumber(number), pt::toBool(text)) << text;
    }
    // Floats and halves are always answered without their text (above), whole numbers in int's range too.
    EXPECT_GT(ints, 20000);
}

// An Int property reads its text as "%d" does (leading blanks, a sign, the digits before anything
// else), but beyond int's range it stops at INT_MAX or INT_MIN instead of wrapping round: a z-order
// of 2147483648 puts the object on top, not at the bottom. A script's number arrives as the text
// Lua writes for it ("%.14g" in the process locale), which a decimal comma does not change.
TEST(Object, IntPropertiesStopAtTheEndsOfIntsRange) {
    // Overflow is judged by value and not by the count of digits: "0002147483647" still fits. A
    // sign has to stand directly before the digits, so "- 5" and "--5" read as 0, and "0x1F" stops
    // at the x.
    const struct {
        const char* text;
        int value;
    } texts[] = {
        {"2147483648", INT_MAX}, {"4294967296", INT_MAX}, {"10000000000", INT_MAX},
        {"99999999999999999999", INT_MAX}, {"-2147483649", INT_MIN}, {"-99999999999999999999", INT_MIN},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"0002147483647", INT_MAX}, {"0", 0}, {"-1", -1},
        {"  42", 42}, {"\t+7", 7}, {"12abc", 12}, {"12.7", 12}, {"-3,9", -3}, {"0x1F", 0}, {"abc", 0},
        {"", 0}, {"- 5", 0}, {"--5", 0},
    };
    // With 14 digits none of these is written with an exponent: 1e10 becomes "10000000000" and
    // stops at INT_MAX. Halves are cut towards zero, so -12.7 gives -12.
    const struct {
        double number;
        int value;
    } numbers[] = {
        {2147483648.0, INT_MAX}, {4294967296.0, INT_MAX}, {1e10, INT_MAX}, {-2147483649.0, INT_MIN},
        {2147483647.5, INT_MAX}, {-2147483648.5, INT_MIN}, {2147483647.0, INT_MAX}, {-2147483648.0, INT_MIN},
        {0.0, 0}, {-1.0, -1}, {12.7, 12}, {-12.7, -12},
    };
    // Run once for each locale; the name passed in only labels the failures.
    const auto check = [&](const char* locale) {
        Object probe("o", Rectangle(0, 0, 10, 10));
        std::vector<std::string> ints;
        // The Int properties are found through their descriptions, so a new one is tested without
        // being named here.
        for (const auto& d : probe.getPropertyDescriptions()) {
            if (d.type != tarvoui::PropertyDescription::Int)
                continue;
            ints.push_back(d.name);
            const std::string where = std::string(locale) + ", " + std::string(d.name) + " = ";
            for (const auto& c : texts) {
                Object object("o", Rectangle(0, 0, 10, 10));
                EXPECT_TRUE(object.setProperty(d.name, c.text)) << where << c.text;
                EXPECT_EQ(std::string(object.getProperty(d.name)), std::to_string(c.value)) << where << c.text;
            }
            for (const auto& c : numbers) {
                char text[64];
                // Written in the current locale: under a decimal comma 12.7 becomes "12,7", and
                // the parser stops at the comma just as it does at a point.
                std::snprintf(text, sizeof text, "%.14g", c.number);
                Object object("o", Rectangle(0, 0, 10, 10));
                // The text is used only if the number is declined, and either way has to end in
                // the same value.
                EXPECT_TRUE(object.setNumberProperty(d.name, c.number) || object.setProperty(d.name, text))
                    << where << text;
                EXPECT_EQ(std::string(object.getProperty(d.name)), std::to_string(c.value)) << where << text;
            }
        }
        // Guards the search itself: if no property had the type Int, the loops above would pass
        // without testing anything.
        EXPECT_EQ(ints, (std::vector<std::string>{"zorder", "focus_index"}));
    };
    check("C locale");
    // The second check has to run while this object lives. If no such locale is available the test
    // is reported as skipped, but the checks in the C locale have been made by then.
    yktypes::testing::CommaDecimalLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma could be built";
    check("decimal comma");
}

TEST(Object, BadTextsThrowAndKeepTheValue) {
    Object object("o", Rectangle(1, 2, 3, 4));
    EXPECT_THROW(object.setProperty("rect", "1,2"), yktypes::exception);
    EXPECT_THROW(object.setProperty("color", "0xZZ"), yktypes::exception);
    // The rectangle is changed only after the whole text was read; the two valid numbers in "1,2"
    // leave no trace.
    EXPECT_EQ(object.getRect(), Rectangle(1, 2, 3, 4));
    EXPECT_EQ(object.getProperty("color"), "FFFFFFFF");
    // Single numbers are more lenient than lists: a text without digits does not throw but reads
    // as 0 and replaces the old 1.
    EXPECT_TRUE(object.setProperty("x", "abc"));
    EXPECT_EQ(object.getX(), 0.0f);
}

TEST(Object, HitTestAndClickThroughWarn) {
    Object object("o", Rectangle(0, 0, 10, 10));
    yktypes::testing::LogCapture log;
    // The words are case-sensitive here, unlike the anchor words: "Enabled" is refused with a
    // warning.
    EXPECT_FALSE(object.setProperty("hit_test", "Enabled"));
    EXPECT_TRUE(log.contains("'hit_test=' does not support value 'Enabled'."));
    EXPECT_TRUE(object.setProperty("hit_test", "disabled_recursive"));
    // "disabled_recursive" appears as 1 under the old name. Merely reading that name logs the
    // deprecation, since nothing has been written to it yet.
    EXPECT_EQ(object.getProperty("click_through"), "1");
    EXPECT_TRUE(log.contains("'click_through' is deprecated. Use 'hit_test' instead."));
    EXPECT_TRUE(object.setProperty("click_through", "0"));
    EXPECT_EQ(object.hitTest, Object::HIT_TEST_ENABLED);
    EXPECT_TRUE(log.contains("'click_through=\"0\"' is deprecated. Use 'hit_test=\"enabled\"' instead."));
}

TEST(Object, AnchorWords) {
    Object object("o", Rectangle(0, 0, 10, 10));
    // Anchor words are trimmed and matched without regard to case.
    EXPECT_TRUE(object.setProperty("anchors", " Left , TOP"));
    EXPECT_TRUE(object.anchorLeft && object.anchorTop && !object.anchorRight && !object.anchorBottom);

    yktypes::testing::LogCapture log;
    EXPECT_FALSE(object.setProperty("anchors", "left,middle"));
    // A list replaces all four anchors, so top is cleared. The known word still takes effect
    // although the call returns false for the unknown one.
    EXPECT_TRUE(object.anchorLeft && !object.anchorTop && !object.anchorRight && !object.anchorBottom);
    EXPECT_TRUE(log.contains("'anchors=' does not support values 'middle'."));

    // An empty list is valid and clears every anchor.
    EXPECT_TRUE(object.setProperty("anchors", ""));
    EXPECT_FALSE(object.anchorLeft || object.anchorTop || object.anchorRight || object.anchorBottom);
}

TEST(Object, ResizeMovesAndStretchesChildrenByTheirAnchors) {
    Object parent("p", Rectangle(0, 0, 200, 100));
    ObjectProbe leftOnly("l", Rectangle(10, 0, 50, 10));
    ObjectProbe rightOnly("r", Rectangle(10, 0, 50, 10));
    ObjectProbe neither("n", Rectangle(10, 0, 50, 10));
    ObjectProbe both("b", Rectangle(10, 0, 50, 10));
    rightOnly.anchorLeft = false;
    rightOnly.anchorRight = true;
    neither.anchorLeft = false;
    both.anchorRight = true;
    for (Object* child : {static_cast<Object*>(&leftOnly), static_cast<Object*>(&rightOnly),
                          static_cast<Object*>(&neither), static_cast<Object*>(&both)})
        parent.attachChild(child);

    // The parent grows by 100. Anchored right only, a child moves the full 100 to 110; with
    // neither side it moves half, to 60; with both sides it stays at 10 and widens from 50 to 150.
    parent.setWidth(300);
    EXPECT_EQ(leftOnly.getRect(), Rectangle(10, 0, 50, 10));
    EXPECT_EQ(rightOnly.getX(), 110);
    EXPECT_EQ(neither.getX(), 60);
    EXPECT_EQ(both.getRect(), Rectangle(10, 0, 150, 10));
    // The centre keeps its relative place: 25 of 50 becomes 75 of 150.
    EXPECT_FLOAT_EQ(both.getCenter().x, 75);
    // Only the child whose size changed hears "Resized".
    EXPECT_EQ(both.notifications, (std::vector<std::string>{"AttachedToObject", "Resized"}));
    EXPECT_EQ(leftOnly.notifications, std::vector<std::string>{"AttachedToObject"});

    // A change this small is not passed on; otherwise rounding noise would creep into the children
    // and the exact comparisons would fail.
    parent.setWidth(300.00005f);
    EXPECT_EQ(rightOnly.getX(), 110);
    EXPECT_EQ(both.getWidth(), 150);
}

TEST(Object, RetainedAspectGrowsTheOtherAxis) {
    Object parent("p", Rectangle(0, 0, 200, 200));
    Object child("c", Rectangle(50, 50, 100, 50));
    child.anchorRight = child.anchorBottom = true;
    child.retainAnchorAspect = true;
    parent.attachChild(&child);
    ASSERT_TRUE(parent.setProperty("w", "300"));
    // The width doubles from 100 to 200, so the height has to go from 50 to 100. The extra 50 is
    // shared by both sides, which moves y from 50 to 25.
    EXPECT_EQ(child.getRect(), Rectangle(50, 25, 200, 100));
    expectVector(child.getCenter(), Vector2(100, 50));

    // A child without width keeps its height: there is no aspect to keep.
    Object flat("f", Rectangle(0, 0, 0, 50));
    flat.anchorRight = flat.retainAnchorAspect = true;
    parent.attachChild(&flat);
    parent.setWidth(400);
    // The width grows from 0 to 100 by the anchors alone; a ratio taken from width 0 would mean a
    // division by zero.
    EXPECT_EQ(flat.getRect(), Rectangle(0, 0, 100, 50));
}

TEST(Object, AttachAndDetachNotifyAndRefuseWrongParents) {
    std::vector<std::string> journal;
    Object a("a", Rectangle()), b("b", Rectangle());
    ObjectProbe child("c", Rectangle(), &journal);
    a.attachChild(&child);
    // A child has to be detached before it can get a new parent, and the failed attempt leaves the
    // old link as it was.
    EXPECT_THROW(b.attachChild(&child), tarvoui::_ObjectHasParentException);
    EXPECT_EQ(child.getParent(), &a);
    EXPECT_THROW(b.detachChild(&child), tarvoui::_ObjectNotChildException);
    a.detachChild(&child);
    EXPECT_EQ(child.getParent(), nullptr);
    EXPECT_TRUE(a.childObjects.empty());
    // Both notifications come while the parent is set: attaching links first and then notifies,
    // detaching notifies first and then unlinks. A handler can therefore still reach the parent it
    // is leaving.
    EXPECT_EQ(journal, (std::vector<std::string>{"c:AttachedToObject(attached)", "c:DetachedFromObject(attached)"}));
}

TEST(Object, ChildrenAreKeptInZOrder) {
    Object parent("p", Rectangle());
    Object top("top", Rectangle()), bottom("bottom", Rectangle()), middle("middle", Rectangle());
    top.setProperty("zorder", "5");
    middle.setProperty("zorder", "1");
    parent.attachChild(&top);
    parent.attachChild(&bottom);
    parent.attachChild(&middle);
    // Attached in the order 5, 0, 1, the children stand sorted from lowest to highest, with 0 as
    // the default.
    EXPECT_EQ(parent.childObjects, (yarray<Object*>{&bottom, &middle, &top}));
    // Changing the z-order of an attached child moves it within its parent's list at once.
    bottom.setProperty("zorder", "9");
    EXPECT_EQ(parent.childObjects, (yarray<Object*>{&middle, &top, &bottom}));
}

TEST(Object, TransformsRoundTripUnderRotationAndScale) {
    Object root("root", Rectangle(30, 40, 400, 300));
    Object middle("middle", Rectangle(20, 10, 200, 100));
    Object leaf("leaf", Rectangle(5, 7, 60, 20));
    root.setAngle(30);
    root.setScale(1.5f, 0.75f);
    middle.setAngle(-70);
    // A centre away from the middle, and below a mirroring scale of -2, so mistakes in the order
    // of shifting, scaling and turning cannot cancel out.
    middle.setCenter(13, 77);
    leaf.setScale(-2, 3);
    leaf.setAngle(200);
    root.attachChild(&middle);
    middle.attachChild(&leaf);
    // Points outside the leaf count too: the transforms do not clip to the rectangle.
    for (const Vector2& p : {Vector2(0, 0), Vector2(60, 20), Vector2(-13.5f, 41), Vector2(1000, -250)}) {
        expectVector(leaf.transformToLocalSpace(leaf.transformToAncestorSpace(p, nullptr), nullptr), p, 1e-2f);
        expectVector(leaf.transformToLocalSpace(leaf.transformToAncestorSpace(p, &middle), &middle), p, 1e-2f);
    }
    // Up to an ancestor the result is in the space the ancestor's rectangle is given in.
    const Vector2 inMiddle = leaf.transformToAncestorSpace(Vector2(3, 4), &middle);
    // The space of middle's rectangle is root's local space, so root can carry the point on, and
    // the two steps have to equal the direct way.
    expectVector(root.transformToAncestorSpace(inMiddle, nullptr), leaf.transformToAncestorSpace(Vector2(3, 4), nullptr));
}

TEST(Object, QuarterTurnAboutTheCentre) {
    Object object("o", Rectangle(0, 0, 100, 40));
    object.setAngle(90);
    // The centre is (50, 20), so the point lies 50 to its right. A positive angle turns
    // counterclockwise with y pointing down, which takes it 50 above the centre, to (50, -30).
    expectVector(object.transformToAncestorSpace(Vector2(100, 20), nullptr), Vector2(50, 20 - 50));
    // Turned, the object covers x from 30 to 70 and y from -30 to 70. The first point was outside
    // before the turn, the second inside.
    EXPECT_TRUE(object.isPointInside(45, -20));
    EXPECT_FALSE(object.isPointInside(90, 20));
    EXPECT_TRUE(object.isPointInside(vtypes::Vector2(45, -20)));  // the same test for a point
    EXPECT_FALSE(object.isPointInside(vtypes::Vector2(90, 20)));
}

TEST(Object, BoundingRectangles) {
    Object object("o", Rectangle(10, 20, 100, 100));
    drawtesting::expectRect(object.getBoundingRect(nullptr), Rectangle(10, 20, 100, 100));
    object.setAngle(45);
    // Half the diagonal of the square: 50 times the root of 2, about 70.7. Turned by 45 degrees
    // about (60, 70), its corners reach that far in each direction.
    const float half = 50 * std::sqrt(2.0f);
    drawtesting::expectRect(object.getBoundingRect(nullptr), Rectangle(60 - half, 70 - half, 2 * half, 2 * half));
    const yarray<Vector2> corners = object.getDerivedCorners(nullptr);
    ASSERT_EQ(corners.size(), 4u);
    expectVector(corners[0], Vector2(60 - half, 70));  // the top-left corner turned to the left
}

TEST(Object, DerivedValuesWalkTheParentChain) {
    Object root("root", Rectangle(100, 0, 10, 10)), parent("parent", Rectangle(0, 0, 10, 10)),
        child("child", Rectangle(0, 0, 10, 10));
    root.attachChild(&parent);
    parent.attachChild(&child);
    parent.setAlpha(128);
    child.setAlpha(128);
    root.setScale(2, 3);
    parent.setScale(0.5f, 2);
    root.setAngle(10);
    parent.setAngle(20);
    child.setAngle(5);
    // Alphas multiply as fractions of 255: 128 * 128 / 255 is 64.25, cut to 64. The root's 255
    // changes nothing.
    EXPECT_EQ(child.getDerivedAlpha(nullptr), 64);
    EXPECT_EQ(child.getDerivedColor().a, 64);
    EXPECT_EQ(child.getDerivedAlpha(&parent), 128);  // the ancestor itself is left out
    // Scales multiply along the chain: 2 * 0.5 = 1 and 3 * 2 = 6. Given root as the ancestor, its
    // own factor is left out.
    EXPECT_EQ(child.getDerivedScale(nullptr), Vector2(1, 6));
    EXPECT_EQ(child.getDerivedScale(&root), Vector2(0.5f, 2));
    // Angles add up: 10 + 20 + 5.
    EXPECT_FLOAT_EQ(child.getDerivedAngle(nullptr), 35);
    EXPECT_FLOAT_EQ(child.getDerivedAngle(&parent), 5);
    child.setProperty("inherit_alpha", "0");
    EXPECT_EQ(child.getDerivedAlpha(nullptr), 128);

    EXPECT_TRUE(child.isDerivedVisible());
    // The child no longer inherits alpha, yet a root with alpha 0 still hides it.
    root.setAlpha(0);
    EXPECT_FALSE(child.isDerivedVisible());
}

// ------------------------------------------------------------------------------ dynamic animators

// A mover that queues another dynamic animator on its object the first time it runs.
class Spawner : public tarvoui::Animators::MoverX {
public:
    using MoverX::MoverX;
    // The new animator is added while the object is walking its list of animators, so that walk
    // has to bear a list that grows. The pointer doubles as the guard against spawning twice.
    void update(float dt) override {
        if (!spawned && parent) {
            spawned = parent->moveYQueue(50, 1, 0);
        }
        MoverX::update(dt);
    }
    // For looking at only; the object's list holds the animator.
    tarvoui::Animator* spawned = nullptr;
};

TEST(Object, UpdateRunsDynamicAnimatorsAndDeletesFinishedOnes) {
    Object object("o", Rectangle(0, 0, 10, 10));
    object.moveX(100, 2);
    tarvoui::Animator* fade = object.fadeAlpha(0, 1);
    // Disabled before its first update, the fade is dropped from the list in the next pass.
    fade->enabled = false;
    object.update(0.25f);
    EXPECT_FLOAT_EQ(object.getX(), 50);
    ASSERT_EQ(object.getDynamicAnimators().size(), 1u);  // the disabled one is gone
    EXPECT_TRUE(object.isAnimated());
    object.update(0.25f);
    EXPECT_FLOAT_EQ(object.getX(), 100);
    EXPECT_EQ(object.getDynamicAnimators().size(), 1u);  // 2 x 0.5 is still within its period
    // The timer passes the end of the period, so the mover is removed, and x stays at exactly 100
    // instead of overshooting.
    object.update(0.25f);
    EXPECT_FLOAT_EQ(object.getX(), 100);
    EXPECT_TRUE(object.getDynamicAnimators().empty());
    EXPECT_FALSE(object.isAnimated());

    // One added during the pass is kept but first runs in the next frame.
    Spawner* spawner = new Spawner("spawner");
    // Put into the list by hand, the spawner needs its parent set here, as it spawns nothing
    // without one.
    spawner->parent = &object;
    spawner->periods = -1;
    spawner->amplitude = 0;
    object.dynamicAnimators.push_back(spawner);
    object.update(0.5f);
    ASSERT_EQ(object.getDynamicAnimators().size(), 2u);
    EXPECT_EQ(spawner->spawned->timer, 0.0f);
    object.update(0.5f);
    // One update of 0.5 at speed 1 gives half of 50. Had the new mover also run in the pass that
    // added it, y would be 50 already.
    EXPECT_FLOAT_EQ(object.getY(), 25);
}

}  // namespace
