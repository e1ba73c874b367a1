#pragma once
// The player's game brought up and taken down around the engine: what vorn-player's application
// hooks do once its options are read and the game's folder is the current one.

namespace vornplayer {

// Reads the configuration, registers the game's own scene types, brings the engine up with the
// player's UI root and requires the start scene.
void startGame();
// Shuts the cross-promotion library down when the UI started it, then the engine.
void stopGame();

} // namespace vornplayer
