#pragma once
// A list of input events read from a text file, played into the window's event queues a batch per
// frame: the test hook through which a program is clicked and typed into without a person.
//
// One step per line; blank lines and lines starting with "#" are skipped. Coordinates are window
// pixels.
//   move X Y             the pointer moves to (X, Y)
//   down X Y [right]     a button (left unless "right") is pressed at (X, Y)
//   up X Y [right]       and released
//   click X Y [right]    move and down, then up one frame later
//   wheel DX DY          the wheel turns at the pointer: DX notches across, DY down (negative: up, as
//                        a wheel turned away from the player; with the scene zoom, up zooms in)
//   touch down X Y       a finger touches (X, Y); it joins the touch set at its end
//   touch move X Y [N]   finger N of the set (0 for the first, the default) moves to (X, Y)
//   touch up X Y [N]     finger N leaves at (X, Y)
//   touch cancel X Y [N] finger N is cancelled
//   focus off            the window loses the input focus (its clock stands still while it is away)
//   focus on             and gets it back
//   text WORDS...        the rest of the line is typed, one character event per UTF-16 unit
//   key CODE             a key (Win32 virtual-key code, decimal or 0x hex) is pressed and released
//   keydown CODE         a key is pressed and held
//   keyup CODE           and released
//   shot FILE            the frame just drawn is saved as a PNG file (the rest of the line; a relative
//                        name from the folder the program was started in)
//   frame [N]            N frames (default 1) run before the steps after it are queued
// The steps up to the first "frame" are queued at the end of the first frame, so they reach the
// program in the second.
//
// The pointer stays where the last pointer or single-finger line put it until another line moves
// it: frames without a pointer line hold it still, so a long press, a hold or a drag can be written
// as a press, some frames and a release. A touch that begins a gesture puts the window into the
// touch input mode, as a finger does; the next move, down, up or wheel line puts it back into the
// mouse mode.

#include "yktypes/ystr.h"

#include <vector>

namespace tarvo {
class Window;
}

namespace vorn_tools {

class InputScript {
public:
    struct Step {
        enum Kind { Move, Down, Up, Wheel, Touch, Focus, Text, Key, KeyDown, KeyUp, Shot, Frame } kind = Move;
        float x = 0, y = 0; // the position, or the wheel's notches
        // The mouse button, the key code, the frame count, the touch type (tarvo::TouchType) or 1 for
        // focus on.
        int code = 0;
        int finger = 0; // the touch's place in the touch set
        ystr text; // the text typed, or the screenshot's file
        int line = 0; // where the step stands in the list
    };

    // Reads a script; false with a message naming the line when the file cannot be read or a line is
    // not one of the steps above.
    bool read(const ystr& filename, ystr& error);
    // Parses the text of a script; false with a message naming the line on a bad line.
    bool parse(const ystr& text, ystr& error);

    // Called once at the end of each frame: queues the next batch into the window unless a "frame"
    // step still holds it back. False when a screenshot of the batch could not be saved (logged under
    // tag).
    bool feed(tarvo::Window& window, const char* tag = "input");
    // Every step was queued.
    bool finished() const { return next == steps.size(); }
    // The first step not queued yet, leaving out waits that only trail the list; null when there is
    // none.
    const Step* firstLeft() const;
    // The last focus line queued was "focus off".
    bool isFocusAway() const { return focusAway; }
    // The text of a line of the list, as it was written.
    const ystr& lineText(int line) const { return lines[size_t(line - 1)]; }

    const std::vector<Step>& getSteps() const { return steps; }

private:
    std::vector<Step> steps;
    std::vector<ystr> lines;
    size_t next = 0;
    int waitFrames = 0;
    bool focusAway = false;
};

} // namespace vorn_tools
