#pragma once
// The shipped game's UI root: the engine's UI that starts the cross-promotion library at
// initialisation when the game carries its data ("data/kudrel/system"), can put a landing page with
// the More-Games screen in front of the start scene, and gives the chapter "menu" its store scene
// whenever it is loaded.

#include <vorn/core/Scene.h>
#include <vorn/ui/UI.h>

namespace vornplayer {

class VornPlayerBelmirKudrelUI : public vorn::UI {
public:
    // Destroys the player's state with the root (vornplayer/PlayerState.h).
    ~VornPlayerBelmirKudrelUI() override;

    // The factory engine start-up calls: applies the configured "locale", then makes the root.
    static vorn::UI* create();

    // Finds the promoted games, starts the cross-promotion library and its script table, sets up the
    // landing page when "landing_page" is "1", then runs the engine's own initialisation.
    void init() override;
    // Installs the store scene in the chapter "menu".
    void onChapterLoaded(vorn::Chapter* chapter) override;
};

// The landing page "menu.KudrelStart": shows the More-Games screen at once and, once the player has
// left it, switches to the start scene that was pending.
class KudrelStart : public vorn::Scene {
public:
    using Scene::Scene;

    // "scene.setBackground('null')": the scene has no file.
    ystr getScript() override;
    // The script's OnActivate, then the More-Games screen under the UI root, shown without animation.
    void onActivate() override;
    // While a start scene is pending and the screen is no longer showing: restores "scene", destroys
    // the screen and fades to the start scene in 0.1 s. The script's OnUpdate is not run.
    void onUpdate(float dt) override;
};

// The configured start scene while the landing page stands in front of it; "" when no switch is
// pending.
ystr& pendingStartScene();

// The folder of the promoted games' records: a configured "kudrel_games_path" as it stands, else the
// only sub-folder of "data/kudrel/games", else its "test", else its first; "" when there is none.
ystr findKudrelGamesPath();

} // namespace vornplayer
