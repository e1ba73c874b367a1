// Saving the variables diff: the engine's serializeDiff, CRC and atomic replacement of 5,000 changed
// variables (about 39 KB) against the same text built with snprintf and written in place by one
// fwrite, without a sync.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vorn/core/Vars.h>
#include <yktypes/numeric.h>

using namespace vorn;

namespace {

constexpr int variableCount = 5000;

VariableDictionary makeDictionary()
{
    VariableDictionary dictionary;
    for (int i = 0; i < variableCount; ++i) {
        Variable& variable = dictionary.variables[ystr::format("var_%05d", i)];
        variable.defaultValue = "0";
        variable.value = ystr::format("v%d", i * 7);
    }
    return dictionary;
}

std::string benchFolder()
{
    static std::string folder = [] {
        char pattern[] = "/tmp/vorn-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void VarsDiffSave_ours(benchmark::State& state)
{
    const VariableDictionary dictionary = makeDictionary();
    const ystr path = benchFolder() + "/ours.diff";
    for (auto _ : state)
        dictionary.saveDiff(path);
    std::remove(path.c_str());
    state.counters["limit"] = 3;
}

void VarsDiffSave_ref(benchmark::State& state)
{
    const VariableDictionary dictionary = makeDictionary();
    const std::string path = benchFolder() + "/ref.diff";
    for (auto _ : state) {
        std::string body;
        char line[256];
        for (const auto& entry : dictionary.variables) {
            if (entry.second.value == entry.second.defaultValue)
                continue;
            int length = std::snprintf(line, sizeof line, "%s: %s\n", entry.first.c_str(), entry.second.value.c_str());
            body.append(line, std::size_t(length));
        }
        char head[32];
        int headLength = std::snprintf(head, sizeof head, "crc: %X\n", unsigned(yktypes::crc32(body.data(), body.size())));
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            std::abort();
        std::fwrite(head, 1, std::size_t(headLength), file);
        std::fwrite(body.data(), 1, body.size(), file);
        std::fclose(file);
    }
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(VarsDiffSave_ours)->Name("VarsDiffSave/5000/ours");
BENCHMARK(VarsDiffSave_ref)->Name("VarsDiffSave/5000/ref");
