#pragma once
// The More-Games screen: a full-screen panel from the system folder's More-Games dataset with the
// running game's logo, a Play button and a splash area that close it, and a scrolling list with one
// picture button per other game that opens the game's store page. It rises from below when shown and
// falls while fading out when hidden. At most one exists at a time.

#include <tarvoui/object.h>
#include <tarvoui/property.h>
#include <tarvoui/watch.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class Container;
class Dataset;
struct EventInfo;
} // namespace tarvoui

namespace kudrel {

class MoreGamesScreen : public tarvoui::Object {
public:
    MoreGamesScreen(const ystr& name, vtypes::Rectangle rect);
    // Clears the screen's globals and deletes the More-Games dataset and the game datasets.
    ~MoreGamesScreen() override;

    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    // The object update, then the texture clocks of the screen's datasets.
    void update(float timeDelta) override;
    void clearChildUnderCursor() override;

    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    // "appear_speed": show and hide take 1 / animationSpeed seconds; 0 or less is instant.
    float animationSpeed = 3.0f;
    // The screen the state below describes: its destructor clears the state and deletes the datasets.
    bool ownsScreenState = false;
};

// ---- screen state (null or empty while no screen exists) ----
// The screen is watched: a script may destroy it, which reads as no screen from that moment. The
// container is kept for the screen: a script cannot destroy it while the screen stays.
extern tarvoui::Watched<MoreGamesScreen> moreGamesScreen;  // "kudrel_mgs"
extern tarvoui::Kept<tarvoui::Container> moreGamesContainer; // "kudrel_mgs_container": visible while shown
extern tarvoui::Dataset* moreGamesDataset;
extern yarray<tarvoui::Dataset*> moreGamesGameDatasets;    // "kudrel_" + id, one per listed game

// The screen, hidden, under parent; the existing one when there is one; null when refused. Errors of
// the framework (a required object or image missing) pass to the caller after everything made so far
// was removed again.
MoreGamesScreen* createMoreGamesScreen(tarvoui::Object* parent);
// Starts the rise; false when refused.
bool showMoreGamesScreen();
// Starts the fall; false when refused.
bool hideMoreGamesScreen();
// Removes the screen and its container from their parent and deletes them.
void destroyMoreGamesScreen();
// The object of that name in the More-Games dataset, or null.
tarvoui::Object* getMoreGamesButton(const ystr& label, const ystr& name);
tarvoui::Object* getMoreGamesPlayButton();

// The "Click" handlers.
void onPlayButtonClicked(tarvoui::EventInfo* info);
void onSplashButtonClicked(tarvoui::EventInfo* info);
void onGameButtonClicked(tarvoui::EventInfo* info);

} // namespace kudrel
