// The More-Games screen: building it from the games, its refusals and failed creations, the shuffle,
// showing and hiding, its buttons, and removing it.
#include "kudreltesting.h"

#include <tarvoui/animator.h>
#include <tarvoui/container.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/imagebutton.h>
#include <tarvoui/scrollarea.h>
#include <yktypes/random.h>
#include <yktypes/testing/logcapture.h>

#include <cmath>
#include <set>

namespace {

using kudrel::moreGamesContainer;
using kudrel::moreGamesScreen;
using yktypes::testing::LogCapture;

// Adds lookups into the library's global state: the screen, its container and its datasets live in
// kudrel's globals rather than in the fixture, so every test here reads them directly. The host
// dataset, its root object and start() come from KudrelTest.
class MoreGamesTest : public kudrel::testing::KudrelTest {
protected:
    tarvoui::ScrollArea* scrollArea() const
    {
        // moreGamesDataset is null before a screen is created and again after it is destroyed, so
        // call this while a screen exists.
        return kudrel::moreGamesDataset->getObject<tarvoui::ScrollArea>("kudrel_mgs_scroll_area");
    }
    // The ids of the game list in its current order.
    static std::string order()
    {
        // The ids in these tests are one letter long, so the joined string, such as "bca", stands
        // for exactly one order.
        std::string ids;
        for (const kudrel::GameInfo& game : kudrel::games)
            ids += game.id;
        return ids;
    }
    // The datasets the screen loads, by name, that are registered now.
    static int screenDatasetsRegistered()
    {
        int count = 0;
        // These are the screen's own dataset and those of the games whose pictures get loaded, so
        // a leftover from a failed or removed screen shows up as a count above 0.
        for (const char* name : {"more_games", "kudrel_a", "kudrel_b", "kudrel_c"})
            count += static_cast<int>(tarvoui::getDatasets().count(name));
        return count;
    }
    // Advances the host's tree (and with it the screen) by dt in steps of 1/60 s.
    void run(float seconds)
    {
        // The animators get many small frames instead of one jump, so run(1.0f / 6.0f) is about
        // ten frames and a test can look at the screen in mid-movement.
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            root->update(1.0f / 60.0f);
    }
};

TEST_F(MoreGamesTest, OtherGamesGetButtonsDownTheScrollAreaAndOpenTheirStoreLinks)
{
    // Creation is refused until the library is started, so start() comes before it in every test
    // that expects a screen.
    start();
    LogCapture log("kudrel");
    kudrel::MoreGamesScreen* screen = kudrel::createMoreGamesScreen(root);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(log.hasLine("Creating More-Games Screen."));
    // A game without its texture file is reported and left out of the list; it does not make the
    // whole creation fail.
    EXPECT_TRUE(log.hasLine("ERROR: Could not find 'images.tex' for 'f'!"));

    tarvoui::ScrollArea* area = scrollArea();
    ASSERT_EQ(area->childObjects.size(), 2u);
    // Two rows of 196 make 392, so the area is exactly as tall as its buttons need.
    EXPECT_EQ(area->getHeight(), 392.0f);
    // The games are shuffled during creation, so which of b and c comes first is not fixed. The
    // ids are collected in a set and compared without regard to order.
    std::set<std::string> listed;
    for (int n = 0; n < 2; ++n) {
        auto* button = dynamic_cast<tarvoui::ImageButton*>(area->childObjects[n]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getY(), n * 196.0f);
        EXPECT_EQ(button->getSize(), vtypes::Vector2(160, 90)) << "the thumbnail's size";
        const std::string name = button->getName();
        ASSERT_EQ(name.rfind("kudrel_mgs_button_", 0), 0u) << name;
        // The prefix "kudrel_mgs_button_" is 18 characters long, and what follows is the game's
        // index in kudrel::games. Click handling relies on the same number, so the list must keep
        // its order while the screen exists.
        const int index = std::stoi(name.substr(18));
        const std::string id = kudrel::games.at(index).id;
        EXPECT_EQ(button->getImageName(), "kudrel_" + id + ".thumbnail/image");
        listed.insert(id);
    }
    EXPECT_EQ(listed, (std::set<std::string>{"b", "c"}));
    // The running game is a: it supplies the logo and gets no button of its own.
    EXPECT_EQ(kudrel::moreGamesDataset->getObject<tarvoui::ImageBox>("kudrel_mgs_game_logo")->getImageName(),
              "kudrel_a.logo/image");
    EXPECT_EQ(kudrel::moreGamesGameDatasets.size(), 3u) << "the running game's pictures are loaded for its logo";

    // Clicking b's button opens b's store page.
    kudrel::testing::FakeBrowser browser;
    // The button's name depends on where the shuffle put b, so the index is looked up first and
    // the name is built from it.
    for (tarvoui::Object* button : area->childObjects)
        if (std::string(button->getName()) ==
            "kudrel_mgs_button_" + std::to_string(kudrel::games.indexOf(*std::find_if(
                                       kudrel::games.begin(), kudrel::games.end(),
                                       [](const kudrel::GameInfo& g) { return g.id == "b"; }))))
            button->triggerEvent(tarvoui::Event::Click, nullptr);
    tarvoui::processEvents();
    // The browser's whole record is compared, so a second opened link would fail the test as well.
    EXPECT_EQ(browser.opened(), "https://store.example/b\n");
}

TEST_F(MoreGamesTest, TheScreenTakesTheParentsAspectAndWaitsHiddenOneHeightBelow)
{
    start();
    kudrel::MoreGamesScreen* screen = kudrel::createMoreGamesScreen(root);
    ASSERT_NE(screen, nullptr);
    // parent 1024 x 768, dataset root 1024 x 1536
    tarvoui::Object* panel = kudrel::moreGamesDataset->getRoot();
    // The panel keeps its height of 1536 and takes its width from the parent's aspect: 1536 * 1024
    // / 768 = 2048.
    EXPECT_EQ(panel->getWidth(), 2048.0f);
    EXPECT_EQ(panel->getParent(), screen);
    // The y of 1536 is the panel's own height, which puts the hidden screen just below the place
    // it rises to, y 0.
    EXPECT_EQ(screen->getRect(), vtypes::Rectangle(0, 1536, 2048, 1536));
    // The scale is the parent's height over the panel's, 768 / 1536 = 0.5, so 2048 x 1536 covers
    // the parent's 1024 x 768.
    EXPECT_EQ(screen->getScale(), vtypes::Vector2(0.5f, 0.5f));
    EXPECT_EQ(screen->getCenter(), vtypes::Vector2(0, 0));
    EXPECT_EQ(screen->getZOrder(), 100000);
    EXPECT_EQ(screen->getColor().a, 0);
    EXPECT_EQ(screen->getParent(), root);
    // The screen belongs to the parent's dataset, while the panel inside it comes from
    // moreGamesDataset. Deleting the host therefore deletes the screen too.
    EXPECT_EQ(screen->getDataset(), host);
    ASSERT_NE(moreGamesContainer, nullptr);
    EXPECT_EQ(moreGamesContainer->getName(), "kudrel_mgs_container");
    EXPECT_EQ(moreGamesContainer->getRect(), vtypes::Rectangle(0, 0, 2048, 1536));
    EXPECT_FALSE(moreGamesContainer->isVisible());
    EXPECT_EQ(moreGamesContainer->getZOrder(), 100000);
    EXPECT_EQ(host->tryGetObject("kudrel_mgs_container"), moreGamesContainer);
    EXPECT_EQ(screen->getProperty("appear_speed"), "3.000000");
    EXPECT_TRUE(merok::renderer->hasFont("kudrel"));

    LogCapture log("kudrel");
    // A second creation hands back the existing screen instead of null, so a caller has to read
    // the log to notice that nothing new was built.
    EXPECT_EQ(kudrel::createMoreGamesScreen(root), screen);
    EXPECT_TRUE(log.hasLine("ERROR: More-Games Screen already exists!"));
}

TEST_F(MoreGamesTest, WithOnlyTheRunningGameTheListIsEmpty)
{
    // The folders have to go before start(), so that the library finds just the running game a.
    for (const char* other : {"b", "c", "f", "g"})
        std::filesystem::remove_all(std::string("games/") + other);
    start();
    ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
    EXPECT_TRUE(scrollArea()->childObjects.empty());
    EXPECT_EQ(scrollArea()->getHeight(), 0.0f);
}

TEST_F(MoreGamesTest, RefusalsReturnNullAndBuildNothing)
{
    // A refusal must come without side effects: besides the null result, no global is set, no
    // dataset stays registered and root gains no child.
    auto expectRefused = [this](tarvoui::Object* parent) {
        EXPECT_EQ(kudrel::createMoreGamesScreen(parent), nullptr);
        EXPECT_EQ(moreGamesScreen, nullptr);
        EXPECT_EQ(screenDatasetsRegistered(), 0);
        EXPECT_TRUE(root->childObjects.empty());
    };
    {
        SCOPED_TRACE("not started");
        expectRefused(root);
    }
    {
        SCOPED_TRACE("no system path");
        // init() is called directly because start() would supply the system path. The destroy()
        // below lets the next block start the library afresh.
        kudrel::init("a", "", "games");
        expectRefused(root);
        kudrel::destroy();
    }
    // Both files are read while they are still intact, because the blocks below delete them and
    // write them back.
    const std::string libraryDataset = yktypes::testing::slurp("system/kudrel.dts");
    const std::string screenDataset = yktypes::testing::slurp("system/more-games/more_games.gui");
    {
        SCOPED_TRACE("no kudrel dataset");
        // The file has to be missing before start() for the library to come up without its
        // dataset, so this block needs its own start() and destroy().
        std::filesystem::remove("system/kudrel.dts");
        start();
        expectRefused(root);
        kudrel::destroy();
        files.dir.write("system/kudrel.dts", libraryDataset);
    }
    start();
    {
        SCOPED_TRACE("no More-Games file");
        std::filesystem::remove("system/more-games/more_games.gui");
        expectRefused(root);
        files.dir.write("system/more-games/more_games.gui", screenDataset);
    }
    {
        SCOPED_TRACE("no parent, or one without height");
        LogCapture log("kudrel");
        // The panel's width is worked out by dividing by the parent's height, so a height of 0 has
        // no usable aspect and is turned down like a null parent.
        tarvoui::Object flat("flat", vtypes::Rectangle(0, 0, 1024, 0));
        expectRefused(nullptr);
        expectRefused(&flat);
        EXPECT_TRUE(flat.childObjects.empty());
        EXPECT_EQ(log.count("ERROR: Can't create More-Games Screen, it needs a parent object whose height is above 0!"), 2);
    }
    // The same root is accepted now, which shows that the refusals came from what was taken away
    // in each block.
    EXPECT_NE(kudrel::createMoreGamesScreen(root), nullptr) << "with everything in place";
}

TEST_F(MoreGamesTest, AFailedCreationLeavesNothingBehindAndARetryWorks)
{
    start();
    // Each row breaks one thing by replacing the text "from" with "to" in one file, so a failure
    // can be traced to that single change.
    const struct {
        const char* name;
        const char* file;
        const char* from;
        const char* to;
    } cases[] = {
        {"no scroll area", "system/more-games/more_games.gui", "kudrel_mgs_scroll_area", "kudrel_mgs_other"},
        {"scroll area of another type", "system/more-games/more_games.gui", "type=\"ScrollArea\"", "type=\"Container\""},
        {"no Play button", "system/more-games/more_games.gui", "kudrel_mgs_button_play", "kudrel_mgs_button_pause"},
        {"no logo box", "system/more-games/more_games.gui", "kudrel_mgs_game_logo", "kudrel_mgs_game_picture"},
        {"flat root", "system/more-games/more_games.gui", "rect=\"0,0,1024,1536\"", "rect=\"0,0,1024,0\""},
        {"broken file", "system/more-games/more_games.gui", "</Dataset>", "<Object"},
        {"no thumbnail", "games/b/images.tex", "filename=\"thumbnail\"", "filename=\"logo\" name=\"x\""},
        {"no logo", "games/a/images.tex", "<Image name=\"image\" rect=\"0,0,64,32\"/>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string good = yktypes::testing::slurp(c.file);
        files.writeVariant(c.file, c.file, c.from, c.to);
        // If the text to replace were no longer in the file, the variant would equal the original
        // and the case would test nothing. This stops the test then.
        ASSERT_NE(yktypes::testing::slurp(c.file), good);
        // A root without height is the one case here that gives null; the others throw a
        // yktypes::exception. Both ways must clean up equally.
        if (std::string(c.name) == "flat root") {
            EXPECT_EQ(kudrel::createMoreGamesScreen(root), nullptr);
        } else {
            EXPECT_THROW(kudrel::createMoreGamesScreen(root), yktypes::exception);
        }
        EXPECT_EQ(moreGamesScreen, nullptr);
        EXPECT_EQ(moreGamesContainer, nullptr);
        EXPECT_EQ(kudrel::moreGamesDataset, nullptr);
        EXPECT_TRUE(kudrel::moreGamesGameDatasets.empty());
        EXPECT_EQ(screenDatasetsRegistered(), 0);
        EXPECT_TRUE(root->childObjects.empty());
        // The screen and its container are registered in host, so either of them left behind would
        // raise this count.
        EXPECT_EQ(host->getObjects().size(), 1u);

        // The repaired file must work at once, without restarting the library. The new screen is
        // destroyed again because the next case would otherwise get the existing one back instead
        // of its failure.
        files.dir.write(c.file, good);
        ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
        kudrel::destroyMoreGamesScreen();
    }
}

TEST_F(MoreGamesTest, TheShuffleIsSeededAndReachesEveryOrder)
{
    // Three games, a, b and c, stay in the list, which gives 3 * 2 * 1 = 6 possible orders.
    for (const char* other : {"f", "g"})
        std::filesystem::remove_all(std::string("games/") + other);
    start();
    auto byId = [] {
        // The shuffle rearranges kudrel::games in place, so a seed can repeat its order only when
        // the list starts from the same arrangement.
        std::sort(kudrel::games.begin(), kudrel::games.end(),
                  [](const kudrel::GameInfo& x, const kudrel::GameInfo& y) { return x.id < y.id; });
    };
    std::set<std::string> orders;
    // Seeds far apart: neighbouring seeds start the generator's sequence alike.
    for (unsigned seed = 1; seed < 40u * 104729u; seed += 104729u) {
        byId();
        yktypes::seedRandom(seed);
        ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
        const std::string first = order();
        kudrel::destroyMoreGamesScreen();

        byId();
        // Seeding comes directly before the creation, since any number drawn in between would
        // shift the sequence the shuffle sees.
        yktypes::seedRandom(seed);
        ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
        EXPECT_EQ(order(), first) << "seed " << seed;
        kudrel::destroyMoreGamesScreen();
        orders.insert(first);
    }
    EXPECT_EQ(orders.size(), 6u);
}

TEST_F(MoreGamesTest, ShowRisesAndHideFallsWhileFading)
{
    start();
    kudrel::MoreGamesScreen* screen = kudrel::createMoreGamesScreen(root);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(kudrel::hideMoreGamesScreen()) << "already hidden";

    ASSERT_TRUE(kudrel::showMoreGamesScreen());
    EXPECT_TRUE(moreGamesContainer->isVisible());
    // The screen is opaque from the first moment of rising; the fade belongs to hiding.
    EXPECT_EQ(screen->getColor().a, 255);
    EXPECT_FALSE(kudrel::showMoreGamesScreen()) << "refused while rising";
    EXPECT_FALSE(kudrel::hideMoreGamesScreen()) << "refused while rising";
    run(1.0f / 6.0f);  // half of 1/3 s
    const float h = 1536.0f;
    // The rise follows the first quarter of a sine wave: 2 * pi * 1/6 * 3/4 is pi / 4, whose sine
    // is 0.707, so y is about 1536 - 1086 = 450. A steady movement would be at 768, far outside
    // the tolerance.
    EXPECT_NEAR(screen->getY(), h - h * std::sin(2 * M_PI * (1.0 / 6.0) * 3.0 / 4.0), 30.0f);
    // Together 1/6 + 1/4 s is more than the 1/3 s the rise takes. The screen must then sit at
    // exactly 0 with its animator gone, or later calls would still be refused.
    run(0.25f);
    EXPECT_EQ(screen->getY(), 0.0f);
    EXPECT_TRUE(screen->getDynamicAnimators().empty());
    EXPECT_FALSE(kudrel::showMoreGamesScreen()) << "already visible";

    ASSERT_TRUE(kudrel::hideMoreGamesScreen());
    EXPECT_FALSE(moreGamesContainer->isVisible()) << "the container goes at once";
    EXPECT_FALSE(kudrel::showMoreGamesScreen()) << "refused while falling";
    run(1.0f / 6.0f);
    EXPECT_GT(screen->getY(), 0.0f);
    EXPECT_LT(screen->getY(), h);
    EXPECT_GT(screen->getColor().a, 0);
    EXPECT_LT(screen->getColor().a, 255);
    run(0.25f);
    EXPECT_EQ(screen->getY(), h);
    EXPECT_EQ(screen->getColor().a, 0);
    EXPECT_TRUE(kudrel::showMoreGamesScreen()) << "hidden again";
}

TEST_F(MoreGamesTest, AnAppearSpeedOfZeroShowsAndHidesAtOnce)
{
    start();
    kudrel::MoreGamesScreen* screen = kudrel::createMoreGamesScreen(root);
    ASSERT_NE(screen, nullptr);
    // Text that is no number, and "nan", are stored as 0, while -2 is kept as it is. Any of these
    // speeds skips the animation, so no division by the speed can reach the position.
    for (const char* speed : {"0", "-2", "abc", "nan"}) {
        SCOPED_TRACE(speed);
        EXPECT_TRUE(screen->setProperty("appear_speed", speed));
        EXPECT_EQ(screen->getProperty("appear_speed"), std::string(speed) == "-2" ? "-2.000000" : "0.000000");
        ASSERT_TRUE(kudrel::showMoreGamesScreen());
        // No frame runs between the call and this check, so the screen must have been placed by
        // showMoreGamesScreen() itself.
        EXPECT_EQ(screen->getY(), 0.0f);
        EXPECT_TRUE(screen->getDynamicAnimators().empty());
        ASSERT_TRUE(kudrel::hideMoreGamesScreen());
        EXPECT_EQ(screen->getY(), 1536.0f);
        EXPECT_EQ(screen->getColor().a, 0);
        EXPECT_FALSE(moreGamesContainer->isVisible());
    }
}

TEST_F(MoreGamesTest, OnlyTheShownScreenDrawsItsLogoAndThumbnails)
{
    start();
    kudrel::MoreGamesScreen* screen = kudrel::createMoreGamesScreen(root);
    ASSERT_NE(screen, nullptr);
    // Drops the calls recorded so far, so that what follows counts the drawing of this one pass.
    renderSystem.calls.clear();
    root->draw();
    EXPECT_TRUE(renderSystem.texturedDraws().empty()) << "hidden: alpha 0";

    screen->setProperty("appear_speed", "0");
    ASSERT_TRUE(kudrel::showMoreGamesScreen());
    // The scroll area clips its content against the view.
    renderSystem.setOrthoProjection(vtypes::Rectangle(0, 0, 1024, 768));
    renderSystem.setViewport(vtypes::Rectangle(0, 0, 1024, 768));
    renderSystem.calls.clear();
    root->draw();
    // Each picture is drawn about its centre in its own space: the logo, then the two thumbnails.
    std::vector<vtypes::Rectangle> quads;
    for (const recording::Call& call : renderSystem.texturedDraws()) {
        const auto& v = call.textured;
        ASSERT_EQ(v.size(), 4u);
        // The first and last vertices are opposite corners: (-32, -16) and (32, 16) give the
        // rectangle {-32, -16, 64, 32}.
        quads.emplace_back(v[0].x, v[0].y, v[3].x - v[0].x, v[3].y - v[0].y);
        EXPECT_EQ(call.color.a, 255);
    }
    EXPECT_EQ(quads, (std::vector<vtypes::Rectangle>{{-32, -16, 64, 32}, {-80, -45, 160, 90}, {-80, -45, 160, 90}}));
}

TEST_F(MoreGamesTest, PlayAndSplashCloseTheShownScreen)
{
    start();
    kudrel::MoreGamesScreen* screen = kudrel::createMoreGamesScreen(root);
    ASSERT_NE(screen, nullptr);
    screen->setProperty("appear_speed", "0");
    tarvoui::Object* play = kudrel::getMoreGamesPlayButton();
    ASSERT_NE(play, nullptr);
    tarvoui::Object* splash = kudrel::getMoreGamesButton("Splash", "kudrel_mgs_button_splash");
    ASSERT_NE(splash, nullptr);
    // An unknown object name gives null, so callers can test the result instead of catching an
    // exception.
    EXPECT_EQ(kudrel::getMoreGamesButton("Nothing", "nosuch"), nullptr);

    for (tarvoui::Object* clicked : {play, splash}) {
        SCOPED_TRACE(clicked->getName());
        // Showing is accepted in the second round only because the first click really closed the
        // screen.
        ASSERT_TRUE(kudrel::showMoreGamesScreen());
        clicked->triggerEvent(tarvoui::Event::Click, nullptr);
        tarvoui::processEvents();
        EXPECT_FALSE(moreGamesContainer->isVisible());
        EXPECT_EQ(screen->getColor().a, 0);
    }
    // A click while hidden changes nothing.
    play->triggerEvent(tarvoui::Event::Click, nullptr);
    tarvoui::processEvents();
    EXPECT_FALSE(moreGamesContainer->isVisible());
}

TEST_F(MoreGamesTest, ButtonsThatNameNothingOpenNothing)
{
    start();
    ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
    kudrel::testing::FakeBrowser browser;
    LogCapture log("kudrel");
    // The index is taken from the button's name, so one past the list's end and one below 0 must
    // both be caught before the list is read.
    for (const char* name : {"kudrel_mgs_button_99", "kudrel_mgs_button_-1"}) {
        tarvoui::Object stray(name, vtypes::Rectangle(0, 0, 1, 1));
        tarvoui::EventInfo info(&stray);
        kudrel::onGameButtonClicked(&info);
        EXPECT_TRUE(log.hasLine(std::string("WARNING: Game button '") + name + "' names no game!"));
    }
    EXPECT_EQ(browser.opened(), "");
}

TEST_F(MoreGamesTest, DestroyRemovesScreenContainerAndDatasetsButKeepsTheFont)
{
    start();
    ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
    kudrel::destroyMoreGamesScreen();
    EXPECT_EQ(moreGamesScreen, nullptr);
    EXPECT_EQ(moreGamesContainer, nullptr);
    EXPECT_EQ(kudrel::moreGamesDataset, nullptr);
    EXPECT_TRUE(kudrel::moreGamesGameDatasets.empty());
    EXPECT_EQ(screenDatasetsRegistered(), 0);
    EXPECT_TRUE(root->childObjects.empty());
    EXPECT_EQ(host->getObjects().size(), 1u);
    // The font outlives the screen, unlike the datasets, so a later screen finds it already there.
    EXPECT_TRUE(merok::renderer->hasFont("kudrel"));
    EXPECT_EQ(kudrel::getMoreGamesPlayButton(), nullptr);

    LogCapture log("kudrel");
    kudrel::destroyMoreGamesScreen();
    EXPECT_TRUE(log.hasLine("ERROR: More-Games Screen does not exist!"));
    EXPECT_FALSE(kudrel::showMoreGamesScreen());
    EXPECT_FALSE(kudrel::hideMoreGamesScreen());
    // The three lines come from the second destroy, the show and the hide; the capture began after
    // the first destroy, which succeeded.
    EXPECT_EQ(log.count("ERROR: More-Games Screen does not exist!"), 3);
}

// The screen keeps its container: a script cannot destroy it while the screen stays, but may destroy the
// screen, or what holds both. The screen itself is only watched: destroyed during a pass it reads as gone
// at once and takes its datasets along when it is deleted; a new one can then be made.
TEST_F(MoreGamesTest, TheContainerIsKeptForTheScreenWhichAScriptMayDestroy)
{
    start();
    kudrel::MoreGamesScreen* screen = kudrel::createMoreGamesScreen(root);
    ASSERT_NE(screen, nullptr);
    tarvoui::Container* container = moreGamesContainer;
    ASSERT_NE(container, nullptr);
    // With false the question is about the object itself; with true, as for root below, it is
    // about the object's children. Screen and container would go together there, so nothing stands
    // in the way.
    const tarvoui::KeptPart kept = tarvoui::findKeptPart(container, false);
    EXPECT_EQ(kept.part, container);
    ASSERT_NE(kept.by, nullptr);
    EXPECT_EQ(kept.by->describe(), "the More-Games screen 'host.kudrel_mgs'");
    EXPECT_EQ(tarvoui::findKeptPart(screen, false).part, nullptr);
    EXPECT_EQ(tarvoui::findKeptPart(root, true).part, nullptr);

    // Destroyed by the engine all the same, the container is let go of: the screen still shows.
    host->destroyObjects(container);
    // The global is cleared when its object dies, which is what lets showing go on without a
    // container instead of using a dead pointer.
    EXPECT_EQ(moreGamesContainer, nullptr);
    EXPECT_TRUE(kudrel::showMoreGamesScreen());
    run(1.0f);

    {
        // While the pass is open, a destroyed object is marked as gone but not yet deleted. Its
        // datasets are still registered, so a new screen has to wait until the pass closes at the
        // end of this block.
        tarvoui::BaseObject::Pass pass;
        host->destroyObjects(screen);
        EXPECT_EQ(moreGamesScreen, nullptr);
        EXPECT_FALSE(kudrel::showMoreGamesScreen());
        EXPECT_EQ(kudrel::createMoreGamesScreen(root), nullptr) << "the old screen is not gone yet";
    }
    // Closing the pass deleted the old screen and with it the datasets, so their names are free
    // for the next one.
    EXPECT_EQ(kudrel::moreGamesDataset, nullptr);
    EXPECT_EQ(screenDatasetsRegistered(), 0);
    EXPECT_NE(kudrel::createMoreGamesScreen(root), nullptr);
}

TEST_F(MoreGamesTest, AScreenDeletedWithItsParentsDatasetTakesItsDatasetsAlong)
{
    start();
    ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
    delete host;
    // host is a fixture member, so it must not go on pointing at the deleted dataset when the
    // fixture is torn down.
    host = nullptr;
    // destroyMoreGamesScreen() was never called; the screen's own deletion has to clear the
    // globals and datasets.
    EXPECT_EQ(moreGamesScreen, nullptr);
    EXPECT_EQ(moreGamesContainer, nullptr);
    EXPECT_EQ(screenDatasetsRegistered(), 0);
}

} // namespace
