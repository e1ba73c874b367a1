// vorn-player: the shipped player. It takes the single-instance lock "VORN", runs the standard main
// (the application's init hook reads the configuration, registers the game's own scene types and
// brings the engine up with the player's UI root; the destroy hook takes it down) and gives the lock up last.
//
// Usage: vorn-player [--game DIR | DIR] [--frames N] [--screenshot FILE.png] [--events FILE]
//                    [--seed N] [ARGS...]
//   --game        the game folder (the resource base); the current folder by default. A first
//                 argument that is not an option names it as well.
// The other options are those of a scripted run (see scriptedrun.h). The remaining arguments reach
// the application's init hook unchanged.
#include "scriptedrun.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <tarvo/instancelock.h>
#include <tarvo/tarvo.h>
#include <vorn/Config.h>
#include <vorn/Engine.h>
#include <vorn/Scene.h>
#include <vorn/UI.h>
#include <vornplayer/Match3Scene.h>
#include <vornplayer/VornPlayerBelmirKudrelUI.h>
#include <kudrel/kudrel.h>
#include <yktypes/ystr.h>

namespace {

const char* const TAG = "vorn-player";

vorn_tools::ScriptedRun run(TAG);

[[noreturn]] void refuse(const ystr& message)
{
    std::fprintf(stderr, "vorn-player: %s\nusage: vorn-player [--game DIR | DIR] [options] [ARGS...]\n%s",
                 message.c_str(), vorn_tools::scriptedRunUsage);
    std::exit(2);
}

// Takes the program's own options off the argument list and applies them; the rest is returned for
// the application's init hook (the program's name first).
yarray<ystr> takeOptions(const yarray<ystr>& args)
{
    yarray<ystr> rest;
    if (!args.empty())
        rest.push_back(args[0]);
    ystr folder, error;
    bool folderGiven = false;
    for (int i = 1; i < int(args.size()); ++i) {
        const ystr& arg = args[i];
        const vorn_tools::ScriptedRun::Option option = run.takeOption(args, i, error);
        if (option == vorn_tools::ScriptedRun::Option::Bad)
            refuse(error);
        if (option == vorn_tools::ScriptedRun::Option::Taken)
            continue;
        if (arg == "--game") {
            if (i + 1 >= int(args.size()))
                refuse("--game needs a value");
            folder = args[++i];
            folderGiven = true;
        } else if (arg.startsWith("--")) {
            refuse("unknown option '" + arg + "'");
        } else if (i == 1 && !folderGiven && access(arg.c_str(), F_OK) == 0) {
            folder = arg;
            folderGiven = true;
        } else {
            rest.push_back(arg);
        }
    }
    if (!run.prepare(error)) {
        std::fprintf(stderr, "vorn-player: %s\n", error.c_str());
        std::exit(2);
    }
    if (folderGiven && chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "vorn-player: cannot open the game folder '%s'\n", folder.c_str());
        std::exit(1);
    }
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
    requireStartScene();
    run.reseed();
    run.attach();
    run.holdEventsWhile([] { return ui && ui->isLoading(); });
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
    // Another copy runs: this one was refused, which is no success.
    if (!tarvo::acquireSingleInstanceLock("VORN", argc > 0 && argv[0] ? argv[0] : "vorn-player"))
        return EXIT_FAILURE;
    int status = tarvo::runStandardMain(argc, argv);
    if (status == 0)
        status = run.exitStatus();
    tarvo::releaseSingleInstanceLock();
    return status;
}
