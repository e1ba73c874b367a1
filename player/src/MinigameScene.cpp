#include <vornplayer/MinigameScene.h>

using namespace vorn;

MinigameScene::MinigameScene(Chapter* chapter, const ystr& name, const ystr& fileName)
    : Scene(chapter, name, fileName)
{
}

void MinigameScene::onSolved() {}

void MinigameScene::solve() {}
