#pragma once
// The game's state variables.

// Creates the variables the engine itself keeps ("items", "active_scene", "prev_scene",
// "profile_name", "profile_dir").
void createSystemVariables();
