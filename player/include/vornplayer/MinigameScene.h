#pragma once
// The base of the game's minigame scenes: a scene that can be won. Winning is reported through
// onSolved; solve marks the minigame won from outside.

#include <vorn/core/Scene.h>

namespace vornplayer {

class MinigameScene : public vorn::Scene {
public:
    MinigameScene(vorn::Chapter* chapter, const ystr& name, const ystr& fileName);

    // The minigame has been won.
    virtual void onSolved();
    // Marks the minigame won without playing it.
    virtual void solve();
};

} // namespace vornplayer
