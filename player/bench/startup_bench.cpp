// The player's start-up and teardown as a program: vorn-player --frames 1 on the engine's test game
// laid over with the seek game, which gives it a start scene (no cross-promotion data, so no landing
// page), against the engine's runner vorn-run --frames 1 on the same folder. Both run as child
// processes from start to exit; the player adds its lock, its UI root and its scene type on top of the
// same engine. The time that counts is the wall clock (the children's work is not this process's CPU
// time); a round of about ten runs passes the library's real-time limit.

#include <sys/stat.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <yktypes/testing/tempdir.h>

#include "screenshottesting.h"

namespace {

void runGame(benchmark::State& state, const std::string& program)
{
    const yktypes::testing::TempDir folder;
    const std::string game = folder / "seek";
    vorn_tools::testing::copyGame(std::string(VORN_FIXTURES) + "/game", std::string(VORN_TOOLS_TEST_DATA) + "/seekgame",
                                  game);
    const std::vector<std::string> args = {game, "--frames", "1"};
    mkdir((folder / "run").c_str(), 0700);
    const std::vector<std::string> environment = {"SDL_VIDEODRIVER=offscreen", "DISPLAY=", "WAYLAND_DISPLAY=",
                                                  "XDG_DATA_HOME=" + folder.path,
                                                  "XDG_RUNTIME_DIR=" + (folder / "run")};
    for (auto _ : state) {
        if (vorn_tools::testing::runProgram(program, args, environment, folder / "output.txt") != 0) {
            state.SkipWithError((program + " failed: " + yktypes::testing::slurp(folder / "output.txt")).c_str());
            break;
        }
    }
    state.counters["limit"] = 1.3;
}

void PlayerStartup_ours(benchmark::State& state)
{
    runGame(state, VORN_PLAYER);
}

void PlayerStartup_ref(benchmark::State& state)
{
    runGame(state, VORN_RUN);
}

} // namespace

BENCHMARK(PlayerStartup_ours)->Name("PlayerStartup/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PlayerStartup_ref)->Name("PlayerStartup/ref")->Unit(benchmark::kMillisecond);
