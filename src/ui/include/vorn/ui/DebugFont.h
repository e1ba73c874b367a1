#pragma once

namespace vorn {

// The built-in font "debug" that the error screen and the developer tools write with.

// Registers the font with the text renderer once (DejaVu Sans Mono, compiled into the program, at
// height 44 and base scale 0.5); nothing without a renderer or when it is registered already.
void createDebugFont();

} // namespace vorn
