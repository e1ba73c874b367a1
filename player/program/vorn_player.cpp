// vorn-player: the shipped player. It takes the single-instance lock "VORN", runs the standard main
// (the application's init hook reads the configuration, registers the game's own scene types and
// brings the engine up with the player's UI root; the destroy hook takes it down) and gives the lock up last.
//
// Usage: vorn-player [--game DIR | DIR] [--frames N] [--screenshot FILE.png] [--events FILE]
//                    [--seed N] [ARGS...]
//   --game        the game folder (the resource base); the current folder by default. A first
//                 argument that is not an option names it as well.
// The other options are those of a scripted run (see scriptedrun.h; --help lists them). The
// remaining arguments reach the application's init hook unchanged.
#include "gamerun.h"
#include "scriptedrun.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <tarvo/instancelock.h>
#include <tarvo/tarvo.h>
#include <vornplayer/PlayerGame.h>
#include <yktypes/ystr.h>

using namespace vorn;
using namespace vornplayer;

namespace {

vorn_tools::ScriptedRun run("vorn-player", "[--game DIR | DIR] [options] [ARGS...]",
                            "  --game DIR         the game folder (the current folder by default)\n");

// Takes the program's own options and applies them; the other arguments are left to the application.
void takeOptions(const yarray<ystr>& args)
{
    ystr folder;
    bool folderGiven = false;
    run.readCommandLine(args, [&](const yarray<ystr>& list, int& i, ystr& error) {
        const ystr& arg = list[i];
        if (arg == "--game") {
            if (i + 1 >= int(list.size())) {
                error = "--game needs a value";
                return vorn_tools::ScriptedRun::Option::Bad;
            }
            folder = list[++i];
            folderGiven = true;
        } else if (arg.startsWith("--")) {
            return vorn_tools::ScriptedRun::Option::NotMine;
        } else if (i == 1 && !folderGiven && access(arg.c_str(), F_OK) == 0) {
            folder = arg;
            folderGiven = true;
        }
        return vorn_tools::ScriptedRun::Option::Taken;
    });
    if (folderGiven && chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "vorn-player: cannot open the game folder '%s'\n", folder.c_str());
        std::exit(1);
    }
}

} // namespace

void appInit(const yarray<ystr>& args)
{
    takeOptions(args);

    vornplayer::startGame();
    run.reseed();
    run.attach();
    run.holdEventsWhile(vorn_tools::gameBusy);
}

void appDestroy()
{
    vornplayer::stopGame();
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
