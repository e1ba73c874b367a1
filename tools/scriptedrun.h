#pragma once
// A scripted run of a program that draws in tarvo's window: the options both the engine's runner and
// the player take (--frames, --screenshot, --events, --seed), and the frame delegate that stands in
// front of the program's own to count the frames, fix the clock, play the input list and save the
// last frame.

#include "inputscript.h"

#include <functional>

#include <tarvo/delegates.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace vorn_tools {

// The lines of the usage text that describe the options of a scripted run.
extern const char* const scriptedRunUsage;

class ScriptedRun : public tarvo::UpdateDelegate {
public:
    // tag: the log tag of the program (screenshots are logged under it).
    explicit ScriptedRun(const char* tag) : tag(tag) {}

    enum class Option { NotMine, Taken, Bad };
    // Takes the option at args[i] and its value (i moves past the value). NotMine for anything that is
    // not one of the four options; Bad, with the reason in error, for a missing or unusable value.
    Option takeOption(const yarray<ystr>& args, int& i, ystr& error);
    // After the options: reads the input list (false with the line named in error) and picks the
    // frame of a screenshot when no count was given. Paths are taken from the current folder, so this
    // runs before the program moves into the game's folder.
    bool prepare(ystr& error);

    // Puts the run in front of the window's frame delegate; nothing when there is no window.
    void attach();
    // While busy answers true (a game loading its scene), the input list waits: its steps and frame
    // counts go on once the program is ready for input again, however long the loading took on the wall
    // clock. The run's own frame count goes on.
    void holdEventsWhile(std::function<bool()> busy) { holdEvents = std::move(busy); }
    // Reseeds the random generators (the C library's and the script's) when --seed was given, logged.
    void reseed();

    bool onUpdate(float timeDelta) override;

    // 1 when a screenshot could not be saved, else 0.
    int exitStatus() const { return failed ? 1 : 0; }
    int getFrames() const { return frames; }
    bool isScripted() const { return !events.empty(); }
    const InputScript& getScript() const { return script; }

private:
    bool fixedClock() const { return !events.empty() || frames > 0 || !screenshot.empty(); }

    const char* tag;
    tarvo::UpdateDelegate* program = nullptr;
    int frames = 0; // 0: until the window closes
    int frame = 0;
    int seed = -1;  // -1: the seed the program picks
    ystr screenshot;
    ystr events;
    InputScript script;
    std::function<bool()> holdEvents;
    bool failed = false;
};

} // namespace vorn_tools
