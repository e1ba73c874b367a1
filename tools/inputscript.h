#pragma once
// A list of input events read from a text file, played into the window's event queues a batch per
// frame: the test hook through which a program is clicked and typed into without a person.
//
// One step per line; blank lines and lines starting with "#" are skipped. Coordinates are window
// pixels.
//   move X Y          the pointer moves to (X, Y)
//   down X Y [right]  a button (left unless "right") is pressed at (X, Y)
//   up X Y [right]    and released
//   click X Y         move and down, then up one frame later
//   text WORDS...     the rest of the line is typed, one character event per UTF-16 unit
//   key CODE          a key (Win32 virtual-key code, decimal or 0x hex) is pressed and released
//   keydown CODE      a key is pressed and held
//   keyup CODE        and released
//   shot FILE         the frame just drawn is saved as a PNG file (the rest of the line; a relative
//                     name from the folder the program was started in)
//   frame [N]         N frames (default 1) run before the steps after it are queued
// The steps up to the first "frame" are queued at the end of the first frame, so they reach the
// program in the second.

#include "yktypes/ystr.h"

#include <vector>

namespace tarvo {
class Window;
}

namespace vorn_tools {

class InputScript {
public:
    struct Step {
        enum Kind { Move, Down, Up, Text, Key, KeyDown, KeyUp, Shot, Frame } kind = Move;
        float x = 0, y = 0;
        int code = 0; // the mouse button, the key code or the frame count
        ystr text; // the text typed, or the screenshot's file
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
    // The window position of the last pointer event queued, and whether there was one.
    bool hasPointer() const { return pointerSet; }
    float pointerX() const { return lastX; }
    float pointerY() const { return lastY; }

    const std::vector<Step>& getSteps() const { return steps; }

private:
    std::vector<Step> steps;
    size_t next = 0;
    int waitFrames = 0;
    bool pointerSet = false;
    float lastX = 0, lastY = 0;
};

} // namespace vorn_tools
