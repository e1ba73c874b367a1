/*
 * Checks ystr through its public results: number conversion, NUL handling, concatenation,
 * splitting, replacing, trimming, slicing, the UTF-8, UTF-16 and UTF-32 conversions, and
 * printf-style formatting. Tests build their own strings and pass nothing to each other, so they
 * can run in any order. Where many inputs follow one rule, a table holds input and expected
 * result, and a loop or a parameterized test runs it. Split results go through parts(), which lets
 * a whole array be compared with one expected list.
 */
#include "yktypes/ystr.h"

#include "yktypes/testing/commalocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> parts(const yarray<ystr>& array) { return std::vector<std::string>(array.begin(), array.end()); }
using Parts = std::vector<std::string>;

TEST(Ystr, NumbersConvertWithPrintfForms) {
    EXPECT_EQ(ystr(1.5f), "1.500000");
    EXPECT_EQ(ystr(-7), "-7");
    EXPECT_EQ(ystr(2.0), "2.000000");
    // The value rounds to zero at six decimals but keeps its sign, hence "-0.000000".
    EXPECT_EQ(ystr(-0.0000004), "-0.000000");
    EXPECT_EQ(ystr(0.1f), "0.100000");
    ystr s;
    s = 42;
    EXPECT_EQ(s, "42");
    s = 0.25f;
    EXPECT_EQ(s, "0.250000");
    s = "text";
    EXPECT_EQ(s, "text");
    // 1e300 has 301 digits before the point; the point and six decimals add 7, so 308 characters
    // in all.
    EXPECT_EQ(ystr(1e300).size(), 301u + 7u); // a very long double is complete, not clipped
}

TEST(Ystr, NumberTextsIgnoreTheProcessLocale) {
    // Declared first so that it lives through the whole test; every check below relies on the
    // comma locale being in force.
    yktypes::testing::CommaDecimalLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no locale with a decimal comma could be built";
    // Proves that the locale really took effect. Without this probe the checks below could pass in
    // a locale that writes a point anyway.
    char probe[32];
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5"); // the C library itself now writes a comma

    EXPECT_EQ(ystr::format("%f", 1.5), "1.500000");
    EXPECT_EQ(ystr(2.5f), "2.500000");
    EXPECT_EQ(ystr(0.25), "0.250000");
    EXPECT_FLOAT_EQ(ystr("3.25").toFloat(), 3.25f);
    // A hexadecimal float: 0x1.8 is 1.5, and p1 multiplies it by 2, which gives 3.
    EXPECT_FLOAT_EQ(ystr("0x1.8p1").toFloat(), 3.0f);
    float value = 0.0f;
    // Reading ends at the comma, so 1.75 is stored. A reader that followed the locale would stop
    // at the point and store 1.
    EXPECT_TRUE(ystr("1.75,5").parseFloat(value));
    EXPECT_FLOAT_EQ(value, 1.75f);
}

TEST(Ystr, NulCharacterRules) {
    // A NUL passed as a char is a character like any other and counts in size(), both here and
    // when appended.
    ystr nul('\0');
    EXPECT_EQ(nul.size(), 1u);
    ystr text("ab");
    text += '\0';
    EXPECT_EQ(text.size(), 2u);
    EXPECT_EQ((ystr("ab") + '\0').size(), 3u);
    // The explicit length 3 keeps the NUL and the "b" in the string. Comparison still ends at the
    // NUL, so the text equals "a" whichever side it stands on.
    ystr embedded(std::string("a\0b", 3));
    EXPECT_TRUE(embedded == "a");
    EXPECT_TRUE(embedded == ystr("a"));
    EXPECT_FALSE(embedded != "a");
    EXPECT_TRUE("a" == embedded);
    EXPECT_EQ(ystr(static_cast<const char*>(nullptr)), "");
}

TEST(Ystr, Concatenation) {
    ystr a("ab");
    // A writable array decays to char*, not const char*, so this checks that overload resolution
    // still picks text concatenation.
    char mutableText[] = "cd";
    EXPECT_EQ(a + "x", "abx");
    EXPECT_EQ(a + mutableText, "abcd");
    EXPECT_EQ(a + ystr("y"), "aby");
    EXPECT_EQ(a + std::string("z"), "abz");
    EXPECT_EQ(a + 'q', "abq");
    EXPECT_EQ("pre" + a, "preab");
    a += ystr("1");
    a += "2";
    a += '3';
    EXPECT_EQ(a, "ab123");
}

// One split call and its result. n limits the number of cuts, not of parts: 1 gives at most two
// parts, 0 leaves the text whole and -1 sets no limit. expected lists the parts from left to
// right, for rsplit as well.
struct SplitCase {
    const char* text;
    const char* delimiter;
    int n;
    bool removeEmpty;
    bool fromRight;
    Parts expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SplitCase. Failures then show the call instead of raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << (c.fromRight ? "rsplit('" : "split('") << c.text << "', '" << c.delimiter << "', " << c.n << ", "
        << c.removeEmpty << ")";
}

class YstrSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(YstrSplit, CutsAsSpecified) {
    const SplitCase& c = GetParam();
    ystr text(c.text);
    auto result = c.fromRight ? text.rsplit(c.delimiter, c.n, c.removeEmpty) : text.split(c.delimiter, c.n, c.removeEmpty);
    EXPECT_EQ(parts(result), c.expected);
}

// An empty text gives one empty part, or no parts with removeEmpty. From the right, the limit
// chooses which cuts are made: "a.b.c.d" with 2 cuts only at the last two points. In "aaa" the
// occurrences of "aa" start at 1 and 0; the cut falls at 0, leaving "" before it and "a" after it.
INSTANTIATE_TEST_SUITE_P(Cases, YstrSplit, testing::Values(
    SplitCase{"a,,b", ",", -1, false, false, {"a", "", "b"}},
    SplitCase{",a", ",", -1, false, false, {"", "a"}},
    SplitCase{"a,b,c", ",", 1, false, false, {"a", "b,c"}},
    SplitCase{"a,,b", ",", -1, true, false, {"a", "b"}},
    SplitCase{"", ",", -1, false, false, {""}},
    SplitCase{"", ",", -1, true, false, {}},
    SplitCase{"a,", ",", -1, false, false, {"a", ""}},
    SplitCase{"a<>b<>c", "<>", -1, false, false, {"a", "b", "c"}},
    SplitCase{"a,b", ",", 0, false, false, {"a,b"}},
    SplitCase{"a,b", "", -1, false, false, {"a,b"}},  // empty delimiter ends at once
    SplitCase{"a.b.c", ".", 1, false, true, {"a.b", "c"}},
    SplitCase{"a_b_c", "_", 1, false, true, {"a_b", "c"}},
    SplitCase{"..b", ".", 1, false, true, {".", "b"}},
    SplitCase{"", ".", 1, false, true, {""}},
    SplitCase{"a.b.c.d", ".", 2, false, true, {"a.b", "c", "d"}},
    SplitCase{"a.b.c", ".", -1, false, true, {"a", "b", "c"}},
    SplitCase{"a.b", ".", 5, false, true, {"a", "b"}},
    SplitCase{"aaa", "aa", 2, false, true, {"", "a"}},  // overlapping occurrences count one by one
    SplitCase{"x..y", ".", 2, true, true, {"x", "y"}},
    SplitCase{"a,b", "", 1, false, true, {"a,b"}}));

TEST(Ystr, SplitStopsAtEmbeddedNulAndAcceptsEveryDelimiterForm) {
    // Six bytes with a NUL at index 3. The split reads up to the NUL, so the comma and "c" behind
    // it give no further part.
    ystr text(std::string("a,b\0,c", 6));
    EXPECT_EQ(parts(text.split(',')), (Parts{"a", "b"}));
    EXPECT_EQ(parts(ystr("a b").split(ystr(" "))), (Parts{"a", "b"}));
    EXPECT_EQ(parts(ystr("a b c").rsplit(' ', 1)), (Parts{"a b", "c"}));
    // A NUL delimiter acts like the empty one and leaves the text in one piece.
    EXPECT_EQ(parts(ystr("ab").split('\0')), (Parts{"ab"}));
}

TEST(Ystr, SplitIntoTwoCutsAtFirstOrLastOccurrence) {
    // Recognizable start values, so that a failed split which still wrote to its outputs would
    // show.
    ystr left("L"), right("R");
    EXPECT_TRUE(ystr("a.b.c").split(".", left, right));
    EXPECT_EQ(left, "a");
    EXPECT_EQ(right, "b.c");
    EXPECT_TRUE(ystr("a.b.c").rsplit(".", left, right));
    EXPECT_EQ(left, "a.b");
    EXPECT_EQ(right, "c");
    // The successful splits above overwrote both strings; they are set again before the failing
    // calls.
    left = "L";
    right = "R";
    EXPECT_FALSE(ystr("abc").split(".", left, right));
    EXPECT_FALSE(ystr("abc").rsplit(".", left, right));
    EXPECT_FALSE(ystr("abc").split("", left, right));
    EXPECT_EQ(left, "L");
    EXPECT_EQ(right, "R");
}

TEST(Ystr, Replace) {
    // Matching runs from the left without overlap: "aa" at 0 becomes "b" and the single "a" left
    // over stays. An empty search text, as on the next line, changes nothing.
    EXPECT_EQ(ystr("aaa").replace("aa", "b"), "ba");
    EXPECT_EQ(ystr("abc").replace("", "x"), "abc");
    EXPECT_EQ(ystr("a.b.c").replace(".", "::"), "a::b::c");
    EXPECT_EQ(ystr("xyz").replace("q", "r"), "xyz");
    EXPECT_EQ(ystr("aXa").replace(ystr("a"), ystr("aa")), "aaXaa"); // replaced text is not rescanned
    EXPECT_EQ(ystr("aXa").replace(ystr("X"), "-"), "a-a");
    EXPECT_EQ(ystr("aXa").replace("X", ystr("")), "aa");
}

TEST(Ystr, TrimAndCase) {
    EXPECT_EQ(ystr("a//").trimRight('/'), "a");
    EXPECT_EQ(ystr("///").trimRight('/'), "");
    EXPECT_EQ(ystr("").trimRight('/'), "");
    EXPECT_EQ(ystr("  x  ").trim(), "x");
    EXPECT_EQ(ystr("xx-x").trimLeft('x'), "-x");
    EXPECT_EQ(ystr("   ").trimLeft(), "");
    // Only ASCII letters change case. The two bytes of the accented letter pass through unchanged
    // in both directions.
    EXPECT_EQ(ystr("Ab\xC3\x89z").toUpper(), "AB\xC3\x89Z");
    EXPECT_EQ(ystr("Ab\xC3\x89Z").toLower(), "ab\xC3\x89z");
}

TEST(Ystr, PrefixSuffixAndCharacterTests) {
    EXPECT_TRUE(ystr("abc").startsWith(""));
    EXPECT_TRUE(ystr("abc").startsWith("ab"));
    EXPECT_FALSE(ystr("a").startsWith("ab"));
    EXPECT_TRUE(ystr("abc").endsWith("bc"));
    EXPECT_TRUE(ystr("abc").endsWith(""));
    EXPECT_FALSE(ystr("c").endsWith("bc"));
    // The free forms compare every byte of both texts, past a NUL too.
    const std::string withNul("ab\0cd", 5);
    // The views point into withNul, which must outlive the table. Parts with a NUL inside need an
    // explicit length, because a view made from a bare literal would end at the NUL.
    struct { std::string_view text, part; bool starts, ends; } bytewise[] = {
        {withNul, "ab", true, false}, {withNul, std::string_view("ab\0c", 4), true, false},
        {withNul, "cd", false, true}, {withNul, std::string_view("\0cd", 3), false, true},
        {withNul, std::string_view("ab\0x", 4), false, false}, {"abc", "", true, true},
        {"", "", true, true}, {"b", "ab", false, false}, {"abc", "abc", true, true},
    };
    for (const auto& c : bytewise) {
        EXPECT_EQ(yktypes::startsWith(c.text, c.part), c.starts) << c.text << " / " << c.part;
        EXPECT_EQ(yktypes::endsWith(c.text, c.part), c.ends) << c.text << " / " << c.part;
    }
    EXPECT_FALSE(ystr(withNul).endsWith("cd")); // the member reads its own text up to the NUL
    // isNumber checks characters, not a value: digits, one point and a leading minus are allowed,
    // so "-" and "." pass while "+1" and "1e5" fail. isHex wants hex digits throughout, so "1e5"
    // passes and the "x" of "0x1A" fails.
    struct { const char* text; bool number; bool hex; } cases[] = {
        {"12", true, true}, {"-3.5", true, false}, {".5", true, false}, {"5.", true, false},
        {"-", true, false}, {".", true, false}, {"-.", true, false}, {"", false, false},
        {"+1", false, false}, {" 1", false, false}, {"1e5", false, true}, {"1.2.3", false, false},
        {"Ab09", false, true}, {"0x1A", false, false}, {"\xC3\xA9", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ystr(c.text).isNumber(), c.number) << c.text;
        EXPECT_EQ(ystr(c.text).isHex(), c.hex) << c.text;
    }
}

TEST(Ystr, ConversionsToNumbers) {
    // toInt and toFloat read the longest number at the start, after blanks, and give 0 when there
    // is none. hexToInt needs the whole text to be hex digits: "12g" gives 0, not 0x12. Eight F
    // digits fill 32 bits and come out as -1.
    struct { const char* text; int i; float f; int hex; } cases[] = {
        {"12abc", 12, 12.0f, 0x12ABC}, {"12g", 12, 12.0f, 0}, {"3.9", 3, 3.9f, 0}, {"  -42", -42, -42.0f, 0}, {"+7", 7, 7.0f, 0},
        {"abc", 0, 0.0f, 0xABC}, {"", 0, 0.0f, 0}, {"ff", 0, 0.0f, 255}, {"0x1A", 0, 26.0f, 0},
        {"-.5", 0, -0.5f, 0}, {"1e3", 1, 1000.0f, 0x1E3}, {"FFFFFFFF", 0, 0.0f, -1}, {"\t 8", 8, 8.0f, 0},
        {"--5", 0, 0.0f, 0}, {"+-5", 0, 0.0f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ystr(c.text).toInt(), c.i) << c.text;
        EXPECT_FLOAT_EQ(ystr(c.text).toFloat(), c.f) << c.text;
        EXPECT_EQ(ystr(c.text).hexToInt(), c.hex) << c.text;
    }
    // parseFloat reads what toFloat reads, and tells a text without a number from a zero.
    struct { const char* text; bool parsed; float value; } parses[] = {
        {"0", true, 0.0f}, {"-0.25x", true, -0.25f}, {" +2", true, 2.0f}, {"0x10", true, 16.0f},
        {"1e40", true, HUGE_VALF}, {".5", true, 0.5f}, {"", false, 7.0f}, {"abc", false, 7.0f},
        {"--5", false, 7.0f}, {"+-5", false, 7.0f}, {".", false, 7.0f}, {"-", false, 7.0f},
    };
    for (const auto& c : parses) {
        float value = 7.0f;
        EXPECT_EQ(ystr(c.text).parseFloat(value), c.parsed) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
    }
    // Values out of range stop at the int limits instead of wrapping. The lower limit is written
    // as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(ystr("99999999999").toInt(), 2147483647);
    EXPECT_EQ(ystr("-99999999999").toInt(), -2147483647 - 1);
}

TEST(Ystr, ConversionToBool) {
    for (const char* f : {"", "0", "false", "FALSE", "False"})
        EXPECT_FALSE(ystr(f).toBool()) << f;
    // toBool compares the whole text and does not evaluate it, so "00", " 0" and "0.0" are true
    // although their number is zero.
    for (const char* t : {"1", "no", "00", " 0", "0.0", "true", "falsey"})
        EXPECT_TRUE(ystr(t).toBool()) << t;
}

TEST(Ystr, SubstrSliceAndCharAt) {
    ystr text("abcdef");
    // A slice end of -1 keeps the text to its end; -2 drops the last character.
    EXPECT_EQ(text.slice(2, -1), "cdef");
    EXPECT_EQ(text.slice(0, -2), "abcde");
    EXPECT_EQ(text.substr(2, 2), "cd");
    // Only two characters remain after index 4, so the count of 10 is cut to fit. A count of -1
    // takes the rest.
    EXPECT_EQ(text.substr(4, 10), "ef");
    EXPECT_EQ(text.substr(1, -1), "bcdef");
    // A start equal to the size is allowed and gives an empty text; 7, one further, throws. charAt
    // is stricter and already throws at 6.
    EXPECT_EQ(text.substr(6, 1), "");
    EXPECT_EQ(text.charAt(5), "f");
    EXPECT_THROW(text.charAt(6), std::out_of_range);
    EXPECT_THROW(text.charAt(-1), std::out_of_range);
    EXPECT_THROW(text.substr(7, 1), std::out_of_range);
    EXPECT_THROW(text.slice(7, -1), std::out_of_range);
}

TEST(Ystr, Utf8Characters) {
    ystr text("a\xC3\xA9\xE2\x82\xAC"); // a, e acute, euro sign
    EXPECT_EQ(text.utf8Size(), 3);
    EXPECT_EQ(text.utf8Substr(1, 1), "\xC3\xA9");
    EXPECT_EQ(text.utf8Substr(1, 9), "\xC3\xA9\xE2\x82\xAC");
    // Unlike substr, a character index past the end gives an empty text and does not throw.
    EXPECT_EQ(text.utf8Substr(5, 1), "");
    int length = 0;
    // The offset counts bytes: "a" takes one and the next character two, so the euro sign starts
    // at 3.
    EXPECT_EQ(text.decodeUtf8At(3, &length), 0x20ACu);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(text.decodeUtf8At(0), 'a');
    EXPECT_EQ(ystr(std::string("ab\0c", 4)).utf8Size(), 2);
}

TEST(Ystr, TruncatedUtf8NeverStepsPastTheEnd) {
    ystr cut("a\xE2\x82"); // a three-byte sequence missing its last byte
    EXPECT_EQ(cut.utf8Size(), 2);
    EXPECT_EQ(cut.utf8Substr(1, 5), "\xE2\x82");
    EXPECT_EQ(cut.toUtf32().size(), 2u);
    int length = 0;
    cut.decodeUtf8At(1, &length);
    // The length covers the two bytes present, not the three the lead byte announces, so stepping
    // by it lands exactly on the end.
    EXPECT_EQ(length, 2);
    EXPECT_EQ(ystr("\xF0").toUtf16().size(), 1u);
    EXPECT_EQ(ystr("x").decodeUtf8At(5, &length), 0u);
    EXPECT_EQ(length, 0);
}

TEST(Ystr, Utf16AndUtf32Conversions) {
    ystr emoji("\xF0\x9F\x98\x80");
    // toUtf16 writes one unit per code point and keeps its low 16 bits: 0x1F600 becomes 0xF600.
    EXPECT_EQ(emoji.toUtf16(), std::u16string(1, char16_t(0xF600)));
    EXPECT_EQ(emoji.toUtf32(), std::u32string(1, char32_t(0x1F600)));
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    // Each surrogate is encoded by itself in three bytes, D83D as ED A0 BD. That is why the pair
    // survives the way back below.
    EXPECT_EQ(ystr::fromUtf16(pair), "\xED\xA0\xBD\xED\xB8\x80");
    EXPECT_EQ(ystr::fromUtf16(pair).toUtf16(), std::u16string(pair)); // round trip of a surrogate pair
    EXPECT_EQ(ystr::fromUtf16(nullptr), "");
    const unsigned int cps[] = {'h', 0xE9, 0x20AC, 0};
    EXPECT_EQ(ystr::fromUtf32(cps), "h\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(ystr::fromUtf32(static_cast<const unsigned int*>(nullptr)), "");
    // In an array a zero writes no bytes and does not end the text; for a plain pointer it is the
    // terminator.
    EXPECT_EQ(ystr::fromUtf32(yarray<unsigned int>{'a', 0, 'b'}), "ab");
    EXPECT_EQ(ystr::fromUtf32(ystr("x\xE2\x82\xAC").toUtf32().c_str()), "x\xE2\x82\xAC");
}

TEST(Ystr, FromCodePointWritesOneToSixBytes) {
    // The rows sit at length boundaries: 0x7FF is the last value in two bytes, 0xFFFF the last in
    // three, 0x200000 the first in five. Zero and anything above 31 bits write nothing.
    struct { unsigned int cp; const char* bytes; } cases[] = {
        {0, ""}, {0x41, "A"}, {0x7FF, "\xDF\xBF"}, {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"},
        {0x200000, "\xF8\x88\x80\x80\x80"}, {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"}, {0x80000000u, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ystr::fromCodePoint(c.cp), c.bytes) << std::hex << c.cp;
}

TEST(Ystr, FormatGrowsUpToItsLimit) {
    EXPECT_EQ(ystr::format("%s-%d-%.2f", "a", 5, 0.5), "a-5-0.50");
    std::string long300(300, 'x');
    EXPECT_EQ(ystr::format("%s", long300.c_str()), long300);
    // 32767 characters is the longest result returned. One more gives an empty text, not a clipped
    // one.
    std::string fits(32767, 'y');
    EXPECT_EQ(ystr::format("%s", fits.c_str()).size(), 32767u);
    std::string tooLong(32768, 'z');
    EXPECT_EQ(ystr::format("%s", tooLong.c_str()), "");
    std::string huge(40000, 'w');
    EXPECT_EQ(ystr::format("%s", huge.c_str()), "");
}

} // namespace
