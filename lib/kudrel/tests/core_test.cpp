// The library core: game records from the games folder, paths, the library's dataset, the start-up
// refusals and errors, the upsell file, the rating link, the font table and shutdown.
#include "kudreltesting.h"

#include <merokttf/fontttf.h>
#include <tarvoui/exceptions.h>
#include <yktypes/exceptions.h>
#include <yktypes/testing/logcapture.h>

#include <map>

namespace {

using kudrel::GameInfo;
using yktypes::testing::LogCapture;

// Tests of the library's global state. Most begin with start(), and the base class shuts the
// library down afterwards if its object types are still registered.
class CoreTest : public kudrel::testing::KudrelTest {
protected:
    // Keyed by id, so that a comparison does not depend on the order in which the game folders
    // were read.
    std::map<std::string, GameInfo> gamesById() const
    {
        std::map<std::string, GameInfo> byId;
        for (const GameInfo& game : kudrel::games)
            byId[game.id] = game;
        return byId;
    }
};

// Builds an expected record to compare whole; an empty string stands for a link the game's file
// does not give.
GameInfo record(const char* id, const char* belmir, const char* store, const char* rate, const char* share)
{
    GameInfo info(id);
    info.urlBelmir = belmir;
    info.urlStore = store;
    info.urlRateMe = rate;
    info.urlFacebookShare = share;
    return info;
}

TEST_F(CoreTest, InitReadsEveryGameFolderWithAGameCfgFromItsFirstCategoryWithExactKeys)
{
    LogCapture log("kudrel");
    start();
    EXPECT_EQ(kudrel::getSystemPath(), "system");
    EXPECT_EQ(kudrel::getGamesPath(), "games");
    ASSERT_NE(kudrel::dataset, nullptr);
    EXPECT_EQ(tarvoui::getDataset("kudrel"), kudrel::dataset);
    EXPECT_EQ(kudrel::dataset->getTextEntry("KudrelUpsellContacting"), "Contacting %s...");

    // Comparing the whole map also proves that the folders d, e and g, which are logged below,
    // left no record behind.
    const std::map<std::string, GameInfo> expected = {
        {"a", record("a", "https://belmir.example/a", "https://store.example/a", "https://rate.example/a",
                     "https://share.example/a")},
        {"b", record("b", "", "https://store.example/b", "", "")},
        {"c", record("c", "", "https://store.example/c", "", "")},
        // the lower-case key and the second category are ignored
        {"f", record("f", "", "https://store.example/f", "", "")},
    };
    EXPECT_EQ(gamesById(), expected);
    EXPECT_EQ(kudrel::currentGame, expected.at("a"));
    EXPECT_EQ(kudrel::getRateLink(), "https://rate.example/a");

    EXPECT_TRUE(log.hasLine("Initializing Kudrel."));
    EXPECT_TRUE(log.hasLine("WARNING: Could not find 'game.cfg' in: d"));
    EXPECT_TRUE(log.hasLine("WARNING: Could not find 'game.cfg' in: e"));
    EXPECT_TRUE(log.hasLine("ERROR: CFG file 'game.cfg' in 'g' is malformed!"));
    // init registers these object types and destroy takes them away again, which is how other
    // tests and the fixture's TearDown can tell whether the library is running.
    for (const char* type : {"UpsellImageSlider", "UpsellImageSliderStatic", "UpsellTextSlider"})
        EXPECT_TRUE(tarvoui::hasObjectFactory(type)) << type;
}

TEST_F(CoreTest, InitNormalisesThePathsButNamesTheGamesPathAsPassedWhenTheIdIsUnknown)
{
    kudrel::init("a", "./system/../system/", "games/./");
    EXPECT_EQ(kudrel::getSystemPath(), "system");
    EXPECT_EQ(kudrel::getGamesPath(), "games");
    // Needed between the two starts: a second init without it would raise for the object types and
    // never get as far as the unknown id.
    kudrel::destroy();

    try {
        kudrel::init("zz", "system", "games/./");
        FAIL() << "an unknown id must raise";
    } catch (const yktypes::exception& error) {
        // The message quotes 'games/./' as the caller wrote it, although getGamesPath returned the
        // normalised "games" above.
        EXPECT_NE(error.getMessage().find("] Game ID 'zz' does not match any directory in 'games/./'!"), std::string::npos)
            << error.getMessage();
    }
    EXPECT_EQ(kudrel::games.size(), 4u) << "the records read before the error stay";
}

TEST_F(CoreTest, AnUnknownIdRaisesAlsoAfterAnEarlierStartAndShutdown)
{
    start();
    kudrel::destroy();
    // The old id has to be there at this point, or the empty id checked at the end would not show
    // that the failed init cleared it.
    EXPECT_EQ(kudrel::currentGame.id, "a") << "shutdown keeps the last record";
    EXPECT_THROW(kudrel::init("zz", "system", "games"), yktypes::exception);
    EXPECT_TRUE(kudrel::currentGame.id.empty());
}

TEST_F(CoreTest, MissingFoldersAndFilesAreLoggedAndStartUpGoesOn)
{
    std::filesystem::create_directories("bare");
    // Each row breaks one part of the start-up. The folder "bare" exists but holds no kudrel.dts,
    // so it passes the system path check and fails at the dataset. A null in the last column means
    // that no log line is checked, not that none is written.
    const struct {
        const char* system;
        const char* games;
        const char* logged;
    } cases[] = {
        {"nosuch", "games", "WARNING: System path could not be found: nosuch"},
        {"bare", "games", "ERROR: Dataset could not be found in system path: bare/kudrel.dts"},
        {"system", "nogames", "WARNING: Games path could not be found: nogames"},
        {"system", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " " + c.games);
        LogCapture log("kudrel");
        // Without a games folder no game is looked for, so an unknown id passes.
        EXPECT_NO_THROW(kudrel::init(std::string(c.games) == "games" ? "a" : "zz", c.system, c.games));
        if (c.logged) {
            EXPECT_TRUE(log.hasLine(c.logged));
        }
        // Without the games folder there are no records, so there is no current game to take a
        // rating link from.
        if (std::string(c.games) != "games") {
            EXPECT_TRUE(kudrel::games.empty());
            EXPECT_EQ(kudrel::getRateLink(), "");
        }
        // Ends this row's start, since the next init would raise while the object types are
        // registered.
        kudrel::destroy();
    }
}

TEST_F(CoreTest, ABrokenLibraryDatasetRaisesAndLeavesNoDatasetRegistered)
{
    // The Object tag is never closed with ">", so the file exists but cannot be parsed; a missing
    // file would only be logged.
    files.dir.write("system/kudrel.dts", "<Dataset>\n  <Object type=\"Container\"\n</Dataset>\n");
    EXPECT_THROW(start(), yktypes::exception);
    EXPECT_EQ(kudrel::dataset, nullptr);
    EXPECT_EQ(tarvoui::getDatasets().count("kudrel"), 0u);
    // destroy raises when the object types are not registered, so this call also shows that the
    // failed start had registered them. Without it the second start would raise for the first
    // type.
    kudrel::destroy();

    files.dir.write("system/kudrel.dts", "<Dataset/>\n");
    EXPECT_NO_THROW(start());
    EXPECT_NE(kudrel::dataset, nullptr);
}

TEST_F(CoreTest, ASecondInitRaisesForTheFirstObjectTypeBeforeAnythingChanges)
{
    start();
    // Taken before the failing call. Together with the path "elsewhere" and the id "b", which
    // differ from the running ones, it would reveal an init that changed state before it raised.
    const std::size_t records = kudrel::games.size();
    try {
        kudrel::init("b", "elsewhere", "games");
        FAIL() << "a second init must raise";
    } catch (const tarvoui::_ObjectFactoryExistsException& error) {
        EXPECT_NE(error.getMessage().find("Object factory named 'UpsellImageSlider' already exists"), std::string::npos)
            << error.getMessage();
    }
    EXPECT_EQ(kudrel::games.size(), records);
    EXPECT_EQ(kudrel::getSystemPath(), "system");
    EXPECT_EQ(kudrel::currentGame.id, "a");
}

TEST_F(CoreTest, ShutdownEmptiesTheStateAndUnregistersTypesDatasetAndFont)
{
    start();
    kudrel::setUpsellFile("system/upsell/upsell.gui");
    // Creating the screen is what loads the font, so the shutdown below has a registered font to
    // remove.
    ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
    kudrel::destroyMoreGamesScreen();
    EXPECT_TRUE(merok::renderer->hasFont("kudrel")) << "the font outlives the screen";

    LogCapture log("kudrel");
    kudrel::destroy();
    EXPECT_TRUE(log.hasLine("Destroying Kudrel."));
    EXPECT_FALSE(merok::renderer->hasFont("kudrel"));
    EXPECT_EQ(kudrel::dataset, nullptr);
    EXPECT_EQ(tarvoui::getDatasets().count("kudrel"), 0u);
    EXPECT_EQ(kudrel::getSystemPath(), "");
    EXPECT_EQ(kudrel::getGamesPath(), "");
    EXPECT_EQ(kudrel::getUpsellFile(), "");
    EXPECT_TRUE(kudrel::games.empty());
    EXPECT_FALSE(tarvoui::hasObjectFactory("UpsellTextSlider"));
    // The current game is the one piece of state that shutdown keeps here, while the list of
    // records is emptied.
    EXPECT_EQ(kudrel::currentGame.id, "a");
    // The first destroy removed the object types, so a second one raises. The fixture's TearDown
    // asks for a factory before it calls destroy for this reason.
    EXPECT_THROW(kudrel::destroy(), tarvoui::_ObjectFactoryNotExistsException);
}

TEST_F(CoreTest, TheUpsellFileIsStoredAsPassedAndAMissingOneIsLogged)
{
    LogCapture log("kudrel");
    kudrel::setUpsellFile("system/./upsell/upsell.gui");
    EXPECT_EQ(kudrel::getUpsellFile(), "system/./upsell/upsell.gui");
    // The file exists, so nothing is logged, and the "./" in the stored path shows that it was not
    // normalised. createUpsellScreen does that when it opens the file.
    EXPECT_TRUE(log.empty());
    kudrel::setUpsellFile("nosuch.gui");
    EXPECT_EQ(kudrel::getUpsellFile(), "nosuch.gui");
    EXPECT_TRUE(log.hasLine("WARNING: Upsell filename could not be found: nosuch.gui"));
    kudrel::setUpsellFile("");
    // The count is still one, the line for nosuch.gui, so the last call logged nothing.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(CoreTest, RateAppOpensOnlyTheRunningGamesWebLink)
{
    // Has to be written before start, which reads the game files. Game c gets a rating link with a
    // scheme other than http or https.
    files.dir.write("games/c/game.cfg", "[links]\nUrlRateMe:javascript:alert(1)\nUrlStore:https://store.example/c\n");
    const struct {
        const char* game;
        const char* opened;
        const char* logged;
    } cases[] = {
        {"a", "https://rate.example/a\n", nullptr},
        {"b", "", "ERROR: The current game 'b' does not have a Rate-Me URL defined!"},
        {"c", "", nullptr},  // not a web address: refused by the opener, nothing launched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        // Made anew for each row, so opened() holds just this row's links, one per line; its
        // destructor puts the old PATH back.
        kudrel::testing::FakeBrowser browser;
        start(c.game);
        LogCapture log("kudrel");
        kudrel::rateApp();
        EXPECT_EQ(browser.opened(), c.opened);
        if (c.logged) {
            EXPECT_TRUE(log.hasLine(c.logged));
        }
        kudrel::destroy();
    }
}

TEST_F(CoreTest, TheFontFollowsTheLocalizationTable)
{
    start();
    // loadFonts does nothing without a More-Games screen, so one has to exist before the rows run.
    ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
    // The descender the face gives at a height.
    auto faceDescender = [](float height) {
        return merokttf::FontTtf(KUDREL_TEST_FONT, "probe", height, 1.0f, height).getDescender();
    };
    // A row with ownDescender set expects the fixed descender 4; the others expect the value the
    // font face itself gives at that height. "de" has no font of its own and expects the same file
    // as "en".
    const struct {
        const char* localization;
        const char* file;
        float height;
        bool ownDescender;
    } rows[] = {
        {"ru", "/ptsans.ttf", 60, true},         {"ja", "/ume-tgs5.ttf", 44, false},
        {"ko", "/UnDotum.ttf", 60, true},        {"zh_CN", "/simhei.ttf", 50, false},
        {"en", "/SourceSansPro-Regular.ttf", 60, true}, {"", "/SourceSansPro-Regular.ttf", 60, true},
        {"de", "/SourceSansPro-Regular.ttf", 60, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.localization);
        // Removes the font of the screen or of the previous row, so the one examined below must
        // come from this row's loadFonts. Unregistering leaves the object to the caller, hence the
        // delete.
        if (merok::Font* old = merok::renderer->getFont("kudrel")) {
            merok::renderer->unregisterFont(old);
            delete old;
        }
        tarvoui::setLocalization(row.localization);
        kudrel::loadFonts();
        auto* font = dynamic_cast<merokttf::FontTtf*>(merok::renderer->getFont("kudrel"));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getFontFilename(), ystr("system/fonts") + row.file);
        EXPECT_TRUE(font->isFaceLoaded());
        EXPECT_EQ(font->getHeight(), row.height);
        EXPECT_EQ(font->getLineHeight(), row.height);
        if (row.ownDescender) {
            EXPECT_EQ(font->getDescender(), 4.0f);
        } else {
            // Guards the next check: if the face's own descender were 4 as well, the two cases
            // could not be told apart.
            EXPECT_NE(faceDescender(row.height), 4.0f);
            EXPECT_EQ(font->getDescender(), faceDescender(row.height));
        }
        EXPECT_NE(merok::renderer->getDefaultFontName(), "kudrel");
    }
}

TEST_F(CoreTest, FontsLoadOnlyWithAScreenAndAFontsFolder)
{
    start();
    kudrel::loadFonts();
    EXPECT_FALSE(merok::renderer->hasFont("kudrel")) << "no More-Games screen yet";

    // Removed before the screen is made, because creating the screen is what looks for the folder.
    std::filesystem::remove_all("system/fonts");
    LogCapture log("kudrel");
    ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
    EXPECT_TRUE(log.hasLine("WARNING: Fonts Path could not be found: system/fonts"));
    EXPECT_FALSE(merok::renderer->hasFont("kudrel"));
}

TEST_F(CoreTest, ABrokenFontFileIsReportedAndTheScreenStillOpens)
{
    start();
    // Overwrites the file used for languages without a font of their own. It is still present, so
    // the failure comes from loading it and not from looking for it.
    files.dir.write("system/fonts/SourceSansPro-Regular.ttf", "not a font");
    LogCapture log("kudrel");
    ASSERT_NE(kudrel::createMoreGamesScreen(root), nullptr);
    EXPECT_TRUE(log.hasLine("ERROR: Font file could not be loaded: system/fonts/SourceSansPro-Regular.ttf"));
}

TEST_F(CoreTest, LoadDatasetRegistersUnderTheNameAndLeavesNothingBehindWhenItFails)
{
    tarvoui::Dataset* good = kudrel::loadDataset("system/more-games/more_games.gui", "");
    EXPECT_EQ(tarvoui::getDataset("more_games"), good);
    EXPECT_EQ(good->textsFolder, "texts");
    EXPECT_TRUE(good->isLoaded());
    // The file itself is fine; the load fails because the name is taken. The check below makes
    // sure that the failure did not remove or replace the first dataset.
    EXPECT_THROW(kudrel::loadDataset("system/upsell/upsell.gui", "more_games"), tarvoui::_GenericException);
    EXPECT_EQ(tarvoui::getDataset("more_games"), good);

    files.dir.write("broken.gui", "<Dataset><Object type=\"Container\" name=\"x\"</Dataset>");
    // One file fails while it is parsed and the other because it does not exist; neither may leave
    // "probe" registered.
    for (const char* file : {"broken.gui", "missing.gui"}) {
        SCOPED_TRACE(file);
        EXPECT_THROW(kudrel::loadDataset(file, "probe"), yktypes::exception);
        EXPECT_EQ(tarvoui::getDatasets().count("probe"), 0u);
    }
    // The caller owns a loaded dataset, and deleting it also takes it out of the registry.
    delete good;
    EXPECT_EQ(tarvoui::getDatasets().count("more_games"), 0u);
}

} // namespace
