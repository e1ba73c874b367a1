// Colours, the text forms of the geometry values and generated names.

#include <tarvo/color.h>
#include <tarvo/valuetext.h>

#include <yktypes/exceptions.h>

#include <yktypes/testing/commalocale.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using tarvo::Color;

// Returns the full message so that tests can compare its source prefix too. Only
// yktypes::exception is caught; another exception type escapes and fails the test. The marker text
// lets EXPECT_NE check merely that something was thrown.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const yktypes::exception& e) {
        return e.message();
    }
    return "(nothing thrown)";
}

TEST(Color, Set_ParsesSixAndEightDigitForms) {
    struct Case {
        const char* text;
        Color expected;
    };
    // Digits pair up as red, green, blue and alpha in either letter case. Six digits imply alpha
    // 255, while "ff800080" ends in 80, which is 128.
    const Case cases[] = {
        {"0xFF8000", Color(255, 128, 0, 255)},   {"ff800080", Color(255, 128, 0, 128)},
        {"0xff8000", Color(255, 128, 0, 255)},   {"FF8000", Color(255, 128, 0, 255)},
        {"0x00000000", Color(0, 0, 0, 0)},       {"0x0A0b0C0d", Color(10, 11, 12, 13)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Color(c.text), c.expected) << c.text;
        // Starting from 1, 2, 3, 4 reveals a channel that set leaves unwritten, alpha included.
        Color parsed(1, 2, 3, 4);
        parsed.set(ystr(c.text));
        EXPECT_EQ(parsed, c.expected) << c.text;
    }
}

TEST(Color, Set_RejectsOtherForms) {
    // Some entries have a valid length and fail only on their characters: "0x0xFF8000" without its
    // first prefix leaves eight characters, one of them an x, and "0XFF8000" is eight characters
    // with an X.
    const char* const bad[] = {"0XFF8000", "#FF8000", "0xFF80", "0xGG8000", "", "0x", "FF8000FF00", "0xFF8000 ",
                               "0x0xFF8000"};
    for (const char* text : bad) {
        Color c(1, 2, 3, 4);
        const std::string message = messageOf([&] { c.set(ystr(text)); });
        EXPECT_EQ(message, "[Color.cpp:132] Color format must be either 0xRRGGBBAA or 0xRRGGBB (with or without 0x prefix)")
            << text;
        EXPECT_EQ(c, Color(1, 2, 3, 4)) << "a failed parse leaves the colour unchanged: " << text;
    }
    EXPECT_NE(messageOf([] { Color(nullptr); }), "(nothing thrown)");
    // A text is as long as its bytes, a NUL among them included (scripts can pass such texts).
    Color c(1, 2, 3, 4);
    // The length 11 counts eight visible characters, the NUL and "zz". Parsing that stopped at the
    // NUL would wrongly accept 0xFF8000.
    EXPECT_NE(messageOf([&] { c.set(ystr("0xFF8000\0zz", 11)); }), "(nothing thrown)");
    EXPECT_EQ(c, Color(1, 2, 3, 4));
}

TEST(Color, TextAndIntegerForms) {
    const Color orange(255, 128, 0, 255);
    EXPECT_EQ(orange.hex(false), "FF8000FF");
    EXPECT_EQ(orange.hex(true), "FF8000");
    // Single-digit channels keep their leading zero, and hex() without an argument includes alpha.
    EXPECT_EQ(Color(1, 2, 0xAB, 0xCD).hex(), "0102ABCD");
    EXPECT_EQ(orange.toUInt(), 0xFF8000FFu);
    EXPECT_EQ(Color(), Color(255, 255, 255, 255));
}

TEST(Color, NamedColours) {
    EXPECT_EQ(Color::grey.hex(), "7F7F7FFF");
    EXPECT_EQ(Color::green.hex(), "00FF00FF");
    EXPECT_EQ(Color::cyan.hex(), "00FFFFFF");
    EXPECT_EQ(Color::yellow.hex(), "FFFF00FF");
    EXPECT_EQ(Color::white.hex(), "FFFFFFFF");
}

TEST(Color, Arithmetic_Saturates) {
    // Sums stop at 255, as 200 + 100 does here. Multiplying colours scales by 1/255 and truncates,
    // so 128 x 128 gives 64. A float factor applies to alpha as well and clamps at both ends.
    EXPECT_EQ(Color(200, 100, 0, 255) + Color(100, 100, 100, 0), Color(255, 200, 100, 255));
    EXPECT_EQ(Color(255, 128, 0, 255) * Color(128, 128, 128, 128), Color(128, 64, 0, 128));
    EXPECT_EQ(Color(100, 200, 50, 255) * 1.5f, Color(150, 255, 75, 255));
    EXPECT_EQ(Color(100, 200, 50, 255) * -1.0f, Color(0, 0, 0, 0));
    EXPECT_EQ(Color(255, 255, 255, 255) * 0.2f, Color(51, 51, 51, 51));
    EXPECT_EQ(Color(10, 20, 30, 40) * 0.0f, Color(0, 0, 0, 0));
}

TEST(Color, Multiply_MatchesTheFloatFormulaForEveryPair) {
    for (int c1 = 0; c1 < 256; ++c1) {
        for (int c2 = 0; c2 < 256; ++c2) {
            const Color product = Color(c1, 0, 0, 0) * Color(c2, 0, 0, 0);
            // The product is evaluated from left to right and truncated. The constant is slightly
            // above 1/255, so 255 x 255 stays 255 instead of dropping to 254.
            const int expected = static_cast<int>(c1 * 0.003921569f * c2);
            // ASSERT stops at the first wrong pair instead of reporting up to 65536 failures.
            ASSERT_EQ(product.r, expected) << c1 << " x " << c2;
        }
    }
}

TEST(ValueText, VectorsAndRectanglesPrintWithPercentF) {
    EXPECT_EQ(tarvo::vector2ToString(vtypes::Vector2(1, 2)), "1.000000,2.000000");
    EXPECT_EQ(tarvo::vector3ToString(vtypes::Vector3(1.5f, -2, 0)), "1.500000,-2.000000,0.000000");
    EXPECT_EQ(tarvo::rectangleToString(vtypes::Rectangle(1, 2, 3.25f, 4)), "1.000000,2.000000,3.250000,4.000000");
}

TEST(ValueText, Vector2_ReadsCommaSeparatedNumbers) {
    struct Case {
        const char* text;
        vtypes::Vector2 expected;
    };
    // Only the number of parts is strict. Text without a number reads as 0, "7x" as 7, and a lone
    // comma makes two empty parts.
    const Case cases[] = {
        {"1, 2", {1, 2}},  {"a,b", {0, 0}},    {" -1.5 ,  3e2", {-1.5f, 300}},
        {",", {0, 0}},     {"7x,8", {7, 8}},   {"1.000000,2.000000", {1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(tarvo::stringToVector2(c.text), c.expected) << c.text;

    const vtypes::Vector3 v3 = tarvo::stringToVector3("1,2,3");
    EXPECT_EQ(v3.x, 1);
    EXPECT_EQ(v3.y, 2);
    EXPECT_EQ(v3.z, 3);
    EXPECT_EQ(tarvo::stringToRectangle("1,2,3,4"), vtypes::Rectangle(1, 2, 3, 4));
    // These values are exact in binary and need at most two decimals, so six printed decimals
    // bring them back unchanged.
    const vtypes::Rectangle r(-3.5f, 0.25f, 100, 7);
    EXPECT_EQ(tarvo::stringToRectangle(tarvo::rectangleToString(r)), r);
}

TEST(ValueText, NumbersReadAndPrintAlikeInACommaDecimalLocale) {
    yktypes::testing::CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma could be built";
    EXPECT_EQ(tarvo::stringToVector2("1.5,2"), vtypes::Vector2(1.5f, 2));
    EXPECT_EQ(tarvo::stringToRectangle("0.25, -1.5, 3.75, 1e1"), vtypes::Rectangle(0.25f, -1.5f, 3.75f, 10));
    // A decimal comma in the printed text would split three numbers into six parts and make the
    // reading throw, so printing must ignore the locale as well.
    const vtypes::Vector3 v3 = tarvo::stringToVector3(tarvo::vector3ToString(vtypes::Vector3(1.5f, -2.25f, 0.5f)));
    EXPECT_EQ(v3.x, 1.5f);
    EXPECT_EQ(v3.y, -2.25f);
    EXPECT_EQ(v3.z, 0.5f);
}

TEST(ValueText, WrongPartCountsThrow) {
    struct Case {
        std::function<void()> convert;
        const char* expected;
    };
    // A trailing comma adds an empty third part, so "1,2," is rejected. The number in the prefix
    // is fixed for each target type and is part of the expected text.
    const Case cases[] = {
        {[] { tarvo::stringToVector2("1,2,"); }, "[tarvoUtil.cpp:182] Cannot convert string '1,2,' to vtypes::Vector2."},
        {[] { tarvo::stringToVector2("1"); }, "[tarvoUtil.cpp:182] Cannot convert string '1' to vtypes::Vector2."},
        {[] { tarvo::stringToVector2(""); }, "[tarvoUtil.cpp:182] Cannot convert string '' to vtypes::Vector2."},
        {[] { tarvo::stringToVector3("1,2"); }, "[tarvoUtil.cpp:192] Cannot convert string '1,2' to vtypes::Vector3."},
        {[] { tarvo::stringToRectangle("1,2,3,4,5"); },
         "[tarvoUtil.cpp:202] Cannot convert string '1,2,3,4,5' to vtypes::Rectangle."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf(c.convert), c.expected);
    }
}

TEST(ValueText, GenerateName_CountsPerPrefix) {
    // The counters last for the whole process, so these names hold only if nothing has used the
    // prefixes before. A different prefix in between does not disturb the count, and the empty
    // prefix has its own.
    EXPECT_EQ(tarvo::generateName("ObjectTest"), "ObjectTest1");
    EXPECT_EQ(tarvo::generateName("ObjectTest"), "ObjectTest2");
    EXPECT_EQ(tarvo::generateName("OtherTest"), "OtherTest1");
    EXPECT_EQ(tarvo::generateName("ObjectTest"), "ObjectTest3");
    EXPECT_EQ(tarvo::generateName(""), "1");
}

}  // namespace
