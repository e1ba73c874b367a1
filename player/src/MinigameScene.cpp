/*
 * Gives minigames a base scene with empty solving hooks, which Match3Scene fills in.
 */
#include <vornplayer/MinigameScene.h>

using namespace vorn;
namespace vornplayer {

MinigameScene::MinigameScene(Chapter* chapter, const ystr& name, const ystr& fileName)
    : Scene(chapter, name, fileName)
{
}

void MinigameScene::onSolved() {}

void MinigameScene::solve() {}

} // namespace vornplayer
