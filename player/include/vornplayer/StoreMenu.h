#pragma once
// The store scene "menu.StoreMenu", made in code: it shows the cross-promotion library's upsell screen
// and wires its buttons. Unlock hands over to the game's script ("chapter.onBuy()"), Restore does
// nothing, Later goes back to the chapter's "MainMenu".

#include <vorn/core/Scene.h>

namespace tarvoui {
struct EventInfo;
}

namespace vornplayer {

class StoreMenu : public vorn::Scene {
public:
    using Scene::Scene;

    // Makes sure a loaded chapter "menu" holds a StoreMenu named "StoreMenu": a scene of that name of
    // another class (one read from a scene file) is replaced. Nothing without a chapter "menu".
    static void install();

    // "scene.setBackground('null')": the scene has no file.
    ystr getScript() override;
    // Shows the upsell screen under the scene's root and binds its buttons; the error screen when it
    // cannot be made. The script's OnActivate is not run.
    void onActivate() override;
    // Destroys the upsell screen when there is one. The script's OnDeactivate is not run.
    void onDeactivate() override;

    void onLaterClicked(tarvoui::EventInfo* info);
    void onRestoreClicked(tarvoui::EventInfo* info);
    void onUnlockClicked(tarvoui::EventInfo* info);
};

} // namespace vornplayer
