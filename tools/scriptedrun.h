#pragma once
// A scripted run of a program that draws in tarvo's window. The three runners (vorn-run, vorn-player,
// vorn-gallery) read their command lines here, so that --frames, --screenshot, --events, --seed and
// --help mean the same in each; the run's frame delegate stands in front of the program's own to
// count the frames, fix the clock (the frame step and tarvo's tick count), play the input list and save
// the last frame. A run that ends
// without playing its whole list, or without saving a screenshot it was asked for, says which and
// ends with status 1.

#include "inputscript.h"

#include <functional>

#include <tarvo/delegates.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace vorn_tools {

class ScriptedRun : public tarvo::UpdateDelegate {
public:
    enum class Option { NotMine, Taken, Bad };
    // A program's reading of an argument that is not one of the run's: Taken (with i moved past any
    // value it took), NotMine for an unknown option, Bad with the reason in error.
    using ArgumentReader = std::function<Option(const yarray<ystr>& args, int& i, ystr& error)>;

    // program: the program's name, also the log tag its screenshots and reports go under; synopsis:
    // what follows the name in the usage line; options: the usage lines of the program's own options
    // ("" for none).
    ScriptedRun(const char* program, const char* synopsis, const char* options)
        : tag(program), synopsis(synopsis), ownOptions(options) {}

    // Reads the command line (args[0] names the program): -h or --help prints the usage on standard
    // output and ends the program with 0; the run's options are taken here, every other argument goes
    // to readOwn. An unknown or bad argument, or an input list that cannot be read, ends the program
    // with 2 after saying why on standard error. Paths are taken from the current folder, so this runs
    // before the program moves into the game's folder.
    void readCommandLine(const yarray<ystr>& args, const ArgumentReader& readOwn);
    // Says why on standard error, followed by the usage, and ends the program with 2.
    [[noreturn]] void refuse(const ystr& reason) const;
    // Makes the game's folder the current folder; one that cannot be opened ends the program with 1
    // after naming it on standard error.
    void enterGameFolder(const ystr& folder) const;

    // Puts the run in front of the window's frame delegate; nothing when there is no window. With an
    // input list the window's pointer is the list's from now on.
    void attach();
    // While busy names what the program is busy with (a game loading its scene), the input list waits:
    // its steps and frame counts go on once busy answers "" again, however long that took on the wall
    // clock. The run's own frame count goes on. A run that ends while the list waits says why.
    void holdEventsWhile(std::function<ystr()> busy) { holdEvents = std::move(busy); }
    // Reseeds the random generators (the C library's and the script's) when --seed was given, logged.
    void reseed();
    // Whether the run counts its frames on a fixed clock (events, a frame count or a screenshot): each
    // frame is then 1/60 s long, and tarvo's tick count follows the frames from the command line on.
    bool hasFixedClock() const { return !events.empty() || frames > 0 || !screenshot.empty(); }
    // On a fixed clock: steps the program's own clocks (its sounds, say) after each frame by the frame's
    // time, as the run steps tarvo's.
    void stepAlongWith(std::function<void(float)> step) { clockStep = std::move(step); }

    bool onUpdate(float timeDelta) override;

    // 1 when the run failed (a step of the list not played, a screenshot not saved, or a list or a
    // screenshot asked for by a run that never reached its first frame), else 0.
    int exitStatus();
    int getFrames() const { return frames; }
    bool isScripted() const { return !events.empty(); }
    const InputScript& getScript() const { return script; }

private:
    Option takeOption(const yarray<ystr>& args, int& i, ystr& error);
    void printUsage(FILE* out) const;
    // The run's last frame: reports what the list left unplayed and saves the screenshot.
    void finish();

    const char* tag;
    const char* synopsis;
    const char* ownOptions;
    tarvo::UpdateDelegate* program = nullptr;
    int frames = 0; // 0: until the window closes
    int frame = 0;
    int seed = -1;  // -1: the seed the program picks
    ystr screenshot;
    ystr events;
    InputScript script;
    std::function<ystr()> holdEvents;
    std::function<void(float)> clockStep;
    bool finished = false;
    bool failed = false;
};

} // namespace vorn_tools
