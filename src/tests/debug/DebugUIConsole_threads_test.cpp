// The console's log listener meeting threads that log (also run under ThreadSanitizer): four threads log
// while the main thread updates the open console, logs and runs commands; nothing deadlocks, every
// thread's lines keep their order, and the log ends with the newest 100 lines.

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <vorn/testing/consoletesting.h>
#include <yktypes/log.h>

using namespace vorn;

namespace {

using vorn::testing::ConsoleTest;

constexpr int kThreads = 4;
constexpr int kLinesPerThread = 10000;

TEST_F(ConsoleTest, ThreadsLoggingWhileTheMainThreadUpdatesKeepTheNewestHundredLines)
{
    openConsole();
    yktypes::Log::setCallback(&DebugUI_Console::onLog);
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &running] {
            const ystr tag = "worker" + std::to_string(t);
            for (int i = 0; i < kLinesPerThread; ++i)
                yktypes::Log::write(tag, std::to_string(i), yktypes::Log::INFO);
            --running;
        });
    }
    int round = 0;
    while (running.load() > 0) {
        console->update(1.0f / 60.0f);
        yktypes::Log::write("main", "round " + std::to_string(round), yktypes::Log::INFO);
        // A command that logs from the main thread while the workers log.
        if (round % 25 == 0)
            submit("vorn.log('command " + std::to_string(round) + "')");
        // Every worker's lines arrive in the order it logged them.
        std::map<std::string, int> last;
        for (const ystr& line : console->getLogLines()) {
            const size_t end = line.find(":[/c] ");
            if (line.compare(0, 3, "[c:") != 0 || end == std::string::npos || line.find("]worker") != 9)
                continue;
            const std::string worker = line.substr(10, end - 10);
            const int number = std::stoi(line.substr(end + 6));
            auto found = last.find(worker);
            ASSERT_TRUE(found == last.end() || found->second < number) << line;
            last[worker] = number;
        }
        ++round;
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < 150; ++i)
        yktypes::Log::write("final", std::to_string(i), yktypes::Log::INFO);
    yktypes::Log::setCallback(nullptr);
    console->update(0.0f);
    const yarray<ystr>& lines = console->getLogLines();
    ASSERT_EQ(lines.size(), 100u);
    const std::string colour = DebugUI_Console::categoryColor("[final");
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(lines[i], "[c:" + colour + "]final:[/c] " + std::to_string(50 + i));
    EXPECT_TRUE(console->getPendingLines().empty());
}

} // namespace
