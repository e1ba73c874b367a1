// The Lua console's log listener: four threads writing 25,000 log lines each with the console's listener
// installed, against the same lines with no listener. The listener runs inside the log's lock, so what it
// costs every logging thread waits for. The benchmark's own
// thread is one of the four, so that its time is the writing's.

#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <vorn/debug/DebugUIConsole.h>
#include <yktypes/log.h>
#include <yktypes/testing/silencedstdout.h>

using namespace vorn;

namespace {

using yktypes::testing::SilencedStdout;

constexpr int kThreads = 4;
constexpr int kLinesPerThread = 25000;

void writeLines(int thread)
{
    const ystr tag = "bench" + std::to_string(thread);
    const ystr message = "a log line of an ordinary length, as the engine writes them";
    for (int i = 0; i < kLinesPerThread; ++i)
        yktypes::Log::write(tag, message, yktypes::Log::INFO);
}

void writeLinesOnFourThreads()
{
    std::vector<std::thread> threads;
    for (int t = 1; t < kThreads; ++t)
        threads.emplace_back(writeLines, t);
    writeLines(0);
    for (std::thread& thread : threads)
        thread.join();
}

void ConsoleLogListener_ours(benchmark::State& state)
{
    SilencedStdout quiet; // the log writes every line there
    DebugUI_Console console;
    yktypes::Log::setCallback(&DebugUI_Console::onLog);
    for (auto _ : state)
        writeLinesOnFourThreads();
    yktypes::Log::setCallback(nullptr);
    benchmark::DoNotOptimize(console.getPendingLines());
    state.counters["limit"] = 1.3;
}

void ConsoleLogListener_ref(benchmark::State& state)
{
    SilencedStdout quiet;
    yktypes::Log::setCallback(nullptr);
    for (auto _ : state)
        writeLinesOnFourThreads();
}

} // namespace

BENCHMARK(ConsoleLogListener_ours)->Name("ConsoleLogListener/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ConsoleLogListener_ref)->Name("ConsoleLogListener/ref")->Unit(benchmark::kMillisecond);
