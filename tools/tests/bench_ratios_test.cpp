// scripts/bench-ratios, the README's benchmark command: the pairs of a report with their ratios and
// limits, and a run of the engine's action-map benchmarks, whose report must reach it unspoilt.
#include <gtest/gtest.h>

#include <string>

#include <yktypes/testing/tempdir.h>

#include "screenshottesting.h"

namespace {

int runScript(const std::vector<std::string>& args, const yktypes::testing::TempDir& folder, std::string& output)
{
    const std::string file = folder / "output.txt";
    const int status = vorn_tools::testing::runProgram(BENCH_RATIOS, args, {}, file);
    output = yktypes::testing::slurp(file);
    return status;
}

TEST(BenchRatios, PrintsEachPairsMedianRatioAndMarksThoseOverTheirLimit)
{
    const yktypes::testing::TempDir folder;
    // Three runs of one pair (the aggregate lines are left out), a pair within its limit, a pair without
    // one, a benchmark without its partner and a pair whose runs stopped on an error (their time is 0).
    const std::string report = folder.write("report.json", R"({"benchmarks": [
        {"name": "Decode/64/ours", "run_name": "Decode/64/ours", "run_type": "iteration", "real_time": 9, "limit": 1.5},
        {"name": "Decode/64/ours", "run_name": "Decode/64/ours", "run_type": "iteration", "real_time": 3, "limit": 1.5},
        {"name": "Decode/64/ours", "run_name": "Decode/64/ours", "run_type": "iteration", "real_time": 4, "limit": 1.5},
        {"name": "Decode/64/ours_mean", "run_name": "Decode/64/ours", "run_type": "aggregate", "real_time": 1},
        {"name": "Decode/64/ref", "run_name": "Decode/64/ref", "run_type": "iteration", "real_time": 2},
        {"name": "Copy/ours", "run_type": "iteration", "real_time": 2.5, "limit": 2},
        {"name": "Copy/ref", "run_type": "iteration", "real_time": 2},
        {"name": "Blend/ours", "run_type": "iteration", "real_time": 1},
        {"name": "Blend/ref", "run_type": "iteration", "real_time": 4},
        {"name": "Lonely/ours", "run_type": "iteration", "real_time": 1},
        {"name": "Load/ours", "run_type": "iteration", "real_time": 0, "limit": 8, "error_occurred": true,
         "error_message": "Dataset 'bench'\n  doesn't exist!"},
        {"name": "Load/ref", "run_type": "iteration", "real_time": 3}
    ]})");
    std::string output;
    EXPECT_EQ(runScript({"--json", report}, folder, output), 1);
    EXPECT_EQ(output, "Blend  ours=1 ref=4  ratio=0.250\n"
                      "Copy  ours=2.5 ref=2  ratio=1.250\n"
                      "Decode/64  ours=4 ref=2  ratio=2.000  OVER (limit 1.5)\n"
                      "Load  FAILED (ours: Dataset 'bench' doesn't exist!)\n");

    const std::string none = folder.write("none.json", R"({"benchmarks": [{"name": "Solo", "real_time": 1}]})");
    EXPECT_EQ(runScript({"--json", none}, folder, output), 2);
    EXPECT_EQ(output, "no ours/ref pairs found\n");
    EXPECT_EQ(runScript({"--json", folder / "missing.json"}, folder, output), 2);
    EXPECT_NE(output.find("bench-ratios: "), std::string::npos) << output;
}

#ifdef BENCH_VORN
TEST(BenchRatios, RunsTheActionMapBenchmarksWhoseLogStaysOutOfTheReport)
{
    const yktypes::testing::TempDir folder;
    std::string output;
    ASSERT_EQ(runScript({BENCH_VORN, "--benchmark_filter=ActionMapLoad", "--benchmark_min_time=0.001"}, folder, output), 0)
        << output;
    EXPECT_EQ(output.rfind("ActionMapLoad/300  ours=", 0), 0u) << output;
    EXPECT_EQ(output.find("[vorn]"), std::string::npos) << output;
}
#endif

} // namespace
