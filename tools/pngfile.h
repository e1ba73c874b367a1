#pragma once
// Saving screenshots of the demonstration programs.

#include "yktypes/ystr.h"

namespace vorn_tools {

// Writes RGBA pixels as an 8-bit RGBA PNG file with every alpha at 255; false when the file could not
// be written.
bool writePng(const ystr& filename, int width, int height, const unsigned char* rgba);

// Takes a screenshot of the render system and saves it, logging the outcome under tag.
bool saveScreenshot(const ystr& filename, const char* tag);

} // namespace vorn_tools
