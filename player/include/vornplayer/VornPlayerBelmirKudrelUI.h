#pragma once
// The shipped game's UI root: the engine's UI that starts the cross-promotion library at
// initialisation when the game carries its data ("data/kudrel/system").

#include <vorn/UI.h>

class VornPlayerBelmirKudrelUI : public UI {
public:
    // The factory engine start-up calls: applies the configured "locale", then makes the root.
    static UI* create();

    // Finds the promoted games, starts the cross-promotion library and its script table, then runs
    // the engine's own initialisation.
    void init() override;
};

// The folder of the promoted games' records: a configured "kudrel_games_path" as it stands, else the
// only sub-folder of "data/kudrel/games", else its "test", else its first; "" when there is none.
ystr findKudrelGamesPath();
