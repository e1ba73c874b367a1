// The sanitizer tree's test code keeps the checks of the libraries: a library's misaligned read or null
// member access, in an inline function the test uses too, is reported in the linked test. A library's
// float converted to int beyond int's range stops the run with either compiler.

#include "sharedinline.h"

#include <gtest/gtest.h>

namespace {

alignas(4) unsigned char bytes[8] = {1, 0, 0, 0, 2, 0, 0, 0};

TEST(SharedInlineTest, LibraryCallsOfTheTestsCopyKeepEveryCheck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test's own uses, which put the test's copies into the link.
    const sharedinline::Cell cell{7};
    ASSERT_EQ(sharedinline::intAt(bytes, 4), 2);
    ASSERT_EQ(sharedinline::valueOf(&cell), 7);
    ASSERT_EQ(sharedinline::libraryIntAt(bytes, 4), 2);

    EXPECT_DEATH(sharedinline::libraryIntAt(bytes, 1), "load of misaligned address");
    EXPECT_DEATH(sharedinline::libraryValueOf(nullptr), "member access within null pointer");
}

TEST(SanitizerChecks, AFloatBeyondIntsRangeConvertedInALibraryStopsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(sharedinline::libraryWholePart(-2.5f), -2);
    EXPECT_DEATH(sharedinline::libraryWholePart(1e10f), "outside the range of representable values");
}

} // namespace
