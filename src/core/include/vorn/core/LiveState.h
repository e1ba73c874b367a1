#pragma once

namespace vorn {

// The live instance of one layer's state (CoreState, ObjectsState …): made on first use, destroyed by
// destroy(), after which the next use makes a fresh one. Its pointer is the one place the state is
// reached from; the engine's start-up and teardown (vorn/engine/EngineState.h) make and destroy the
// layers' states in order.

template <class State>
class LiveState {
public:
    static State& get()
    {
        if (!live)
            live = new State();
        return *live;
    }
    // The live instance, or null when there is none (nothing is made).
    static State* find() { return live; }
    static void destroy()
    {
        State* state = live;
        delete state;
        live = nullptr;
    }

private:
    static inline State* live = nullptr;
};

} // namespace vorn
