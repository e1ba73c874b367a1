// The one test of the script tables: each file of a binary that has tables instantiates ScriptTest with its
// rows. Defined once for the binary, as each definition would run every table again.

#include <gtest/gtest.h>
#include <vorn/testing/luatesting.h>

namespace vorn::testing {

TEST_P(ScriptTest, GivesTheValueOrTheError)
{
    StackBalance balance(L);
    EXPECT_EQ(outcome(GetParam().code), GetParam().expected) << GetParam().code;
}

} // namespace vorn::testing
