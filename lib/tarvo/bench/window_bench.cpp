// Queueing and dispatching input: the window's queues against a plain std::deque push/pop loop
// over the same records and the same delegates.

#include <tarvo/window.h>

#include <benchmark/benchmark.h>

#include <deque>

namespace {

constexpr int kRecords = 100000;

class BenchWindow : public tarvo::Window {
public:
    int getWidth() override { return 800; }
    int getHeight() override { return 600; }
    void* getNativeHandle() override { return nullptr; }
    void flushFrame() override {}
};

class Counter : public tarvo::KeyboardDelegate, public tarvo::MouseDelegate {
public:
    long keys = 0;
    long mouse = 0;
    void onKeyDown(int keyCode) override { keys += keyCode; }
    void onMouseMove() override { ++mouse; }
    void onMouseUp(int button) override { mouse += button; }
};

// Half the records are keys, half mouse records alternating move and release (so none collapse).
void BM_DispatchInput_ours(benchmark::State& state) {
    BenchWindow window;
    Counter counter;
    window.keyboardDelegate = &counter;
    window.mouseDelegate = &counter;
    for (auto _ : state) {
        for (int i = 0; i < kRecords / 2; ++i) {
            window.enqueueKeyEvent(tarvo::KeyEvent::Down, 0x41, 0);
            window.enqueueMouseEvent(i % 2 ? tarvo::MouseEvent::Up : tarvo::MouseEvent::Move, float(i), 1.0f, 1);
        }
        window.pumpEvents();
    }
    benchmark::DoNotOptimize(counter.keys + counter.mouse);
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["limit"] = 2.0;  // two virtual layers per record: the dispatch slot and the delegate
}
BENCHMARK(BM_DispatchInput_ours)->Name("DispatchInput/ours");

void BM_DispatchInput_ref(benchmark::State& state) {
    std::deque<tarvo::KeyEvent> keys;
    std::deque<tarvo::MouseEvent> mouse;
    Counter counter;
    tarvo::KeyboardDelegate* keyboard = &counter;
    tarvo::MouseDelegate* pointer = &counter;
    benchmark::DoNotOptimize(keyboard);  // called through the interfaces, as the window does
    benchmark::DoNotOptimize(pointer);
    vtypes::Vector2 position;
    for (auto _ : state) {
        for (int i = 0; i < kRecords / 2; ++i) {
            keys.push_back(tarvo::KeyEvent{tarvo::KeyEvent::Down, 0x41, 0});
            mouse.push_back(
                tarvo::MouseEvent{i % 2 ? tarvo::MouseEvent::Up : tarvo::MouseEvent::Move, float(i), 1.0f, 1});
        }
        while (!keys.empty()) {
            const tarvo::KeyEvent e = keys.front();
            keys.pop_front();
            if (e.type == tarvo::KeyEvent::Down) keyboard->onKeyDown(e.keyCode);
        }
        while (!mouse.empty()) {
            const tarvo::MouseEvent e = mouse.front();
            mouse.pop_front();
            position = vtypes::Vector2(e.x, e.y);
            if (e.type == tarvo::MouseEvent::Move) {
                pointer->onMouseMove();
            } else {
                pointer->onMouseUp(e.button);
            }
        }
    }
    benchmark::DoNotOptimize(position);
    benchmark::DoNotOptimize(counter.keys + counter.mouse);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DispatchInput_ref)->Name("DispatchInput/ref");

}  // namespace
