#include <vorn/FatalReport.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <tarvo/messagebox.h>

namespace {

// Answers every box with OK after writing what it was asked to show to standard error, where the
// death test reads it.
void answerBoxesOnStderr()
{
    tarvo::setMessageBoxPresenter([](const tarvo::MessageBoxRequest& request) {
        std::fprintf(stderr, "box title=<%s> icon=%d text=<%s>\n", request.title.c_str(),
                     static_cast<int>(request.icon), request.text.c_str());
        std::fflush(stderr);
        return int(tarvo::MessageBoxButton::OK);
    });
}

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
        "box title=<VORN ERROR!> icon=1 text=<An error has ocurred!\n\nDetails:\n"
        "\\[Session.cpp:12\\] the interface dataset could not be loaded\n---------------\n"
        "Please check .*Sorry for the inconvenience!>");
}

} // namespace
