/*
 * Reads the run's options, then stands in for the window's update delegate, so that a frame goes
 * through the program first and then through the clocks, the event list and the check for the end.
 * readCommandLine has to come first, since it fills the fields that attach, reseed and onUpdate
 * test. finish gathers the outcome in failed, which exitStatus turns into the process status.
 */
#include "scriptedrun.h"

#include "demowindow.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <tarvo/timer.h>
#include <tarvo/window.h>
#include <yktypes/log.h>
#include <yktypes/random.h>

namespace vorn_tools {

namespace {

const char* const runUsage =
    "  --frames N         stop after N frames\n"
    "  --screenshot FILE  save the last frame as a PNG file (without --frames the 60th)\n"
    "  --events FILE      play a list of input events into the window (docs/making-a-game.md,\n"
    "                     \"Scripted runs: the input list\")\n"
    "  --seed N           reseed the random generators right after start-up\n"
    "  -h, --help         show this text and exit\n"
    "Frames, events or a screenshot fix the clock at 1/60 s per frame: the game's timers, sounds and\n"
    "clips follow the frames, however fast the machine runs them. A run that ends before its event\n"
    "list was played, or cannot save a screenshot, ends with status 1.\n";

const float scriptedFrameTime = 1.0f / 60.0f;

// A whole number from 0 to 100000000; -1 for anything else.
int wholeNumber(const ystr& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use: "12x" leaves end on the x and gives -1. A
    // number too large for long comes back clamped to its maximum, which the upper bound turns
    // away.
    return !text.empty() && text[0] != '-' && text[0] != '+' && *end == '\0' && value <= 100000000 ? int(value) : -1;
}

} // namespace

void ScriptedRun::printUsage(FILE* out) const
{
    std::fprintf(out, "usage: %s %s\n%s%s", tag, synopsis, ownOptions, runUsage);
}

void ScriptedRun::refuse(const ystr& reason) const
{
    std::fprintf(stderr, "%s: %s\n", tag, reason.c_str());
    printUsage(stderr);
    std::exit(2);
}

void ScriptedRun::enterGameFolder(const ystr& folder) const
{
    if (chdir(folder.c_str()) == 0)
        return;
    std::fprintf(stderr, "%s: cannot open the game folder '%s': %s\n", tag, folder.c_str(), std::strerror(errno));
    std::exit(1);
}

ScriptedRun::Option ScriptedRun::takeOption(const yarray<ystr>& args, int& i, ystr& error)
{
    const ystr& arg = args[i];
    if (arg != "--frames" && arg != "--screenshot" && arg != "--events" && arg != "--seed")
        return Option::NotMine;
    if (i + 1 >= int(args.size())) {
        error = arg + " needs a value";
        return Option::Bad;
    }
    // Leaves i on the value, so the loop in readCommandLine steps past both arguments.
    const ystr& value = args[++i];
    if (arg == "--frames") {
        frames = wholeNumber(value);
        // Besides the -1 of a bad number this refuses 0, which the field keeps for a run without a
        // frame limit.
        if (frames <= 0) {
            error = "--frames needs a whole number above 0, not '" + value + "'";
            return Option::Bad;
        }
    } else if (arg == "--screenshot") {
        screenshot = absolutePath(value);
    } else if (arg == "--events") {
        events = absolutePath(value);
    } else {
        seed = wholeNumber(value);
        if (seed < 0) {
            error = "--seed needs a whole number, not '" + value + "'";
            return Option::Bad;
        }
    }
    return Option::Taken;
}

void ScriptedRun::readCommandLine(const yarray<ystr>& args, const ArgumentReader& readOwn)
{
    for (int i = 1; i < int(args.size()); ++i) {
        // takeOption and readOwn may move i, so the option's name is kept for the message about an
        // unknown one.
        const ystr arg = args[i];
        if (arg == "-h" || arg == "--help") {
            printUsage(stdout);
            std::exit(0);
        }
        ystr error;
        Option option = takeOption(args, i, error);
        if (option == Option::NotMine)
            option = readOwn(args, i, error);
        if (option == Option::NotMine)
            refuse("unknown option '" + arg + "'");
        if (option == Option::Bad)
            refuse(error);
    }
    ystr error;
    if (!events.empty() && !script.read(events, error)) {
        std::fprintf(stderr, "%s: %s\n", tag, error.c_str());
        std::exit(2);
    }
    // Done after the loop so that an explicit --frames wins on either side of --screenshot.
    if (!screenshot.empty() && frames == 0)
        frames = 60;
    if (hasFixedClock())
        tarvo::setFixedClock(true);
}

void ScriptedRun::attach()
{
    // A second call must leave here: program would become this object, and onUpdate would call
    // itself without end.
    if (!tarvo::window || !tarvo::window->updateDelegate || tarvo::window->updateDelegate == this)
        return;
    program = tarvo::window->updateDelegate;
    tarvo::window->updateDelegate = this;
    if (!events.empty())
        tarvo::window->setScriptedPointer(true);
}

void ScriptedRun::reseed()
{
    if (seed < 0)
        return;
    std::srand(unsigned(seed));
    yktypes::seedRandom(unsigned(seed));
    yktypes::Log::write(tag, ystr::format("Random generator reseeded with %d", seed), 4);
}

bool ScriptedRun::onUpdate(float timeDelta)
{
    // The fixed clock stands still, as the window's does, while the list keeps the focus away.
    if (hasFixedClock())
        timeDelta = script.isFocusAway() ? 0.0f : scriptedFrameTime;
    // The program updates before the clocks step, so during its first frame tarvo's fixed clock
    // has not yet been moved on by the run.
    const bool keepGoing = program->onUpdate(timeDelta);
    ++frame;
    if (hasFixedClock()) {
        tarvo::stepFixedClock(timeDelta);
        if (clockStep)
            clockStep(timeDelta);
    }
    // frame already counts this one: with --frames 60 the sixtieth call fails the test and goes to
    // finish. The list is not fed then, as no later frame would play the batch.
    if (keepGoing && tarvo::window->isRunning() && (frames == 0 || frame < frames)) {
        // feed is called last, so a held list does not count down its waits. A failed screenshot
        // in the list marks the run as failed but lets it go on.
        if (!events.empty() && !script.finished() && (!holdEvents || holdEvents().empty()) &&
            !script.feed(*tarvo::window, tag))
            failed = true;
        return true;
    }
    finish();
    return false;
}

void ScriptedRun::finish()
{
    finished = true;
    // firstLeft passes over trailing waits, so a list whose last line is "frame 9" does not fail a
    // run that stops during that wait.
    if (const InputScript::Step* left = events.empty() ? nullptr : script.firstLeft()) {
        const ystr busy = holdEvents ? holdEvents() : ystr();
        yktypes::Log::errorf(tag, "The event list was not played to its end: the run stopped after %d frames, before "
                                  "line %d ('%s')%s.",
                             frame, left->line, script.lineText(left->line).c_str(),
                             busy.empty() ? "" : ("; the list was waiting: " + busy).c_str());
        failed = true;
    }
    if (!screenshot.empty() && !saveScreenshot(screenshot, tag))
        failed = true;
}

int ScriptedRun::exitStatus()
{
    // Without finish nothing has reported the unplayed list or the missing screenshot, so both are
    // caught here. A run given only --frames still returns 0 in this case.
    if (!finished && (!events.empty() || !screenshot.empty())) {
        // The log is closed by now: the report goes to standard error.
        std::fprintf(stderr, "%s: the run ended before its first frame:%s%s\n", tag,
                     events.empty() ? "" : " the event list was not played;",
                     screenshot.empty() ? "" : (" the screenshot '" + screenshot + "' was not saved;").c_str());
        failed = true;
    }
    return failed ? 1 : 0;
}

} // namespace vorn_tools
