#pragma once
// The cross-promotion library: start-up with the promoted games' records, the library-wide state and
// paths, the dataset loader every screen uses, the library's font, the rating link, and shutdown.
//
// Two folders are read through the resource layer: the system folder ("kudrel.dts", the More-Games
// dataset "more-games/more_games.gui", the folder "fonts") and the games folder, one sub-folder per
// promoted game named by its id, each holding "game.cfg" and "images.tex". Main thread only.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class Dataset;
}

namespace kudrel {

// One promoted game and its links.
struct GameInfo {
    GameInfo() = default;
    explicit GameInfo(const ystr& id) : id(id) {}
    bool operator==(const GameInfo& other) const
    {
        return id == other.id && urlBelmir == other.urlBelmir && urlStore == other.urlStore &&
               urlRateMe == other.urlRateMe && urlFacebookShare == other.urlFacebookShare;
    }
    bool operator!=(const GameInfo& other) const { return !(*this == other); }

    ystr id;               // the name of the game's folder
    ystr urlBelmir;        // "UrlBelmir": stored only
    ystr urlStore;         // "UrlStore": opened by the game's More-Games button
    ystr urlRateMe;        // "UrlRateMe": opened by rateApp
    ystr urlFacebookShare; // "UrlFacebookShare": stored only
};

// ---- library state (empty or null before init) ----
extern const ystr logTag;           // "kudrel"
extern ystr systemPath;             // normalised
extern ystr gamesPath;              // normalised
extern ystr upsellFile;             // as passed to setUpsellFile
extern ystr buttonSoundName;        // the click sound of the screens' buttons; empty: none
extern tarvoui::Dataset* dataset;   // "kudrel.dts" under the name "kudrel"
extern yarray<GameInfo> games;      // one per game folder with a readable "game.cfg", in listing order
extern GameInfo currentGame;        // the record of the running game

// Registers "UpsellImageSlider", "UpsellImageSliderStatic" and "UpsellTextSlider"; a type already
// registered throws tarvoui::_ObjectFactoryExistsException (the ones before it stay registered).
void registerObjectFactories();
// Starts the library. Throws yktypes::exception when the games folder exists and no game folder
// matches gameId, tarvoui::_ObjectFactoryExistsException on a second init without destroy.
void init(const ystr& gameId, const ystr& systemPath, const ystr& gamesPath);
// Stores the upsell dataset file; warns when it does not exist.
void setUpsellFile(const ystr& filename);
// Shuts the library down (the screens that still exist stay; the current game record stays).
void destroy();

ystr getSystemPath();
ystr getGamesPath();
ystr getUpsellFile();
ystr getButtonSoundName();
// The running game's rating link ("" when none).
ystr getRateLink();
// Opens the running game's rating page; logs an error when it has none.
void rateApp();
// systemPath + "/fonts", or "fonts" for an empty system path.
ystr getFontsPath();
// Registers the font "kudrel" for the current localization while a More-Games screen exists.
void loadFonts();
// A new dataset from the file, registered under name ("" : the file's name without extension), with
// the texts folder "texts", loaded. The caller owns it. Errors of the framework pass to the caller; a
// dataset whose loading fails is deleted first, so nothing of it stays registered.
tarvoui::Dataset* loadDataset(const ystr& filename, const ystr& name);

// Plays the button sound when one is named.
void playButtonSound();

} // namespace kudrel
