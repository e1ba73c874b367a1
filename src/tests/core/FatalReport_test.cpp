/*
 * Checks what a fatal exception leaves for the user to read. One test runs reportFatalException in
 * a child process, with the log and the error box written to standard error, where a pattern can
 * match them along with the exit code. The other calls reportFatalErrorPlace in the test process
 * and captures both output streams.
 */
#include <vorn/core/FatalReport.h>

#include <cstdlib>

#include <gtest/gtest.h>
#include <vorn/testing/luatesting.h>

using namespace vorn;

namespace {

using vorn::testing::answerBoxesOnStderr;
using vorn::testing::logOnStderr;

TEST(FatalReportDeathTest, ShowsVornErrorBoxWithTheMessageAndExitsWithFailure)
{
    // The threadsafe style starts the test binary afresh for the child instead of carrying on from
    // a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    yktypes::exception error("the interface dataset could not be loaded", "Session.cpp", 12);
    EXPECT_EXIT(
        {
            answerBoxesOnStderr();
            logOnStderr();
            reportFatalException(error);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        // Before the box, the log names the game folder (an error without a data file names no file).
        "\\[vorn\\] ERROR: Stopped on an error in the game folder '/[^']*': \\[Session.cpp:12\\] the interface "
        "dataset could not be loaded\n"
        "box title=<VORN ERROR!> icon=1 text=<An error has ocurred!\n\nDetails:\n"
        "\\[Session.cpp:12\\] the interface dataset could not be loaded\n---------------\n"
        "Please check .*Sorry for the inconvenience!>");
}

TEST(FatalReport, ThePlaceOfTheErrorIsPrintedOnce)
{
    // The log prints it on standard output; nothing repeats it on standard error.
    yktypes::exception error("boom", "Chapter.cpp", 3);
    error.setDataFile("data/chapters/a/a.datadef");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    reportFatalErrorPlace(error);
    const std::string output = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    const std::string line = "[vorn] ERROR: Stopped on an error in the game folder '";
    ASSERT_NE(output.find(line), std::string::npos) << output;
    // The search resumes one character after the first hit, so npos means there is no second copy
    // in either stream.
    EXPECT_EQ(output.find(line, output.find(line) + 1), std::string::npos) << output;
    EXPECT_NE(output.find("', file 'data/chapters/a/a.datadef': [Chapter.cpp:3] boom\n"), std::string::npos) << output;
}

} // namespace
