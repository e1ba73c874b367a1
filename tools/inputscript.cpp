/*
 * Turns a text list of input events into steps and plays them into a tarvo window. parse reads one
 * command per line and stores steps in order, and a bad line rejects the whole list. feed then
 * queues steps until it meets a Frame step, which ends that call and may hold back the following
 * ones. The position in the list, the frames still to wait and the focus state last asked for are
 * kept between calls, and parse resets them.
 */
#include "inputscript.h"

#include "demowindow.h"

#include "tarvo/window.h"
#include "yktypes/exceptions.h"
#include "yktypes/stream.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

namespace vorn_tools {

namespace {

// The whole of word as a number (decimal, or hex with 0x for integers); false for anything else.
bool toFloat(const std::string& word, float& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtof(word.c_str(), &end);
    // The end pointer must reach the terminator, so "12px" fails, and a value out of float range
    // fails through errno.
    return errno == 0 && *end == '\0';
}

// Accepts 0 to 65535 only. Base 0 also reads a leading 0 as octal, so "010" gives 8. out is
// written even when the word is refused, so callers must check the result first.
bool toInt(const std::string& word, int& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, 0);
    out = static_cast<int>(value);
    return errno == 0 && *end == '\0' && value >= 0 && value <= 0xFFFF;
}

} // namespace

bool InputScript::read(const ystr& filename, ystr& error)
{
    // A regular file only: a folder reads as nothing, and a FIFO or a device would be waited on.
    std::string text;
    try {
        yktypes::File file(filename, yktypes::FileBase::READ, yktypes::FileBase::REGULAR_FILE);
        text = file.readToEnd();
    } catch (const yktypes::exception&) {
        error = "cannot read the event list '" + filename + "'";
        return false;
    }
    return parse(text, error);
}

bool InputScript::parse(const ystr& text, ystr& error)
{
    steps.clear();
    lines.clear();
    next = 0;
    waitFrames = 0;
    focusAway = false;
    std::istringstream input(text);
    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
        // getline leaves the carriage return of a CRLF file on the line, where it would end up in
        // a text or a file name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank and comment lines are kept too, so the line numbered n is at index n - 1.
        lines.push_back(line);
        std::istringstream words(line);
        std::string command;
        if (!(words >> command) || command[0] == '#')
            continue;
        std::vector<std::string> args;
        for (std::string word; words >> word;)
            args.push_back(word);

        Step step;
        step.line = number;
        bool ok = false;
        if (command == "move" || command == "down" || command == "up" || command == "click") {
            const bool right = args.size() == 3 && args[2] == "right";
            // Two arguments mean the left button; a third is accepted only as "right", and not for
            // a move.
            ok = (args.size() == 2 || (right && command != "move")) && toFloat(args[0], step.x) &&
                 toFloat(args[1], step.y);
            step.code = right ? tarvo::MOUSE_BUTTON_RIGHT : tarvo::MOUSE_BUTTON_LEFT;
            step.kind = command == "move" ? Step::Move : command == "up" ? Step::Up : Step::Down;
            // A click becomes four steps: "click 10 20" stores Move, Down, a Frame of 1 and Up.
            // The Frame puts the release in the call of feed after the press. The Up is stored by
            // the common push at the end of the loop.
            if (ok && command == "click") {
                Step move = step;
                move.kind = Step::Move;
                Step wait = step;
                wait.kind = Step::Frame;
                wait.code = 1;
                steps.push_back(move);
                steps.push_back(step);
                steps.push_back(wait);
                step.kind = Step::Up;
            }
        } else if (command == "wheel") {
            step.kind = Step::Wheel;
            ok = args.size() == 2 && toFloat(args[0], step.x) && toFloat(args[1], step.y);
        } else if (command == "touch") {
            static const std::pair<const char*, int> types[] = {
                {"down", tarvo::TOUCH_DOWN}, {"move", tarvo::TOUCH_MOVE}, {"up", tarvo::TOUCH_UP},
                {"cancel", tarvo::TOUCH_CANCEL}};
            step.kind = Step::Touch;
            // Stays -1 when the type word is unknown or absent, which the check below refuses.
            step.code = -1;
            for (const auto& type : types)
                if (!args.empty() && args[0] == type.first)
                    step.code = type.second;
            // A new finger always joins the set at its end; the others are named by their place.
            const size_t most = step.code == tarvo::TOUCH_DOWN ? 3 : 4;
            ok = step.code >= 0 && args.size() >= 3 && args.size() <= most && toFloat(args[1], step.x) &&
                 toFloat(args[2], step.y) && (args.size() == 3 || toInt(args[3], step.finger));
        } else if (command == "focus") {
            step.kind = Step::Focus;
            step.code = args.size() == 1 && args[0] == "on" ? 1 : 0;
            ok = args.size() == 1 && (args[0] == "on" || args[0] == "off");
        } else if (command == "text" || command == "shot") {
            // Only whitespace can precede the command, so find gives its own place. One separator
            // is skipped and the rest is kept as it is: "text  hi" with two spaces yields " hi".
            const size_t start = line.find(command) + command.size() + 1;
            step.kind = command == "text" ? Step::Text : Step::Shot;
            step.text = start < line.size() ? line.substr(start) : std::string();
            ok = !step.text.empty();
            // Resolved while reading, so a later change of folder does not move the screenshot.
            if (step.kind == Step::Shot)
                step.text = absolutePath(step.text);
        } else if (command == "key" || command == "keydown" || command == "keyup") {
            step.kind = command == "key" ? Step::Key : command == "keydown" ? Step::KeyDown : Step::KeyUp;
            ok = args.size() == 1 && toInt(args[0], step.code) && step.code > 0;
        } else if (command == "frame") {
            step.kind = Step::Frame;
            step.code = 1;
            ok = args.empty() || (args.size() == 1 && toInt(args[0], step.code) && step.code > 0);
        }
        // One unreadable line empties the list, so no partial run can be played.
        if (!ok) {
            error = ystr::format("line %d of the event list: cannot read '%s'", number, line.c_str());
            steps.clear();
            lines.clear();
            return false;
        }
        steps.push_back(step);
    }
    return true;
}

// The next step that is not a mere wait, or null when only waits or nothing remain. The pointer
// goes into steps, so it is invalid after another parse.
const InputScript::Step* InputScript::firstLeft() const
{
    for (size_t i = next; i < steps.size(); ++i)
        if (steps[i].kind != Step::Frame)
            return &steps[i];
    return nullptr;
}

// Returns false only when a screenshot taken in this call failed; the remaining steps are still
// played.
bool InputScript::feed(tarvo::Window& window, const char* tag)
{
    bool saved = true;
    if (waitFrames > 0) {
        --waitFrames;
        return saved;
    }
    while (next < steps.size()) {
        const Step& step = steps[next++];
        switch (step.kind) {
        case Step::Frame:
            // This call counts as the first frame. With "frame 3" waitFrames becomes 2, the next
            // two calls only count down, and the call after them plays the following step.
            waitFrames = step.code - 1;
            return saved;
        case Step::Move:
        case Step::Down:
        case Step::Up: {
            const int type = step.kind == Step::Move ? tarvo::MouseEvent::Move
                             : step.kind == Step::Down ? tarvo::MouseEvent::Down
                                                       : tarvo::MouseEvent::Up;
            window.changeInputMode(tarvo::MOUSE);
            // A parsed Move carries the left button's code, so it is replaced with no button here.
            window.enqueueMouseEvent(type, step.x, step.y, step.kind == Step::Move ? tarvo::MOUSE_BUTTON_NONE : step.code);
            break;
        }
        case Step::Wheel:
            window.changeInputMode(tarvo::MOUSE);
            window.enqueueMouseEvent(tarvo::MouseEvent::Scroll, step.x, step.y, tarvo::MOUSE_BUTTON_NONE);
            break;
        case Step::Touch:
            if (step.code == tarvo::TOUCH_DOWN) {
                window.changeInputMode(tarvo::TOUCH);
                // The number of current touches is the index just past the last finger, where the
                // new one joins.
                window.enqueueTouchEvent(step.code, step.x, step.y, int(window.getTouches().size()));
            } else {
                window.enqueueTouchEvent(step.code, step.x, step.y, step.finger);
            }
            break;
        case Step::Focus:
            // For "off" focusAway is true, so a window that still has focus compares equal below
            // and is told false; for "on" both values are reversed.
            focusAway = step.code == 0;
            // As on the platform, only a change is told.
            if (window.isFocused() == focusAway)
                window.dispatchFocusChange(!focusAway);
            break;
        case Step::Text:
            // One event per UTF-16 unit, so a character beyond the basic plane sends two. The key
            // code is 0 and no Up follows.
            for (char16_t unit : step.text.toUtf16())
                window.enqueueKeyEvent(tarvo::KeyEvent::Down, 0, unit);
            break;
        case Step::Key:
            window.enqueueKeyEvent(tarvo::KeyEvent::Down, step.code, 0);
            window.enqueueKeyEvent(tarvo::KeyEvent::Up, step.code, 0);
            break;
        case Step::KeyDown:
        case Step::KeyUp:
            window.enqueueKeyEvent(step.kind == Step::KeyDown ? tarvo::KeyEvent::Down : tarvo::KeyEvent::Up, step.code, 0);
            break;
        case Step::Shot:
            // The call stands left of && so that a screenshot is taken even after an earlier one
            // failed.
            saved = saveScreenshot(step.text, tag) && saved;
            break;
        }
    }
    return saved;
}

} // namespace vorn_tools
