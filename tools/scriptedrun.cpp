#include "scriptedrun.h"

#include "demowindow.h"

#include <cstdlib>

#include <tarvo/window.h>
#include <yktypes/log.h>
#include <yktypes/random.h>

namespace vorn_tools {

const char* const scriptedRunUsage =
    "  --frames N         stop after N frames\n"
    "  --screenshot FILE  save the last frame as a PNG file (without --frames the 60th)\n"
    "  --events FILE      play a list of input events into the window\n"
    "  --seed N           reseed the random generators right after start-up\n"
    "Events or a screenshot fix the clock at 1/60 s per frame.\n";

namespace {

const float scriptedFrameTime = 1.0f / 60.0f;

// A whole number from 0 to 100000000; -1 for anything else.
int wholeNumber(const ystr& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && text[0] != '-' && text[0] != '+' && *end == '\0' && value <= 100000000 ? int(value) : -1;
}

} // namespace

ScriptedRun::Option ScriptedRun::takeOption(const yarray<ystr>& args, int& i, ystr& error)
{
    const ystr& arg = args[i];
    if (arg != "--frames" && arg != "--screenshot" && arg != "--events" && arg != "--seed")
        return Option::NotMine;
    if (i + 1 >= int(args.size())) {
        error = arg + " needs a value";
        return Option::Bad;
    }
    const ystr& value = args[++i];
    if (arg == "--frames") {
        frames = wholeNumber(value);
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

bool ScriptedRun::prepare(ystr& error)
{
    if (!events.empty() && !script.read(events, error))
        return false;
    if (!screenshot.empty() && frames == 0)
        frames = 60;
    return true;
}

void ScriptedRun::attach()
{
    if (!tarvo::window || !tarvo::window->updateDelegate || tarvo::window->updateDelegate == this)
        return;
    program = tarvo::window->updateDelegate;
    tarvo::window->updateDelegate = this;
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
    const bool keepGoing = program->onUpdate(fixedClock() ? scriptedFrameTime : timeDelta);
    ++frame;
    if (!events.empty() && !script.finished() && !(holdEvents && holdEvents()) && !script.feed(*tarvo::window, tag))
        failed = true;
    if (frames == 0 || frame < frames)
        return keepGoing;
    if (!screenshot.empty() && !saveScreenshot(screenshot, tag))
        failed = true;
    return false;
}

} // namespace vorn_tools
