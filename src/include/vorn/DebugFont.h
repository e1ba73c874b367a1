#pragma once
// The built-in font "debug" that the error screen and the developer tools write with: DejaVu Sans
// Mono, compiled into the program, at height 44 and base scale 0.5.

#include <yktypes/ystr.h>

// Registers the font "debug" with the text renderer unless it has one (it becomes the default font
// when there is none yet); calling it again changes nothing.
void createDebugFont();
