// The player UI with the cross-promotion library on a copy of the engine's test game that carries its
// data: the landing page in front of the start scene, and the store scene of the chapter "menu".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>

#include <kudrel/imagesliders.h>
#include <kudrel/kudrel.h>
#include <kudrel/moregames.h>
#include <kudrel/upsell.h>
#include <tarvoui/container.h>
#include <tarvoui/event.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/imagebutton.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Config.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/engine/Engine.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/UI.h>
#include <vornplayer/Match3Scene.h>
#include <vornplayer/PlayerState.h>
#include <vornplayer/StoreMenu.h>
#include <vornplayer/VornPlayerBelmirKudrelUI.h>

#include "kudrelgame.h"

using namespace vorn;
using namespace vornplayer;

namespace {

namespace fs = std::filesystem;

// The engine's test game with a chapter "menu" and, when asked, the cross-promotion data of the
// library's tests (the running game "a" among a, b and c), run through the player's hooks.
class PlayerTest : public vorn::testing::EngineTest {
protected:
    void TearDown() override
    {
        // The player's destroy hook: the library first, then the engine.
        if (started && !kudrel::getSystemPath().empty())
            kudrel::destroy();
        EngineTest::TearDown();
        folder.reset();
    }

    void makeGame(bool withKudrel)
    {
        game.reset(new yktypes::testing::TempDir());
        const yktypes::testing::TempDir& game = *this->game;
        fs::copy(vorn::testing::fixturePath("game"), game.path, fs::copy_options::recursive);
        fs::copy(std::string(VORN_TEST_DATA) + "/menu", game / "data/chapters/menu", fs::copy_options::recursive);
        if (!withKudrel)
            return;
        vornplayer::testing::addKudrelData(game.path);
    }

    // The player's init hook on the game: the configuration (changed by `configure`), the scene type,
    // engine start-up with the player's UI.
    void startPlayer(const std::function<void()>& configure)
    {
        folder.reset(new yktypes::testing::WorkingDir(game->path));
        ASSERT_TRUE(loadCfg(true));
        cfgMap()["kudrel_id"] = "a";
        cfgMap()["upsell"] = "data/kudrel/system/upsell/upsell.gui";
        if (configure)
            configure();
        sceneFactories()["match3.scene"] = &Match3Scene::create;
        setUIFactory(&VornPlayerBelmirKudrelUI::create);
        systemInit();
        started = true;
    }

    std::string activeName() const { return activeScene() ? std::string(activeScene()->getFullName()) : ""; }

    // A game with the library, started on its landing page, which leads to the main menu; true once the
    // page is the active scene.
    bool startOnTheLandingPage()
    {
        makeGame(true);
        startPlayer([] {
            cfgMap()["landing_page"] = "1";
            cfgMap()["scene"] = "menu.MainMenu";
        });
        return runUntilActive("menu.KudrelStart");
    }

    // Frames until the scene of that name is active and no switch is under way; false when it never is.
    bool runUntilActive(const std::string& name, int limit = 120)
    {
        for (int i = 0; i < limit; ++i) {
            if (activeName() == name && !ui()->isLoading() && i > 1)
                return true;
            if (!tarvo::window->updateDelegate->onUpdate(1.0f / 60.0f))
                return false;
        }
        return activeName() == name;
    }

    void click(tarvoui::Object* button)
    {
        ASSERT_NE(button, nullptr);
        button->triggerEvent(tarvoui::Event::Click, nullptr);
        tarvoui::processEvents();
    }

    // A press and a release over the middle of the object, as the player clicks it, and a frame.
    void clickAt(tarvoui::Object* object)
    {
        ASSERT_NE(object, nullptr);
        const vtypes::Rectangle rect = object->getBoundingRect(nullptr);
        const float x = rect.x + rect.w / 2.0f;
        const float y = rect.y + rect.h / 2.0f;
        press(x, y);
        release(x, y);
        frames(1);
    }

    // The showing box's button (the plain box's one "ok"), or null.
    static tarvoui::Object* boxButton()
    {
        tarvoui::Object* found = nullptr;
        if (tarvoui::Object* box = ui()->getMessageBoxRoot())
            for (tarvoui::BaseObject* part : box->getDescendants())
                if (auto* button = dynamic_cast<tarvoui::ImageButton*>(part))
                    found = button;
        return found;
    }

    static bool screenShowing()
    {
        return kudrel::moreGamesScreen && kudrel::moreGamesContainer && kudrel::moreGamesContainer->isVisible() &&
               kudrel::moreGamesContainer->getColor().a > 0;
    }
    // Once the More-Games screen has slid into place, one of its game buttons; null when it never shows.
    tarvoui::Object* gameButtonOnTheScreen()
    {
        for (int i = 0; i < 120 && (!screenShowing() || kudrel::moreGamesScreen->getY() != 0.0f); ++i)
            frames(1);
        if (!screenShowing())
            return nullptr;
        tarvoui::Object* gameButton = nullptr;
        for (tarvoui::BaseObject* part : kudrel::moreGamesScreen->getDescendants())
            if (part->getName().find("kudrel_mgs_button_") == 0 && std::isdigit(part->getName().back()))
                gameButton = dynamic_cast<tarvoui::Object*>(part);
        return gameButton;
    }

    std::unique_ptr<yktypes::testing::TempDir> game;
};

TEST_F(PlayerTest, TheLandingPageNeedsLandingPageOneAndTheSystemFolder)
{
    const struct {
        const char* landingPage;
        bool withKudrel;
        const char* gamesPath; // configured "kudrel_games_path"
        bool landing;
        const char* expectedGamesPath;
    } cases[] = {
        {"1", true, "", true, "data/kudrel/games/test/games"},
        {"true", true, "", false, "data/kudrel/games/test/games"},
        {"1", false, "", false, ""},
        {"0", true, "x", false, "x/games"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.landingPage) + (c.withKudrel ? " with" : " without") + " the system folder");
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
            // Teardown took the player's state, the last case's pending start scene with it.
            EXPECT_EQ(LiveState<PlayerState>::find(), nullptr);
        }
        makeGame(c.withKudrel);
        log.clear();
        startPlayer([&] {
            cfgMap()["landing_page"] = c.landingPage;
            cfgMap()["scene"] = "menu.MainMenu";
            if (*c.gamesPath)
                cfgMap()["kudrel_games_path"] = c.gamesPath;
        });
        EXPECT_EQ(getCfgValue("scene"), c.landing ? "menu.KudrelStart" : "menu.MainMenu");
        EXPECT_EQ(pendingStartScene(), c.landing ? "menu.MainMenu" : "");
        EXPECT_EQ(kudrel::getGamesPath(), c.expectedGamesPath);
        EXPECT_EQ(log.contains("Unable to find kudrel games path, disabling kudrel features."), !c.withKudrel);
        EXPECT_TRUE(runUntilActive(c.landing ? "menu.KudrelStart" : "menu.MainMenu")) << activeName();
        // The script table exists exactly when the library was started.
        EXPECT_EQ(LuaInterface::isTable(luaState(), "kudrel"), c.withKudrel);
    }
}

TEST_F(PlayerTest, TheLandingPageShowsAtOnceAndFadesToTheStartSceneTheFrameAfterPlay)
{
    ASSERT_TRUE(startOnTheLandingPage()) << activeName();
    // Shown at once, in place, on top.
    ASSERT_TRUE(screenShowing());
    EXPECT_EQ(kudrel::moreGamesScreen->getY(), 0.0f);
    EXPECT_EQ(kudrel::moreGamesScreen->getParent(), ui()->getRootObject());
    EXPECT_EQ(kudrel::moreGamesScreen->getZOrder(), 0);
    frames(5);
    ASSERT_EQ(activeName(), "menu.KudrelStart") << "nothing happens while the screen shows";
    EXPECT_EQ(getCfgValue("scene"), "menu.KudrelStart");

    // Play hides the screen; the switch waits for the next frame.
    click(kudrel::getMoreGamesPlayButton());
    EXPECT_FALSE(screenShowing());
    EXPECT_NE(kudrel::moreGamesScreen, nullptr);
    EXPECT_EQ(getCfgValue("scene"), "menu.KudrelStart");
    frames(1);
    EXPECT_EQ(getCfgValue("scene"), "menu.MainMenu");
    EXPECT_EQ(kudrel::moreGamesScreen, nullptr);
    EXPECT_EQ(pendingStartScene(), "");
    ASSERT_TRUE(runUntilActive("menu.MainMenu")) << activeName();
    const std::vector<std::string> calls = trace();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "MainMenu.OnActivate()"), calls.end());

    // A later visit shows the screen again and switches nowhere.
    switchScene("menu.KudrelStart", "", 0.0f, "");
    ASSERT_TRUE(runUntilActive("menu.KudrelStart")) << activeName();
    ASSERT_TRUE(screenShowing());
    click(kudrel::getMoreGamesPlayButton());
    frames(10);
    EXPECT_EQ(activeName(), "menu.KudrelStart");
    EXPECT_NE(kudrel::moreGamesScreen, nullptr) << "no pending switch destroys it";
    EXPECT_EQ(getCfgValue("scene"), "menu.MainMenu");
}

// The screen keeps its container: a script cannot destroy it while the screen stays. One the engine
// destroys all the same reads as a hidden screen, and the landing page goes on to the start scene.
TEST_F(PlayerTest, TheLandingPageGoesOnWhenItsContainerIsDestroyed)
{
    ASSERT_TRUE(startOnTheLandingPage()) << activeName();
    tarvoui::Object* container = ui()->getDataset()->tryGetObject("kudrel_mgs_container");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(tarvoui::findKeptPart(container, false).part, container);
    ui()->getDataset()->destroyObjects(container);
    frames(1);
    EXPECT_EQ(getCfgValue("scene"), "menu.MainMenu");
    EXPECT_TRUE(runUntilActive("menu.MainMenu")) << activeName();
}

TEST_F(PlayerTest, AnEmptyStartSceneKeepsTheLandingPage)
{
    makeGame(true);
    startPlayer([] {
        cfgMap()["landing_page"] = "1";
        cfgMap()["scene"] = "";
    });
    ASSERT_TRUE(runUntilActive("menu.KudrelStart")) << activeName();
    click(kudrel::getMoreGamesPlayButton());
    frames(10);
    EXPECT_EQ(activeName(), "menu.KudrelStart");
    EXPECT_EQ(getCfgValue("scene"), "menu.KudrelStart");
}

TEST_F(PlayerTest, ALandingPageWithoutItsScreenGoesOnToTheStartScene)
{
    makeGame(true);
    game->write("data/kudrel/system/more-games/more_games.gui", "<Dataset><Object type=\"Nothing\"/>");
    startPlayer([] {
        cfgMap()["landing_page"] = "1";
        cfgMap()["scene"] = "menu.MainMenu";
    });
    ASSERT_TRUE(runUntilActive("menu.MainMenu")) << activeName();
    EXPECT_EQ(kudrel::moreGamesScreen, nullptr);
    EXPECT_EQ(getCfgValue("scene"), "menu.MainMenu");
}

TEST_F(PlayerTest, TheMenuChapterGetsTheStoreSceneAtEveryLoad)
{
    makeGame(true);
    startPlayer([] { cfgMap()["scene"] = "menu.MainMenu"; });
    ASSERT_TRUE(runUntilActive("menu.MainMenu")) << activeName();
    Chapter* menu = activeScene()->getChapter();
    EXPECT_NE(dynamic_cast<StoreMenu*>(menu->getScene("StoreMenu")), nullptr) << "the file's scene is replaced";
    // Installing again keeps the scene there is.
    Scene* store = menu->getScene("StoreMenu");
    StoreMenu::install();
    EXPECT_EQ(menu->getScene("StoreMenu"), store);

    // Unloaded with the switch to another chapter, loaded again on the way back.
    switchScene("ch2.hall", "", 0.0f, "");
    ASSERT_TRUE(runUntilActive("ch2.hall")) << activeName();
    EXPECT_TRUE(menu->getScenes().empty());
    switchScene("menu.MainMenu", "", 0.0f, "");
    ASSERT_TRUE(runUntilActive("menu.MainMenu")) << activeName();
    EXPECT_NE(dynamic_cast<StoreMenu*>(menu->getScene("StoreMenu")), nullptr);
}

TEST_F(PlayerTest, TheStoreSceneShowsTheUpsellScreenAndWiresItsButtons)
{
    makeGame(true);
    startPlayer([] { cfgMap()["scene"] = "menu.StoreMenu"; });
    ASSERT_TRUE(runUntilActive("menu.StoreMenu")) << activeName();
    ASSERT_NE(kudrel::upsellScreen, nullptr);
    EXPECT_EQ(kudrel::upsellScreen->getParent(), activeScene()->getRootObject());
    EXPECT_FALSE(ui()->isErrorShown());

    // Unlock without, then with, the chapter's onBuy.
    log.clear();
    click(kudrel::getUpsellUnlockButton());
    EXPECT_TRUE(log.contains("chapter.onBuy() not defined, ignoring buy button click event."));
    ui()->runLua("bought = 0; chapter.onBuy = function() bought = bought + 1 end");
    log.clear();
    click(kudrel::getUpsellUnlockButton());
    EXPECT_EQ(LuaInterface::getGlobalString("bought"), "1");
    EXPECT_FALSE(log.contains("not defined"));

    // Restore does nothing at all.
    log.clear();
    click(kudrel::getUpsellRestoreButton());
    frames(2);
    EXPECT_EQ(activeName(), "menu.StoreMenu");
    EXPECT_FALSE(ui()->isErrorShown());

    // A failing onBuy ends on the error screen and the game goes on.
    ui()->runLua("chapter.onBuy = function() error('card declined') end");
    click(kudrel::getUpsellUnlockButton());
    EXPECT_TRUE(ui()->isErrorShown());
    EXPECT_TRUE(log.contains("card declined"));
    frames(2);
    EXPECT_EQ(activeName(), "menu.StoreMenu");
    ui()->onErrorContinueClicked(nullptr);

    // Later goes to the active chapter's main menu, and leaving destroys the screen.
    click(kudrel::getUpsellLaterButton());
    ASSERT_TRUE(runUntilActive("menu.MainMenu")) << activeName();
    EXPECT_EQ(kudrel::upsellScreen, nullptr);
}

// The demo's onBuy shows its "Unlocked" box over the store. While the box shows, the store's buttons
// under it take no click: neither a second Unlock nor Later, a frame after the box was built or seconds
// later. The box's own button still answers it, and the store stays.
TEST_F(PlayerTest, ABoxOverTheStoreKeepsTheStoresButtonsFromClicks)
{
    makeGame(true);
    startPlayer([] { cfgMap()["scene"] = "menu.StoreMenu"; });
    ASSERT_TRUE(runUntilActive("menu.StoreMenu")) << activeName();
    ui()->runLua("bought = 0 chapter.onBuy = function() bought = bought + 1 ui.messageBox{text = 'Unlocked'} end");
    clickAt(kudrel::getUpsellUnlockButton());
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    EXPECT_EQ(LuaInterface::getGlobalString("bought"), "1");

    clickAt(kudrel::getUpsellUnlockButton());
    frames(90);
    clickAt(kudrel::getUpsellUnlockButton());
    clickAt(kudrel::getUpsellLaterButton());
    EXPECT_EQ(LuaInterface::getGlobalString("bought"), "1");
    EXPECT_EQ(ui()->getNumQueuedMessageBoxTypes(""), 1);

    clickAt(boxButton());
    EXPECT_FALSE(ui()->isMessageBoxActive());
    frames(60);
    EXPECT_FALSE(ui()->isMessageBoxActive());
    EXPECT_FALSE(session().paused);
    EXPECT_EQ(activeName(), "menu.StoreMenu");
    EXPECT_EQ(LuaInterface::getGlobalString("bought"), "1");
}

// A press on Later made before a box came and released while the box shows takes no click either; the
// store's button is left unpushed, and Later works again once the box is answered.
TEST_F(PlayerTest, APressMadeBeforeABoxIsReleasedUnderItWithoutAClick)
{
    makeGame(true);
    startPlayer([] { cfgMap()["scene"] = "menu.StoreMenu"; });
    ASSERT_TRUE(runUntilActive("menu.StoreMenu")) << activeName();
    tarvoui::Object* later = kudrel::getUpsellLaterButton();
    auto* laterButton = dynamic_cast<tarvoui::ButtonBase*>(later);
    ASSERT_NE(laterButton, nullptr);
    const vtypes::Rectangle rect = later->getBoundingRect(nullptr);
    const float x = rect.x + rect.w / 2.0f;
    const float y = rect.y + rect.h / 2.0f;

    press(x, y);
    frames(1);
    ui()->runLua("ui.messageBox{text = 'Wait'}");
    frames(30);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    release(x, y);
    frames(30);
    EXPECT_EQ(activeName(), "menu.StoreMenu");
    EXPECT_FALSE(laterButton->isPushed());

    ui()->runLua("ui.__dismissMessageBox()");
    frames(60);
    ASSERT_FALSE(ui()->isMessageBoxActive());
    EXPECT_EQ(activeName(), "menu.StoreMenu");
    press(x, y);
    release(x, y);
    ASSERT_TRUE(runUntilActive("menu.MainMenu")) << activeName();
}

// A box the game shows on the landing page lies over the More-Games screen and its window-sized container:
// its OK answers it, and the game goes on.
TEST_F(PlayerTest, ABoxOnTheLandingPageIsAnsweredByItsOk)
{
    ASSERT_TRUE(startOnTheLandingPage()) << activeName();
    ASSERT_TRUE(screenShowing());
    ui()->runLua("ui.messageBox{text = 'Welcome'}");
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    EXPECT_TRUE(session().paused);
    clickAt(boxButton());
    EXPECT_FALSE(ui()->isMessageBoxActive());
    frames(60);
    EXPECT_FALSE(session().paused);
    EXPECT_TRUE(screenShowing());
    EXPECT_EQ(activeName(), "menu.KudrelStart");
}

// A script error on the landing page shows the error screen over the page's More-Games screen, whose
// z-order is far above the screen's: a click on the screen over a game button opens no store page, and a
// real click on Continue takes the screen away. The page goes on under it.
TEST_F(PlayerTest, TheErrorScreenOnTheLandingPageLiesOverItsMoreGamesScreen)
{
    ASSERT_TRUE(startOnTheLandingPage()) << activeName();
    tarvoui::Object* gameButton = gameButtonOnTheScreen();
    ASSERT_NE(gameButton, nullptr);
    const int screenZOrder = kudrel::moreGamesScreen->getZOrder();

    ui()->runLua("error('the landing page broke')");
    frames(1);
    ASSERT_TRUE(ui()->isErrorShown());
    log.clear();
    clickAt(gameButton);
    EXPECT_FALSE(log.contains("Opening URL")) << "a store page opened under the error screen";
    EXPECT_TRUE(ui()->isErrorShown());

    clickAt(ui()->getDataset()->tryGetObject("vorn_ui_error_bg/continue"));
    EXPECT_FALSE(ui()->isErrorShown()) << "Continue did not take the click";
    EXPECT_FALSE(log.contains("Opening URL"));
    EXPECT_EQ(kudrel::moreGamesContainer->getZOrder(), 100000);
    EXPECT_EQ(kudrel::moreGamesScreen->getZOrder(), screenZOrder);
    frames(2);
    EXPECT_TRUE(screenShowing());
    EXPECT_EQ(activeName(), "menu.KudrelStart");
}

// A More-Games screen a script shows on the UI root lies under a box built after it, and under the box
// still when the script raises it above the box's z-order: the box is drawn on top and a click on one of
// the screen's game buttons opens no store page. The box's own OK answers it.
TEST_F(PlayerTest, ABoxOverAMoreGamesScreenAScriptShowsIsOnTopAndKeepsItsButtonsFromClicks)
{
    makeGame(true);
    startPlayer([] { cfgMap()["scene"] = "menu.MainMenu"; });
    ASSERT_TRUE(runUntilActive("menu.MainMenu")) << activeName();
    ui()->runLua("kudrel.createMoreGamesScreen('ui.root') kudrel.showMoreGamesScreen()");
    tarvoui::Object* gameButton = gameButtonOnTheScreen();
    ASSERT_NE(gameButton, nullptr);

    ui()->runLua("ui.messageBox{text = 'Wait'}");
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    const auto boxOnTop = [] {
        tarvoui::Container* root = ui()->getRootObject();
        const vtypes::Rectangle rect = boxButton()->getBoundingRect(nullptr);
        tarvoui::Object* under = root->getChildUnderPoint(rect.x + rect.w / 2.0f, rect.y + rect.h / 2.0f);
        for (tarvoui::Object* o = under; o; o = o->getParent())
            if (o == ui()->getMessageBoxRoot())
                return true;
        return false;
    };
    EXPECT_TRUE(boxOnTop());
    log.clear();
    clickAt(gameButton);
    clickAt(gameButton);
    EXPECT_FALSE(log.contains("Opening URL")) << "a store page opened under the box";

    // Raised by the script while the box shows.
    ui()->runLua("object.setProperty('ui.kudrel_mgs', 'zorder', 2000000)");
    ui()->runLua("object.setProperty('ui.kudrel_mgs_container', 'zorder', 2000000)");
    ASSERT_EQ(kudrel::moreGamesScreen->getZOrder(), 2000000);
    ASSERT_EQ(kudrel::moreGamesContainer->getZOrder(), 2000000);
    clickAt(gameButton);
    EXPECT_FALSE(log.contains("Opening URL")) << "a store page opened under the box";
    EXPECT_TRUE(boxOnTop());

    clickAt(boxButton());
    EXPECT_FALSE(ui()->isMessageBoxActive());
    frames(60);
    EXPECT_FALSE(session().paused);
    EXPECT_TRUE(screenShowing());
}

// A swipe on the store's slideshow begun before a box came ends when the box comes, as if it had never
// been: the slides rest on the picture the press found while the pointer moves under the box, and after
// the box, with nothing held.
TEST_F(PlayerTest, ASwipeOnTheSlideshowBegunBeforeABoxIsUndoneWhenTheBoxComes)
{
    makeGame(true);
    startPlayer([] { cfgMap()["scene"] = "menu.StoreMenu"; });
    ASSERT_TRUE(runUntilActive("menu.StoreMenu")) << activeName();
    kudrel::UpsellImageSliderStatic* slideshow = nullptr;
    for (tarvoui::BaseObject* part : kudrel::upsellScreen->getDescendants())
        if (auto* found = dynamic_cast<kudrel::UpsellImageSliderStatic*>(part))
            slideshow = found;
    ASSERT_NE(slideshow, nullptr);
    // Every slide lies a whole picture away from the slideshow's place.
    const auto resting = [slideshow] {
        for (const tarvoui::ImageBox* box : slideshow->imageBoxes)
            if (std::fmod(box->getX(), slideshow->getWidth()) != 0.0f)
                return false;
        return true;
    };
    ASSERT_TRUE(resting());
    const vtypes::Rectangle rect = slideshow->getBoundingRect(nullptr);
    const float x = rect.x + rect.w / 2.0f;
    const float y = rect.y + rect.h / 2.0f;

    press(x, y);
    moveTo(x + rect.w / 4.0f, y);
    frames(1);
    ASSERT_FALSE(resting()) << "the swipe moves the slides";
    ui()->runLua("ui.messageBox{text = 'Wait'}");
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    EXPECT_TRUE(resting());
    moveTo(x + rect.w / 3.0f, y);
    frames(1);
    EXPECT_TRUE(resting()) << "under the box";
    release(x + rect.w / 3.0f, y);
    frames(1);
    EXPECT_TRUE(resting()) << "released under the box";

    ui()->runLua("ui.__dismissMessageBox()");
    frames(60);
    ASSERT_FALSE(ui()->isMessageBoxActive());
    EXPECT_FALSE(slideshow->dragging);
    EXPECT_TRUE(resting()) << "after the box";
}

TEST_F(PlayerTest, AStoreSceneWithoutUpsellDataShowsItsErrorAndLeavesQuietly)
{
    makeGame(true);
    startPlayer([] {
        cfgMap()["scene"] = "menu.StoreMenu";
        cfgMap()["upsell"] = "data/kudrel/system/upsell/nosuch.gui";
    });
    ASSERT_TRUE(runUntilActive("menu.StoreMenu")) << activeName();
    EXPECT_EQ(kudrel::upsellScreen, nullptr);
    EXPECT_TRUE(ui()->isErrorShown());
    EXPECT_TRUE(log.contains("Unable to show StoreMenu, failed creating UpsellScreen object."));
    ui()->onErrorContinueClicked(nullptr);
    log.clear();
    switchScene("menu.MainMenu", "", 0.0f, "");
    ASSERT_TRUE(runUntilActive("menu.MainMenu")) << activeName();
    EXPECT_FALSE(log.contains("does not exist")) << "leaving without a screen asks the library for nothing";
}

} // namespace
