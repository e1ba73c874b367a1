/*
 * Checks font lookup against the fonts installed on the machine: a name resolves to a file path,
 * the name list is sorted and free of repeats, and display names lose their parenthesised part.
 */
#include "merokttf/merokttf.h"

#include <gtest/gtest.h>

#include <algorithm>

// The fonts come from fonts-dejavu-core, installed by scripts/setup.
TEST(SystemFonts, FullNamesAndRegularFamilyNamesMapToTheirFiles)
{
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/";
    EXPECT_EQ(merokttf::getSystemFontFile("DejaVu Sans"), ystr(dejavu) + "DejaVuSans.ttf");
    EXPECT_EQ(merokttf::getSystemFontFile("DejaVu Sans Bold"), ystr(dejavu) + "DejaVuSans-Bold.ttf");
    EXPECT_EQ(merokttf::getSystemFontFile("DejaVu Sans Condensed"), ystr(dejavu) + "DejaVuSansCondensed.ttf");
    // A family whose regular face has another full name is found under both.
    EXPECT_EQ(merokttf::getSystemFontFile("DejaVu Math TeX Gyre"), ystr(dejavu) + "DejaVuMathTeXGyre.ttf");
    // A name that matches no font gives an empty string, not an exception.
    EXPECT_EQ(merokttf::getSystemFontFile("No Such Font"), "");
    EXPECT_EQ(merokttf::getSystemFontFile(""), "");
}

TEST(SystemFonts, NamesAreListedOnceInAscendingOrder)
{
    yarray<ystr> names = merokttf::getSystemFonts();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Comparing neighbours is enough to find every repeat, since the check above shows that equal
    // names stand together.
    EXPECT_TRUE(std::adjacent_find(names.begin(), names.end()) == names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), ystr("DejaVu Serif")), names.end());
    // A second call must give the same list, so repeated calls may not add to it.
    EXPECT_EQ(merokttf::getSystemFonts(), names);
}

TEST(SystemFonts, AnnotationInParenthesesIsCutFromTheDisplayName)
{
    // The cut falls at the first "(" and takes the blank before it: "Odd (A) Name (B)" becomes
    // "Odd". Without a "(" the name stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Arial (TrueType)", "Arial"},
        {"Courier 10,12,15", "Courier 10,12,15"},
        {"Cambria & Cambria Math (TrueType)", "Cambria & Cambria Math"},
        {"Odd (A) Name (B)", "Odd"},
        {"Plain", "Plain"},
        {"Unopened)", "Unopened)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merokttf::systemFontDisplayName(c.first), c.second) << c.first;
}
