/*
 * Connects the kudrel library to the player's interface and can put a More-Games page before the
 * game. init finds the library's data and starts it; if the landing page is wanted, it sets the
 * configured start scene aside and puts KudrelStart in its place. KudrelStart shows the page, and
 * once that is hidden or has faded out, it restores the configured scene and switches to it.
 * Whenever the "menu" chapter loads, the store page is installed in it.
 */
#include "vornplayer/VornPlayerBelmirKudrelUI.h"

#include "vornplayer/PlayerState.h"
#include "vornplayer/StoreMenu.h"

#include <kudrel/kudrel.h>
#include <kudrel/luainterface.h>
#include <kudrel/moregames.h>
#include <tarvoui/container.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Config.h>
#include <vorn/core/Session.h>
#include <vorn/lua/LuaInterface.h>
#include <yktypes/log.h>
#include <yktypes/path.h>

using namespace vorn;
namespace vornplayer {

namespace {

const char* const kudrelSystemPath = "data/kudrel/system";
const char* const kudrelGamesFolder = "data/kudrel/games";

} // namespace

ystr& pendingStartScene()
{
    // Holds the scene to go to after the landing page; empty means that no switch is waiting.
    return playerState().pendingStartScene;
}

VornPlayerBelmirKudrelUI::~VornPlayerBelmirKudrelUI()
{
    destroyPlayerState();
}

UI* VornPlayerBelmirKudrelUI::create()
{
    // The locale is set before the UI object exists; without an entry the localization stays as it
    // is.
    if (cfgMap().count("locale") != 0)
        tarvoui::setLocalization(getCfgValue("locale"));
    return new VornPlayerBelmirKudrelUI();
}

// A configured path wins; otherwise a single folder is taken, then one named "test", then the
// first listed. With the folders a, test and z the result is "data/kudrel/games/test". Empty means
// no games were found.
ystr findKudrelGamesPath()
{
    const ystr configured = getCfgValue("kudrel_games_path");
    if (!configured.empty())
        return configured;
    const yarray<ystr> folders = yktypes::ResourceDir::directories(kudrelGamesFolder, false);
    if (folders.empty())
        return "";
    if (folders.size() == 1)
        return ystr(kudrelGamesFolder) + "/" + folders[0];
    for (const ystr& folder : folders) {
        if (folder == "test")
            return ystr(kudrelGamesFolder) + "/test";
    }
    return ystr(kudrelGamesFolder) + "/" + folders[0];
}

void VornPlayerBelmirKudrelUI::init()
{
    ystr gamesPath = findKudrelGamesPath();
    if (yktypes::ResourceDir::exists(kudrelSystemPath, true)) {
        // The games lie one level deeper, as in "data/kudrel/games/test/games". An empty path
        // stays empty, so it does not turn into "/games".
        if (!gamesPath.empty())
            gamesPath += "/games";
        kudrel::init(getCfgValue("kudrel_id"), kudrelSystemPath, gamesPath);
        kudrel::setUpsellFile(getCfgValue("upsell"));
        kudrel::registerLuaInterface(luaState());
    } else {
        yktypes::Log::write("vornplayer", "Unable to find kudrel games path, disabling kudrel features.", 4);
    }
    // A non-empty system path shows that the library was initialised above; without it the page
    // could not be shown.
    if (getCfgValue("landing_page") == "1" && !kudrel::getSystemPath().empty()) {
        // The chapter registers itself under "menu", where the first scene switch finds and loads it.
        Chapter* menu = new Chapter("data/chapters/menu/menu.datadef");
        menu->registerScene(new KudrelStart(menu, "KudrelStart", ""));
        // The configured scene must be saved before the next line overwrites it.
        pendingStartScene() = getCfgValue("scene");
        cfgMap()["scene"] = "menu.KudrelStart";
    }
    UI::init();
}

void VornPlayerBelmirKudrelUI::onChapterLoaded(Chapter* chapter)
{
    // The chapter may come without StoreMenu or with a plain scene of that name; install settles
    // both.
    if (chapter && chapter->getName() == "menu")
        StoreMenu::install();
}

ystr KudrelStart::getScript()
{
    return "scene.setBackground('null')";
}

void KudrelStart::onActivate()
{
    runScript("if " + sceneHookDefined("OnActivate") + " then OnActivate() end", true);
    kudrel::MoreGamesScreen* screen = nullptr;
    try {
        screen = kudrel::createMoreGamesScreen(ui() ? ui()->getRootObject() : nullptr);
    } catch (const yktypes::exception& error) {
        // Broken More-Games data: the page stays empty and moves on to the start scene.
        yktypes::Log::error("vornplayer", "Unable to create the More-Games screen: " + error.getMessage());
    }
    if (!screen)
        return;
    screen->animationSpeed = 0.0f;
    kudrel::showMoreGamesScreen();
    screen->setZOrder(0);
}

void KudrelStart::onUpdate(float)
{
    // The engine updates the scene while its switch still loads; the activation, and with it the
    // screen, comes at the end of the loading.
    if (pendingStartScene().empty() || (ui() && ui()->isLoading()))
        return;
    // The page counts as open while it is visible and not fully transparent. If the screen was
    // never created, this test fails and the switch follows at once.
    if (kudrel::moreGamesScreen && kudrel::moreGamesContainer && kudrel::moreGamesContainer->isVisible() &&
        kudrel::moreGamesContainer->getColor().a > 0)
        return;
    // A copy, because the pending name is cleared below. Clearing it makes later updates return at
    // the top, so the switch is requested once.
    const ystr target = pendingStartScene();
    cfgMap()["scene"] = target;
    kudrel::destroyMoreGamesScreen();
    switchScene(target, "fade", 0.1f, "");
    pendingStartScene().clear();
}

} // namespace vornplayer
