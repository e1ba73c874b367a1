// vorn-run: a game run by the engine from its folder, as the player runs it: the application's init
// hook (the configuration, then engine start-up), the window's main loop, the destroy hook (engine
// teardown). The game's log goes to standard output and to "game.log" in its per-user data folder.
//
// Usage: vorn-run <game folder> [--frames N] [--screenshot FILE.png]
//   --frames      stop after N frames (the clock then advances 1/60 s per frame)
//   --screenshot  save the last frame as a PNG file and exit (exit status 1 when that fails); without
//                 --frames the frame is the 60th
#include "demowindow.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <tarvo/delegates.h>
#include <tarvo/tarvo.h>
#include <tarvo/window.h>
#include <vorn/Config.h>
#include <vorn/Engine.h>
#include <yktypes/ystr.h>

namespace {

const char* const TAG = "vorn-run";
const float scriptedFrameTime = 1.0f / 60.0f;

const char* const usage = "usage: vorn-run <game folder> [--frames N] [--screenshot FILE.png]\n";

// Stands in front of the engine's frame delegate: counts the frames, fixes the clock of a scripted
// run and saves the screenshot.
class FrameLimit : public tarvo::UpdateDelegate {
public:
    tarvo::UpdateDelegate* engine = nullptr;
    int frames = 0; // 0: until the window closes
    ystr screenshot;
    int exitStatus = 0;

    bool onUpdate(float timeDelta) override
    {
        const bool keepGoing = engine->onUpdate(frames > 0 ? scriptedFrameTime : timeDelta);
        if (frames == 0 || ++frame < frames)
            return keepGoing;
        if (!screenshot.empty() && !vorn_tools::saveScreenshot(screenshot, TAG))
            exitStatus = 1;
        return false;
    }

private:
    int frame = 0;
};

FrameLimit frameLimit;

[[noreturn]] void refuse(const ystr& message)
{
    std::fprintf(stderr, "vorn-run: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

// A whole positive number, or 0.
int positiveNumber(const ystr& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value > 0 && value <= 100000000 ? int(value) : 0;
}

} // namespace

void appInit(const yarray<ystr>& args)
{
    ystr folder;
    for (int i = 1; i < int(args.size()); ++i) {
        const ystr& arg = args[i];
        if (arg == "--frames" && i + 1 < int(args.size())) {
            frameLimit.frames = positiveNumber(args[++i]);
            if (frameLimit.frames == 0)
                refuse("--frames needs a whole number above 0, not '" + args[i] + "'");
        } else if (arg == "--screenshot" && i + 1 < int(args.size())) {
            frameLimit.screenshot = vorn_tools::absolutePath(args[++i]);
        } else if (arg.startsWith("-") || !folder.empty()) {
            refuse("unknown argument '" + arg + "'");
        } else {
            folder = arg;
        }
    }
    if (folder.empty())
        refuse("no game folder");
    if (chdir(folder.c_str()) != 0)
        refuse("cannot open the game folder '" + folder + "'");
    if (!frameLimit.screenshot.empty() && frameLimit.frames == 0)
        frameLimit.frames = 60;

    loadCfg(true);
    systemInit();

    frameLimit.engine = tarvo::window->updateDelegate;
    tarvo::window->updateDelegate = &frameLimit;
}

void appDestroy()
{
    systemDestroy();
}

int main(int argc, char** argv)
{
    const int status = tarvo::runStandardMain(argc, argv);
    return status != 0 ? status : frameLimit.exitStatus;
}
