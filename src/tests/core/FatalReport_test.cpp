#include <vorn/core/FatalReport.h>

#include <cstdlib>

#include <gtest/gtest.h>
#include <vorn/testing/luatesting.h>

using namespace vorn;

namespace {

using vorn::testing::answerBoxesOnStderr;

TEST(FatalReportDeathTest, ShowsVornErrorBoxWithTheMessageAndExitsWithFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    yktypes::exception error("the interface dataset could not be loaded", "Session.cpp", 12);
    EXPECT_EXIT(
        {
            answerBoxesOnStderr();
            reportFatalException(error);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        // Before the box, standard error names the game folder (an error without a data file names no file).
        "\\[vorn\\] ERROR: Stopped on an error in the game folder '/[^']*': \\[Session.cpp:12\\] the interface "
        "dataset could not be loaded\n"
        "box title=<VORN ERROR!> icon=1 text=<An error has ocurred!\n\nDetails:\n"
        "\\[Session.cpp:12\\] the interface dataset could not be loaded\n---------------\n"
        "Please check .*Sorry for the inconvenience!>");
}

} // namespace
