#pragma once
// Games played by a script to moments of their play, where each case runs a script statement as a game's
// own script would and the game plays on: the sweep (demo_sweep_test.cpp), whose cases destroy the UI
// objects, and the hostile game (hostile_test.cpp), whose cases arm its hooks to turn on the engine that
// calls them. A case ends refused (its statement raised a Lua error) or done with the game going on (the
// game's own scripts may stop on the error screen); never in a sanitizer report, a crash, a fatal stop, a
// hang or an error the engine's own code raised on the error screen (a look-up that threw, say); where the
// play asks for it, never with a switch stalled or a state that contradicts itself.
//
// A game is played once, in a process of its own. At each moment a fork of it holds the moment while the
// play goes on, and each case is a fork of that holder: a fault is the case's alone, and the play is
// shared. A fork keeps only the thread that forked, so the run mutes the audio (no mixer threads), has
// llvmpipe draw in the calling thread, has no display connection (SDL's offscreen driver) and forks only
// while the texture loader is idle (its reader starts again on demand) and the video manager's workers
// are stopped (the play and each case start them again after the fork); a moment where any other thread
// is left is not held. The player's data folder is reached through a descriptor, and each case gets a
// copy of it, so that cases saving the profile at the same time never meet. A case that hangs is tried
// once more in a fresh fork before it counts as a hang.
//
// VORN_SWEEP_MOMENTS (a regular expression) picks moments, VORN_SWEEP_JOBS the processes at work at once
// (2 by default), VORN_SWEEP_REPORT names a file that gets every case's outcome and the faults,
// VORN_SWEEP_KEEP a folder that keeps the run's files (the output of each faulty case), VORN_SWEEP_SHOTS a
// folder that gets a screenshot of each moment.

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace vorn_sweep {

// A part of the way to a moment: input played until its list ends (held while a scene loads), then a
// script statement, as a game's own script would run it.
struct Stage {
    Stage(std::string events, std::string lua = "") : events(std::move(events)), lua(std::move(lua)) {}
    std::string events;
    std::string lua;
};

struct Moment {
    Moment(std::string name, std::vector<Stage> way, std::string part = "", bool waitForLoading = true,
           std::string playOn = "")
        : name(std::move(name)), way(std::move(way)), part(std::move(part)), waitForLoading(waitForLoading),
          playOn(std::move(playOn))
    {
    }
    std::string name;
    std::vector<Stage> way; // from the moment before
    // What the play's cases take at this moment in the fixed part (the sweep: a pattern of the objects'
    // full names; the hostile game: the moment's name in the game); "" leaves the moment to the whole run.
    std::string part;
    bool waitForLoading; // the moment is not in the middle of a scene switch
    std::string playOn;  // the input after each case ("": the play's)
};

// One case: what it turns on, how, and the statement that does it.
struct Case {
    std::string subject; // an object's full name, a hook's call site
    std::string mode;    // destroy, destroyChildren; the act of a hostile hook
    // The statement: returns the case's answer, "refused: <error>" for a call the engine refused.
    std::string lua;
    // A line the case's output must hold, the sign that the case reached what it is about ("": none).
    std::string reached;
};

// A game played through its moments in one process; each moment's cases are forks of it taken there.
struct Play {
    Play(std::string name, std::string game, std::string title, std::string settings, std::vector<Moment> moments)
        : name(std::move(name)), game(std::move(game)), title(std::move(title)), settings(std::move(settings)),
          moments(std::move(moments))
    {
    }
    std::string name;
    std::string game;     // the game's folder
    std::string title;    // the game's title: its folder under the player's data folder
    std::string settings; // the player's settings (vorn.cfg in its data folder)
    std::vector<Moment> moments;
    // What the game plays after each case's statement, and the fewest frames a case plays on.
    std::string playOn;
    int playOnFrames = 100;
    // An error screen that comes up during a case is dismissed (its Continue), so that what the case set
    // going plays out.
    bool dismissErrors = false;
    // Every switch a case sets going must finish: at its end no scene still loads, no transition is
    // under way and the active scene shows (unless the error screen stopped the game). A case waits for
    // that, up to its frame limit; a switch still unfinished then has stalled.
    bool switchesFinish = false;
    // A statement run at each case's end: "" when the game's state agrees with itself, else what
    // contradicts what ("": nothing is checked).
    std::string check;
    // The cases of a moment, listed in its holder from the game as it is there; whole: the whole run,
    // else the moment's part.
    std::function<std::vector<Case>(const Moment&, bool whole)> cases;
};

struct Options {
    bool whole = false;           // every moment, not only those with a part
    std::regex chosen{"."};       // the moments' names (VORN_SWEEP_MOMENTS)
    int jobs = 2;                 // VORN_SWEEP_JOBS
    std::string keep;             // VORN_SWEEP_KEEP
    static Options fromEnvironment(bool whole);
};

// The verdict of one case.
struct Outcome {
    std::string moment, subject, mode, verdict, outcome, detail;
};

struct Results {
    std::vector<Outcome> outcomes;
    std::vector<std::string> failures; // plays or moments that did not get to their cases
    std::string report;                // every case: moment, subject, mode, outcome, the detail's first line
    std::string faults;                // the faulty cases with their details
    int faulty = 0;
};

// Plays the chosen moments of the plays, each play in a process of its own, and judges every case;
// prints what it took and every case's outcome.
Results run(const std::vector<Play>& plays, const Options& options);

} // namespace vorn_sweep
