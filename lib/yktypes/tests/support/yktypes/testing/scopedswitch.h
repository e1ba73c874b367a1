#pragma once
// Turns a process-wide switch on (a setter taking a bool, such as a library's fixed clock) for the life
// of the guard and off again however the scope is left: its end, a failed ASSERT that returns early, an
// exception. A test that turned it off only on its last line would leave it on for every later test of
// the binary, and one failure would show up as others.

namespace yktypes::testing {

class ScopedSwitch {
public:
    explicit ScopedSwitch(void (*turn)(bool)) : turn(turn) { turn(true); }
    ~ScopedSwitch() { turn(false); }
    ScopedSwitch(const ScopedSwitch&) = delete;
    ScopedSwitch& operator=(const ScopedSwitch&) = delete;

private:
    void (*const turn)(bool);
};

} // namespace yktypes::testing
