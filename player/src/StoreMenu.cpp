/*
 * Puts a purchase page into the "menu" chapter and connects its buttons. install registers the
 * scene once the chapter is there; activation builds the upsell screen from the configured file
 * and attaches the click handlers, and deactivation takes the screen down again. The later button
 * leads to the main menu, and the unlock button hands the purchase to the chapter's Lua function.
 */
#include "vornplayer/StoreMenu.h"

#include <kudrel/kudrel.h>
#include <kudrel/upsell.h>
#include <tarvoui/event.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Config.h>
#include <vorn/core/Session.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/ui/UI.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

using namespace vorn;
namespace vornplayer {
namespace {

const char* const TAG = "BelmirStoreMenu";
const char* const sceneName = "StoreMenu";

} // namespace

void StoreMenu::install()
{
    Chapter* chapter = nullptr;
    try {
        // Without a loaded "menu" dataset there is nothing to extend, so the exception ends the
        // call quietly.
        chapter = dynamic_cast<Chapter*>(tarvoui::getDataset("menu"));
    } catch (const yktypes::exception&) {
        return;
    }
    if (!chapter)
        return;
    const auto& scenes = chapter->getScenes();
    const auto found = scenes.find(sceneName);
    if (found != scenes.end()) {
        if (!found->second)
            throw _SceneNotFoundExeption(sceneName, chapter);
        // A StoreMenu already in place is kept, which makes repeated calls harmless.
        if (dynamic_cast<StoreMenu*>(found->second))
            return;
        // A scene of another type under this name gives way: it is unregistered and released
        // before the new one takes the name.
        Scene::release(chapter->unregisterScene(sceneName));
    }
    chapter->registerScene(new StoreMenu(chapter, sceneName, ""));
}

ystr StoreMenu::getScript()
{
    return "scene.setBackground('null')";
}

void StoreMenu::onActivate()
{
    // The file has to be set before the screen is created from it.
    kudrel::setUpsellFile(getCfgValue("upsell"));
    kudrel::UpsellScreen* screen = nullptr;
    try {
        screen = kudrel::createUpsellScreen(getRootObject(), "dummy");
    } catch (const yktypes::exception& error) {
        // Broken upsell data ends like missing data, on the error screen, rather than ending the game.
        yktypes::Log::error(TAG, error.getMessage());
    }
    if (!screen) {
        if (ui())
            ui()->showError("Unable to show StoreMenu, failed creating UpsellScreen object.");
        return;
    }
    const struct {
        tarvoui::Object* button;
        void (StoreMenu::*handler)(tarvoui::EventInfo*);
    } buttons[] = {
        {kudrel::getUpsellLaterButton(), &StoreMenu::onLaterClicked},
        {kudrel::getUpsellRestoreButton(), &StoreMenu::onRestoreClicked},
        {kudrel::getUpsellUnlockButton(), &StoreMenu::onUnlockClicked},
    };
    for (const auto& entry : buttons) {
        // The upsell data may leave out a button; its entry is null and gets no handler.
        if (entry.button)
            entry.button->registerEvent(tarvoui::Event::Click,
                                        new tarvoui::MemberCallbackEvent<StoreMenu>(this, entry.handler));
    }
}

void StoreMenu::onDeactivate()
{
    // The screen is missing here if its creation failed in onActivate.
    if (kudrel::upsellScreen)
        kudrel::destroyUpsellScreen();
}

void StoreMenu::onLaterClicked(tarvoui::EventInfo*)
{
    switchScene("MainMenu", "fade", 0.5f, "");
}

void StoreMenu::onRestoreClicked(tarvoui::EventInfo*) {}

void StoreMenu::onUnlockClicked(tarvoui::EventInfo*)
{
    // The purchase itself is the chapter script's business; without the function, the click is
    // only logged.
    if (LuaInterface::isFunction("chapter.onBuy")) {
        // A failing script shows the error screen; the game goes on.
        if (ui())
            ui()->runLua("chapter.onBuy()");
    } else {
        yktypes::Log::write(TAG, "chapter.onBuy() not defined, ignoring buy button click event.", 4);
    }
}

} // namespace vornplayer
