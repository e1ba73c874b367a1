// vorn-run: a game run by the engine from its folder, as the player runs it: the application's init
// hook (the configuration, then engine start-up), the window's main loop, the destroy hook (engine
// teardown). The game's log goes to standard output and to "game.log" in its per-user data folder.
//
// Usage: vorn-run <game folder> [--frames N] [--screenshot FILE.png] [--events FILE] [--seed N]
// (the options of a scripted run, see scriptedrun.h).
#include "scriptedrun.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <tarvo/tarvo.h>
#include <vorn/Config.h>
#include <vorn/Engine.h>
#include <vorn/UI.h>
#include <yktypes/ystr.h>

namespace {

const char* const TAG = "vorn-run";

vorn_tools::ScriptedRun run(TAG);

[[noreturn]] void refuse(const ystr& message)
{
    std::fprintf(stderr, "vorn-run: %s\nusage: vorn-run <game folder> [options]\n%s", message.c_str(),
                 vorn_tools::scriptedRunUsage);
    std::exit(2);
}

} // namespace

void appInit(const yarray<ystr>& args)
{
    ystr folder;
    ystr error;
    for (int i = 1; i < int(args.size()); ++i) {
        const ystr& arg = args[i];
        const vorn_tools::ScriptedRun::Option option = run.takeOption(args, i, error);
        if (option == vorn_tools::ScriptedRun::Option::Bad)
            refuse(error);
        if (option == vorn_tools::ScriptedRun::Option::Taken)
            continue;
        if (arg.startsWith("-") || !folder.empty())
            refuse("unknown argument '" + arg + "'");
        folder = arg;
    }
    if (folder.empty())
        refuse("no game folder");
    if (!run.prepare(error)) {
        std::fprintf(stderr, "vorn-run: %s\n", error.c_str());
        std::exit(2);
    }
    if (chdir(folder.c_str()) != 0)
        refuse("cannot open the game folder '" + folder + "'");

    loadCfg(true);
    systemInit();
    requireStartScene();
    run.reseed();
    run.attach();
    run.holdEventsWhile([] { return ui && ui->isLoading(); });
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
