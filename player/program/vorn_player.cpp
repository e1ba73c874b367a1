// vorn-player: the shipped player. It takes the single-instance lock "VORN", runs the standard main
// (the application's init hook reads the configuration, registers the game's own scene types and
// brings the engine up with the player's UI root; the destroy hook takes it down) and gives the lock up last.
//
// Usage: vorn-player [--game DIR | DIR] [--frames N] [--screenshot FILE.png] [--events FILE] [--seed N]
//   --game        the game folder (the resource base); the current folder by default. A first
//                 argument that is not an option names it as well.
// The other options are those of a scripted run (see scriptedrun.h; --help lists them). Any other
// argument is refused.
#include "gamerun.h"
#include "scriptedrun.h"

#include <cstdio>
#include <cstdlib>

#include <tarvo/instancelock.h>
#include <tarvo/tarvo.h>
#include <vornplayer/PlayerGame.h>
#include <yktypes/ystr.h>

using namespace vorn;
using namespace vornplayer;

namespace {

vorn_tools::ScriptedRun run("vorn-player", "[--game DIR | DIR] [options]",
                            "  --game DIR         the game folder (the current folder by default); a first\n"
                            "                     argument that is not an option names it as well\n");

// Takes the program's own options and moves into the game's folder.
void takeOptions(const yarray<ystr>& args)
{
    ystr folder;
    bool folderGiven = false;
    run.readCommandLine(args, [&](const yarray<ystr>& list, int& i, ystr& error) {
        const ystr& arg = list[i];
        if (arg.startsWith("-") && arg != "--game")
            return vorn_tools::ScriptedRun::Option::NotMine;
        const bool named = arg == "--game";
        if (named && i + 1 >= int(list.size())) {
            error = "--game needs a value";
            return vorn_tools::ScriptedRun::Option::Bad;
        }
        // The game folder: the value of --game, or the first argument.
        if (!named && i != 1) {
            error = "unknown argument '" + arg + "'";
            return vorn_tools::ScriptedRun::Option::Bad;
        }
        const ystr& given = named ? list[++i] : arg;
        if (folderGiven) {
            error = "two game folders: '" + folder + "' and '" + given + "'";
            return vorn_tools::ScriptedRun::Option::Bad;
        }
        folder = given;
        folderGiven = true;
        return vorn_tools::ScriptedRun::Option::Taken;
    });
    if (folderGiven)
        run.enterGameFolder(folder);
}

} // namespace

void appInit(const yarray<ystr>& args)
{
    takeOptions(args);
    vorn_tools::fixGameClock(run);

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
