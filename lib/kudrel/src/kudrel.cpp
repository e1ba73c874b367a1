/*
 * Sets up and tears down the library's shared state: the slider factories in tarvoui, the
 * normalised paths, the "kudrel" dataset and one record per game directory. init fills that state,
 * with currentGame as the record matching the given game ID, and destroy releases what it loaded.
 * The small getters and rateApp read the same namespace-level variables, so their answers depend
 * on init having run. loadFonts stands apart: it waits until a More-Games screen exists, and the
 * screen's own creation calls it.
 */
#include "kudrel/kudrel.h"

#include "kudrel/imagesliders.h"
#include "kudrel/moregames.h"
#include "kudrel/textslider.h"

#include <merok/renderer.h>
#include <merokttf/fontttf.h>
#include <nims/cfg.h>
#include <nims/desktop.h>
#include <qoz/audiomanager.h>
#include <tarvoui/dataset.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/tarvoui.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

#include <memory>

namespace kudrel {

using yktypes::Dir;
using yktypes::Log;

const ystr logTag = "kudrel";
ystr systemPath;
ystr gamesPath;
ystr upsellFile;
ystr buttonSoundName;
tarvoui::Dataset* dataset = nullptr;
yarray<GameInfo> games;
GameInfo currentGame;

namespace {

const char* const fontName = "kudrel";

struct FactoryEntry {
    const char* type;
    tarvoui::ObjectFactory factory;
};

const FactoryEntry factories[] = {
    {"UpsellImageSlider", &UpsellImageSlider::create},
    {"UpsellImageSliderStatic", &UpsellImageSliderStatic::create},
    {"UpsellTextSlider", &UpsellTextSlider::create},
};

// An empty path stays empty: normalising would turn it into ".".
ystr normalized(const ystr& path) { return path.empty() ? ystr() : Dir::normalize(path); }

// Fills a record from the first category of its "game.cfg"; false when the file has no category.
bool readGameCfg(const ystr& file, GameInfo& info)
{
    // A file without a category is the single case reported as malformed. Later categories are
    // ignored, unknown keys are skipped, and a URL that is not given stays as the record had it.
    const yarray<nims::CfgCategory> categories = nims::parseCfgResource(file);
    if (categories.empty())
        return false;
    for (const auto& entry : categories[0].entries) {
        if (entry.first == "UrlBelmir")
            info.urlBelmir = entry.second;
        else if (entry.first == "UrlStore")
            info.urlStore = entry.second;
        else if (entry.first == "UrlRateMe")
            info.urlRateMe = entry.second;
        else if (entry.first == "UrlFacebookShare")
            info.urlFacebookShare = entry.second;
    }
    return true;
}

// gamesPathAsPassed serves the error text alone, which shows the path as the caller wrote it; the
// search itself uses the normalised gamesPath. A games path that does not exist is a warning,
// while a game ID without a usable record throws.
void readGames(const ystr& gameId, const ystr& gamesPathAsPassed)
{
    if (!yktypes::ResourceDir::exists(gamesPath, true)) {
        Log::warn(logTag, "Games path could not be found: " + gamesPath);
        return;
    }
    for (const ystr& name : yktypes::ResourceDir::directories(gamesPath, false)) {
        const ystr file = Dir::joinPath(Dir::joinPath(gamesPath, name), "game.cfg");
        // One bad directory does not stop the scan: it is logged and skipped, and so gets no entry
        // in games.
        if (!yktypes::Resource::exists(file)) {
            Log::warn(logTag, "Could not find 'game.cfg' in: " + name);
            continue;
        }
        GameInfo info(name);
        if (!readGameCfg(file, info)) {
            Log::errorf(logTag, "CFG file '%s' in '%s' is malformed!", "game.cfg", name.c_str());
            continue;
        }
        games.push_back(info);
        if (info.id == gameId)
            currentGame = info;
    }
    // init empties currentGame beforehand, so an empty id here means that no record matched. A
    // directory with the right name still ends here when its game.cfg is absent or has no
    // category, because it was skipped above.
    if (currentGame.id.empty())
        throw yktypes::exception(ystr::format("Game ID '%s' does not match any directory in '%s'!", gameId.c_str(),
                                              gamesPathAsPassed.c_str()),
                                 __FILE__, __LINE__);
}

// The font file and metrics of one localization.
struct FontChoice {
    const char* prefix;  // null: any localization
    const char* file;
    float height;
    float lineHeight;
    bool ownDescender;   // false: the descender of the face
};

// The first matching row wins, so the row with the null prefix has to stay last: it accepts every
// localization. For example "ja" takes the second row and "de" falls through to the fifth.
// chooseFont also names that last row by index 4, which has to follow when rows are added or
// removed.
const FontChoice fontChoices[] = {
    {"ru", "/ptsans.ttf", 60.0f, 60.0f, true},
    {"ja", "/ume-tgs5.ttf", 44.0f, 44.0f, false},
    {"ko", "/UnDotum.ttf", 60.0f, 60.0f, true},
    {"zh", "/simhei.ttf", 50.0f, 50.0f, false},
    {nullptr, "/SourceSansPro-Regular.ttf", 60.0f, 60.0f, true},
};

const FontChoice& chooseFont(const ystr& localization)
{
    for (const FontChoice& choice : fontChoices)
        if (!choice.prefix || localization.startsWith(choice.prefix))
            return choice;
    return fontChoices[4];
}

} // namespace

void registerObjectFactories()
{
    Log::write(logTag, "Initializing Kudrel.", Log::INFO);
    for (const FactoryEntry& entry : factories) {
        // A second init without a destroy in between stops here, before paths or games are
        // touched.
        if (tarvoui::objectFactories.count(entry.type))
            throw tarvoui::_ObjectFactoryExistsException(entry.type, __FILE__, __LINE__);
        tarvoui::registerObjectFactory(entry.type, entry.factory);
    }
}

void init(const ystr& gameId, const ystr& systemPathArg, const ystr& gamesPathArg)
{
    // The slider types are registered before the dataset is loaded, so they are known by the time
    // its content is read.
    registerObjectFactories();
    systemPath = normalized(systemPathArg);
    gamesPath = normalized(gamesPathArg);
    // Every start looks for the running game anew, so a record left from an earlier start never
    // stands in for a game that is not there.
    currentGame = GameInfo();

    // Problems with the system path are logged and leave dataset as it was; start-up goes on with
    // the games.
    if (!systemPath.empty()) {
        if (yktypes::ResourceDir::exists(systemPath, true)) {
            const ystr file = Dir::joinPath(systemPath, "kudrel.dts");
            if (yktypes::Resource::exists(file))
                dataset = loadDataset(file, "kudrel");
            else
                Log::error(logTag, "Dataset could not be found in system path: " + file);
        } else {
            Log::warn(logTag, "System path could not be found: " + systemPath);
        }
    }
    if (!gamesPath.empty())
        readGames(gameId, gamesPathArg);
}

void setUpsellFile(const ystr& filename)
{
    // The name is kept even when the resource does not exist; the check leads to a warning and
    // nothing more. An empty name clears the setting without a warning.
    upsellFile = filename;
    if (!filename.empty() && !yktypes::Resource::exists(filename))
        Log::warn(logTag, "Upsell filename could not be found: " + filename);
}

void destroy()
{
    Log::write(logTag, "Destroying Kudrel.", Log::INFO);
    // The font is unregistered before it is deleted, or the renderer would keep a pointer to freed
    // memory. The renderer may be null, and the font exists just when loadFonts got as far as
    // registering it.
    if (merok::renderer && merok::renderer->hasFont(fontName)) {
        merok::Font* font = merok::renderer->getFont(fontName);
        merok::renderer->unregisterFont(font);
        delete font;
    }
    delete dataset;
    dataset = nullptr;
    systemPath.clear();
    gamesPath.clear();
    upsellFile.clear();
    games.clear();
    // Removing the factories is what lets a later init register them again without throwing.
    for (const FactoryEntry& entry : factories)
        tarvoui::unregisterObjectFactory(entry.type);
}

ystr getSystemPath() { return systemPath; }
ystr getGamesPath() { return gamesPath; }
ystr getUpsellFile() { return upsellFile; }
ystr getButtonSoundName() { return buttonSoundName; }
ystr getRateLink() { return currentGame.urlRateMe; }

void rateApp()
{
    // Before a successful init the record is empty, so this ends in the error log with an empty
    // ID.
    if (!currentGame.urlRateMe.empty())
        nims::openUrl(currentGame.urlRateMe);
    else
        Log::errorf(logTag, "The current game '%s' does not have a Rate-Me URL defined!", currentGame.id.c_str());
}

ystr getFontsPath() { return systemPath.empty() ? ystr("fonts") : systemPath + "/fonts"; }

// Can be called repeatedly: once the font is registered, hasFont ends the call early. It also does
// nothing without a moreGamesScreen, which is why buildScreen sets that variable first.
void loadFonts()
{
    if (systemPath.empty())
        return;
    const ystr fontsPath = getFontsPath();
    if (!yktypes::ResourceDir::exists(fontsPath, true)) {
        Log::warn(logTag, "Fonts Path could not be found: " + fontsPath);
        return;
    }
    if (!merok::renderer || merok::renderer->hasFont(fontName) || !moreGamesScreen)
        return;
    const FontChoice& choice = chooseFont(tarvoui::getLocalization());
    const ystr file = fontsPath + choice.file;
    // The pointer owns the font until registerFont has returned, so an exception there frees it.
    // After release the renderer's registration is the way back to it, and destroy deletes it
    // through that.
    std::unique_ptr<merokttf::FontTtf> font(
        choice.ownDescender ? new merokttf::FontTtf(file, fontName, choice.height, 1.0f, choice.lineHeight, 4.0f)
                            : new merokttf::FontTtf(file, fontName, choice.height, 1.0f, choice.lineHeight));
    if (!font->isFaceLoaded())
        Log::error(logTag, "Font file could not be loaded: " + file);
    merok::renderer->registerFont(font.get(), false);
    font.release();
}

// The caller owns the returned dataset and has to delete it. If load throws, the unique_ptr frees
// the half-loaded dataset. textsFolder is set before load so that it is in place while loading.
tarvoui::Dataset* loadDataset(const ystr& filename, const ystr& name)
{
    std::unique_ptr<tarvoui::Dataset> loaded(new tarvoui::Dataset(filename, name));
    loaded->textsFolder = "texts";
    loaded->load();
    return loaded.release();
}

void playButtonSound()
{
    // Stays silent when no sound name is set or no audio manager exists, so click handlers can
    // call it unconditionally.
    if (!buttonSoundName.empty() && qoz::manager)
        qoz::manager->play(buttonSoundName, 0.0f, 1.0f);
}

} // namespace kudrel
