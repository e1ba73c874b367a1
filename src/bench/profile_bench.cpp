// Profiles: saving 5,000 variables with 1,000 of them changed (sync, serialize, CRC, backup of the old
// diff, atomic write) against writing the same final bytes once with replaceFile; and a sync that finds
// one change among 5,000 variables against copying a map of 5,000 text pairs.

#include <cstdlib>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vorn/core/Config.h>
#include <vorn/core/Engine.h>
#include <vorn/core/Profile.h>
#include <vorn/core/Vars.h>
#include <yktypes/atomicfile.h>
#include <yktypes/path.h>
#include <yktypes/testing/silencedstdout.h>

using namespace vorn;

namespace {

using yktypes::testing::SilencedStdout;

constexpr int variableCount = 5000;

// The game's variables and a user folder of the benchmark's own, made once.
const ystr& benchUserFolder()
{
    static const ystr folder = [] {
        SilencedStdout quiet; // the log writes every line there
        char pattern[] = "/tmp/vorn-bench-profile-XXXXXX";
        const char* made = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", made ? made : "/tmp", 1);
        cfgMap()["title"] = "Profile Bench";
        globalVariables() = VariableDictionary();
        for (int i = 0; i < variableCount; ++i)
            VariableDictionary::createVariable(ystr::format("var_%05d", i), "0", true);
        createSystemVariables();
        return getUserFolder();
    }();
    return folder;
}

// Gives every fifth variable a value of the round, so that each round changes 1,000 of them.
void changeVariables(int round)
{
    int i = 0;
    for (auto& entry : globalVariables().variables)
        if (i++ % 5 == 0)
            entry.second.value = ystr::format("r%d", round);
}

void ProfileSave_ours(benchmark::State& state)
{
    const ystr user = benchUserFolder();
    yktypes::Dir::remove(user + "Bench");
    yktypes::Dir::create(user + "Bench", 0700);
    SilencedStdout quiet; // every save logs
    Profile profile("Bench");
    profile.sync();
    // Rounds go on across runs, so that every round changes the values the profile last saw.
    static int round = 0;
    for (auto _ : state) {
        changeVariables(++round);
        if (!profile.saveToFile())
            state.SkipWithError("nothing saved");
    }
    state.counters["limit"] = 3;
}

void ProfileSave_ref(benchmark::State& state)
{
    const ystr user = benchUserFolder();
    changeVariables(1);
    const ystr text = globalVariables().serializeDiff();
    const ystr path = user + "ref.diff";
    for (auto _ : state)
        yktypes::replaceFile(path, text.data(), text.size());
}

void ProfileSync_ours(benchmark::State& state)
{
    benchUserFolder();
    SilencedStdout quiet; // the dirty profile saves itself when it goes
    Profile profile("Bench");
    profile.sync();
    Variable& changing = globalVariables().getVariable("var_02500");
    static int round = 0;
    for (auto _ : state) {
        changing.value = ystr::format("s%d", ++round);
        profile.sync();
    }
    state.counters["limit"] = 3;
}

void ProfileSync_ref(benchmark::State& state)
{
    benchUserFolder();
    std::map<std::string, std::string> values;
    for (const auto& entry : globalVariables().variables)
        values[entry.first] = entry.second.value;
    for (auto _ : state) {
        std::map<std::string, std::string> copy = values;
        benchmark::DoNotOptimize(copy);
    }
}

} // namespace

BENCHMARK(ProfileSave_ours)->Name("ProfileSave/5000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ProfileSave_ref)->Name("ProfileSave/5000/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(ProfileSync_ours)->Name("ProfileSync/5000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ProfileSync_ref)->Name("ProfileSync/5000/ref")->Unit(benchmark::kMicrosecond);
