#include "vornplayer/VornPlayerBelmirKudrelUI.h"

#include <kudrel/kudrel.h>
#include <kudrel/luainterface.h>
#include <tarvoui/tarvoui.h>
#include <vorn/Config.h>
#include <vorn/LuaInterface.h>
#include <yktypes/log.h>
#include <yktypes/path.h>

namespace {

const char* const kudrelSystemPath = "data/kudrel/system";
const char* const kudrelGamesFolder = "data/kudrel/games";

} // namespace

UI* VornPlayerBelmirKudrelUI::create()
{
    if (cfgMap.count("locale") != 0)
        tarvoui::setLocalization(getCfgValue("locale"));
    return new VornPlayerBelmirKudrelUI();
}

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
        if (!gamesPath.empty())
            gamesPath += "/games";
        kudrel::init(getCfgValue("kudrel_id"), kudrelSystemPath, gamesPath);
        kudrel::setUpsellFile(getCfgValue("upsell"));
        kudrel::registerLuaInterface(luaState);
    } else {
        yktypes::Log::write("vornplayer", "Unable to find kudrel games path, disabling kudrel features.", 4);
    }
    UI::init();
}
