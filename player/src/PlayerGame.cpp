/*
 * Starts and stops the player. The configuration is loaded first, and the scene and UI factories
 * are registered before systemInit, so that both are in place when the system starts.
 */
#include "vornplayer/PlayerGame.h"

#include <kudrel/kudrel.h>
#include <vorn/core/Config.h>
#include <vorn/core/Scene.h>
#include <vorn/engine/Engine.h>
#include <vornplayer/Match3Scene.h>
#include <vornplayer/VornPlayerBelmirKudrelUI.h>

using namespace vorn;

namespace vornplayer {

void startGame()
{
    loadCfg(true);
    sceneFactories()["match3.scene"] = &Match3Scene::create;
    setUIFactory(&VornPlayerBelmirKudrelUI::create);
    systemInit();
    requireStartScene();
}

void stopGame()
{
    // An empty system path means kudrel was not set up.
    if (!kudrel::getSystemPath().empty())
        kudrel::destroy();
    systemDestroy();
}

} // namespace vornplayer
