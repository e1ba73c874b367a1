// vorn-run: a game run by the engine from its folder, as the player runs it: the application's init
// hook (the configuration, then engine start-up), the window's main loop, the destroy hook (engine
// teardown). The game's log goes to standard output and to "game.log" in its per-user data folder.
//
// Usage: vorn-run <game folder> [--frames N] [--screenshot FILE.png] [--events FILE] [--seed N]
// (the options of a scripted run, see scriptedrun.h; --help lists them).
#include "gamerun.h"
#include "scriptedrun.h"

#include <tarvo/tarvo.h>
#include <vorn/core/Config.h>
#include <vorn/engine/Engine.h>
#include <yktypes/ystr.h>

using namespace vorn;

namespace {

vorn_tools::ScriptedRun run("vorn-run", "<game folder> [options]", "");

} // namespace

void appInit(const yarray<ystr>& args)
{
    ystr folder;
    run.readCommandLine(args, [&folder](const yarray<ystr>& list, int& i, ystr& error) {
        const ystr& arg = list[i];
        if (arg.startsWith("-"))
            return vorn_tools::ScriptedRun::Option::NotMine;
        if (!folder.empty()) {
            error = "unknown argument '" + arg + "'";
            return vorn_tools::ScriptedRun::Option::Bad;
        }
        folder = arg;
        return vorn_tools::ScriptedRun::Option::Taken;
    });
    if (folder.empty())
        run.refuse("no game folder");
    run.enterGameFolder(folder);
    vorn_tools::fixGameClock(run);

    loadCfg(true);
    systemInit();
    requireStartScene();
    run.reseed();
    run.attach();
    run.holdEventsWhile(vorn_tools::gameBusy);
}

void appDestroy()
{
    systemDestroy();
}

int main(int argc, char** argv)
{
    const int status = tarvo::runStandardMain(argc, argv);
    return status != 0 ? status : run.exitStatus();
}
