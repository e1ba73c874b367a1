#include "yktypes/numeric.h"
#include "yktypes/random.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// First checksums from several threads at once (the table is built on first use) are all right,
// and the shared generator hands out values from any thread.
TEST(SharedState, ChecksumsAndRandomValuesFromManyThreads) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 200; ++i) {
                if (yktypes::crc32("123456789", 9) != 0xCBF43926u)
                    ++wrong;
                int r = yktypes::randomInt();
                if (r < 0 || r > yktypes::RANDOM_MAX)
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
