// vorn-player: the shipped player. It takes the single-instance lock "VORN", runs the standard main
// (the application's init hook reads the configuration, registers the game's own scene types and
// brings the engine up with the player's UI root; the destroy hook takes it down) and gives the lock up last.
//
// Usage: vorn-player [--game DIR | DIR] [--frames N] [--screenshot FILE.png] [--events FILE]
//                    [--seed N] [ARGS...]
//   --game        the game folder (the resource base); the current folder by default. A first
//                 argument that is not an option names it as well.
//   --frames      stop after N frames
//   --screenshot  save the last frame as a PNG file and exit (exit status 1 when that fails); without
//                 --frames the frame is the 60th
//   --events      a test hook: play a list of input events (see inputscript.h) into the window
//   --seed        reseed the script's random generator right after start-up seeded it
// Events or a screenshot fix the clock at 1/60 s per frame. The remaining arguments reach the
// application's init hook unchanged.
#include "demowindow.h"
#include "inputscript.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <tarvo/delegates.h>
#include <tarvo/instancelock.h>
#include <tarvo/tarvo.h>
#include <tarvo/window.h>
#include <vorn/Config.h>
#include <vorn/Engine.h>
#include <vorn/Scene.h>
#include <vornplayer/Match3Scene.h>
#include <vornplayer/VornPlayerBelmirKudrelUI.h>
#include <kudrel/kudrel.h>
#include <yktypes/log.h>
#include <yktypes/random.h>
#include <yktypes/ystr.h>

namespace {

const char* const TAG = "vorn-player";
const float scriptedFrameTime = 1.0f / 60.0f;

const char* const usage =
    "usage: vorn-player [--game DIR | DIR] [--frames N] [--screenshot FILE.png] [--events FILE] [--seed N]\n";

// Stands in front of the engine's frame delegate: counts the frames, fixes the clock of a scripted
// run, plays the input list and saves the screenshot.
class ScriptedRun : public tarvo::UpdateDelegate {
public:
    tarvo::UpdateDelegate* engine = nullptr;
    int frames = 0; // 0: until the window closes
    ystr screenshot;
    bool scripted = false;
    vorn_tools::InputScript script;
    int exitStatus = 0;

    bool fixedClock() const { return scripted || frames > 0 || !screenshot.empty(); }

    bool onUpdate(float timeDelta) override
    {
        const bool keepGoing = engine->onUpdate(fixedClock() ? scriptedFrameTime : timeDelta);
        ++frame;
        if (scripted && !script.finished())
            script.feed(*tarvo::window);
        if (frames == 0 || frame < frames)
            return keepGoing;
        if (!screenshot.empty() && !vorn_tools::saveScreenshot(screenshot, TAG))
            exitStatus = 1;
        return false;
    }

private:
    int frame = 0;
};

ScriptedRun run;
int seed = -1; // -1: the seed start-up picks

[[noreturn]] void refuse(const ystr& message)
{
    std::fprintf(stderr, "vorn-player: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

// A whole positive number, or 0.
int positiveNumber(const ystr& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value > 0 && value <= 100000000 ? int(value) : 0;
}

// Takes the program's own options off the argument list and applies them; the rest is returned for
// the application's init hook (the program's name first).
yarray<ystr> takeOptions(const yarray<ystr>& args)
{
    yarray<ystr> rest;
    if (!args.empty())
        rest.push_back(args[0]);
    ystr folder, events;
    bool folderGiven = false;
    for (int i = 1; i < int(args.size()); ++i) {
        const ystr& arg = args[i];
        const bool hasValue = i + 1 < int(args.size());
        if (arg == "--game" || arg == "--frames" || arg == "--screenshot" || arg == "--events" || arg == "--seed") {
            if (!hasValue)
                refuse(arg + " needs a value");
            const ystr& value = args[++i];
            if (arg == "--game") {
                folder = value;
                folderGiven = true;
            } else if (arg == "--frames") {
                run.frames = positiveNumber(value);
                if (run.frames == 0)
                    refuse("--frames needs a whole number above 0, not '" + value + "'");
            } else if (arg == "--screenshot") {
                run.screenshot = vorn_tools::absolutePath(value);
            } else if (arg == "--events") {
                events = vorn_tools::absolutePath(value);
            } else {
                if (positiveNumber(value) == 0 && value != "0")
                    refuse("--seed needs a whole number, not '" + value + "'");
                seed = value.toInt();
            }
        } else if (arg.startsWith("--")) {
            refuse("unknown option '" + arg + "'");
        } else if (i == 1 && !folderGiven && access(arg.c_str(), F_OK) == 0) {
            folder = arg;
            folderGiven = true;
        } else {
            rest.push_back(arg);
        }
    }
    if (!events.empty()) {
        ystr error;
        if (!run.script.read(events, error)) {
            std::fprintf(stderr, "vorn-player: %s\n", error.c_str());
            std::exit(2);
        }
        run.scripted = true;
    }
    if (folderGiven && chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "vorn-player: cannot open the game folder '%s'\n", folder.c_str());
        std::exit(1);
    }
    if (!run.screenshot.empty() && run.frames == 0)
        run.frames = 60;
    return rest;
}

} // namespace

void appInit(const yarray<ystr>& args)
{
    takeOptions(args);

    loadCfg(true);
    sceneFactories["match3.scene"] = &Match3Scene::create;
    setUIFactory(&VornPlayerBelmirKudrelUI::create);
    systemInit();
    if (seed >= 0) {
        std::srand(unsigned(seed));
        yktypes::seedRandom(unsigned(seed));
        yktypes::Log::write(TAG, ystr::format("Random generator reseeded with %d", seed), 4);
    }

    if (tarvo::window && tarvo::window->updateDelegate) {
        run.engine = tarvo::window->updateDelegate;
        tarvo::window->updateDelegate = &run;
    }
}

void appDestroy()
{
    // The cross-promotion library is shut down only when the UI started it.
    if (!kudrel::getSystemPath().empty())
        kudrel::destroy();
    systemDestroy();
}

int main(int argc, char** argv)
{
    if (!tarvo::acquireSingleInstanceLock("VORN", argc > 0 && argv[0] ? argv[0] : "vorn-player"))
        return 0;
    int status = tarvo::runStandardMain(argc, argv);
    if (status == 0)
        status = run.exitStatus;
    tarvo::releaseSingleInstanceLock();
    return status;
}
