// Raising and running queued events against a plain queue of function objects.

#include "tarvoui/dataset.h"
#include "tarvoui/object.h"
#include "tarvoui/testing/uitesting.h"
#include "yktypes/testing/silencedstdout.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <functional>

namespace {

// Both benchmarks queue the whole batch of 100,000 events first and drain it afterwards, so one
// iteration times raising and running together. One side goes through an object's registered
// handler and the framework's event step, the other through a deque of closures; the handlers only
// add to a counter.
constexpr int kEvents = 100000;

class Counter : public tarvoui::Event {
public:
    void execute(tarvoui::EventInfo* info) override { count += info->keyCode + 1; }
    long long count = 0;
};

void TriggerAndProcess_ours(benchmark::State& state) {
    {
        yktypes::testing::SilencedStdout quiet;
        tarvoui::init();
    }
    auto* dataset = new tarvoui::Dataset("", "bench");
    dataset->load();
    auto* object = new tarvoui::Object("button", vtypes::Rectangle(0, 0, 10, 10));
    dataset->registerObjects(object);
    auto* counter = new Counter;
    object->registerEvent("Click", counter);
    object->registerEvent("MouseDown", new Counter);
    object->registerEvent("MouseUp", new Counter);
    auto round = [object] {
        for (int i = 0; i < kEvents; ++i)
            object->triggerEvent(tarvoui::Event::Click, nullptr);
        tarvoui::processEvents();
    };
    // At 256 records a block, 100,000 waiting calls fill 390 blocks and 160 records of one more,
    // which this untimed round reserves.
    round();  // the queue's storage grows once, then is reused frame after frame
    for (auto _ : state)
        round();
    benchmark::DoNotOptimize(counter->count);
    state.counters["limit"] = 3.0;
    // Lives until the function returns, so it also covers destroy(); the earlier one ended with
    // its block, before timing began.
    yktypes::testing::SilencedStdout quiet;
    tarvoui::destroy();
}

void TriggerAndProcess_ref(benchmark::State& state) {
    std::deque<std::function<void()>> queue;
    long long count = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i)
            queue.push_back([&count] { count += 1; });
        while (!queue.empty()) {
            // Moved out first because pop_front destroys the element; the local keeps the callable
            // alive while it runs.
            std::function<void()> call = std::move(queue.front());
            queue.pop_front();
            call();
        }
    }
    benchmark::DoNotOptimize(count);
}

}  // namespace

BENCHMARK(TriggerAndProcess_ours)->Name("TriggerAndProcess/100000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TriggerAndProcess_ref)->Name("TriggerAndProcess/100000/ref")->Unit(benchmark::kMillisecond);
