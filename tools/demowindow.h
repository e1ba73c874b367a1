#pragma once
// What the demonstration programs share: their window, their fonts and their screenshots.

#include "yktypes/ystr.h"

namespace vorn_tools {

// Starts tarvo and opens the window with the OpenGL render system attached; false, with tarvo ended
// again, when the window does not open.
bool openWindow(int width, int height, const ystr& title, const char* tag);

// The file of a font installed in the system by display name ("DejaVu Sans Bold"), or, when the system's
// font list has none by that name, the file where Debian's fonts-dejavu-core puts it.
ystr findFont(const ystr& systemName, const ystr& debianFile);

// Writes RGBA pixels as an 8-bit RGBA PNG file with every alpha at 255; false when the file could not
// be written.
bool writePng(const ystr& filename, int width, int height, const unsigned char* rgba);

// Takes a screenshot of the render system and saves it, logging the outcome under tag.
bool saveScreenshot(const ystr& filename, const char* tag);

// An absolute form of a path given on the command line, which stays right after the program moves
// into another folder.
ystr absolutePath(const ystr& path);

} // namespace vorn_tools
