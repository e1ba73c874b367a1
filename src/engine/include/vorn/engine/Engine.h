#pragma once
// Engine start-up and teardown: what brings every layer of the engine up in order (the window and
// the libraries, the interpreter with every script namespace, the object types, the sound
// categories, the transitions, the placeholder profile and the UI root) and takes them down again.

#include <vorn/core/Engine.h>

namespace vorn {

class UI;

// The application's UI root, or null for the engine's own. The object it builds makes itself the
// live engine's UI root. Set before systemInit.
using UIFactory = UI* (*)();
void setUIFactory(UIFactory factory);

// Brings the engine up after loadCfg: window and render system, every library, the Lua interpreter,
// the object types, sound categories, transitions, the placeholder profile and the UI root. Any
// engine error ends in reportFatalException.
void systemInit();
// For a program that plays the game, right after systemInit: a game whose start left no scene active
// or on its way (no "scene" key, and no switch queued by its scripts) would show a black window, so
// the start ends in reportFatalException with an error that names the key and the file.
void requireStartScene();
// Takes everything down again, in the reverse order of its dependencies, and finishes the log.
void systemDestroy();

} // namespace vorn
