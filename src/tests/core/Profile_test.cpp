// Profiles: creating, loading with the backup fallback, saving, syncing and the profile folders.

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <vorn/core/DialogManager.h>
#include <vorn/core/Session.h>
#include <vorn/core/Transitions.h>
#include <vorn/testing/profiletesting.h>
#include <yktypes/testing/fifo.h>

using namespace vorn;
using namespace vorn::testing;

namespace {

class ProfilesTest : public ProfileTest {
protected:
    // The game's variables: score (default 0) and door (default closed).
    void startWithVariables()
    {
        startGame([] {
            VariableDictionary::createVariable("score", "0", true);
            VariableDictionary::createVariable("door", "closed", true);
        });
    }
    std::string lua(const std::string& code)
    {
        yarray<ystr> values;
        LuaInterface::executeWithResults(code, "", values, "");
        return values.empty() ? "(nothing)" : std::string(values[0]);
    }
};

TEST_F(ProfilesTest, CreateProfileNamesFoldersAndWritesTheDefaultsWithTheIdentity)
{
    startWithVariables();
    set("score", "7"); // the game's state does not reach a new profile
    struct Case {
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"Anna", "Anna"},         {"Anna", "Anna0950B5"}, {"Anna", "Anna0950B6"}, {"Anna Lee", "AnnaLee7EF810"},
        {"12345", "XYZ12345"},    {"", "XYZ000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(createProfile(c.name), c.folder) << c.name;
    EXPECT_EQ(readFile("Anna/vars.diff"), diffText("profile_dir: Anna\nprofile_name: 416e6e61\n"));
    EXPECT_EQ(readFile("XYZ000000/vars.diff"), diffText("profile_dir: XYZ000000\n"));

    // The second 12345 is tested in its final form: XYZ12345 is taken, so it takes a suffix.
    const ystr second = createProfile("12345");
    EXPECT_NE(second, "XYZ12345");
    EXPECT_TRUE(second.startsWith("XYZ12345") || second.startsWith("12345")) << second;
    EXPECT_EQ(readProfileName("XYZ12345"), "12345");
    EXPECT_EQ(readProfileName(second), "12345");
    EXPECT_EQ(value("score"), "7");
    EXPECT_EQ(getProfiles().size(), 7u);
}

TEST_F(ProfilesTest, CreateProfileGivesUpAfterAHundredTakenNamesAndOverwritesNothing)
{
    startWithVariables();
    // "Anna Lee" always takes a suffix; its hundred candidates are taken, one of them by a file.
    std::uint32_t hash = 0x7EF810;
    for (int i = 0; i < 100; ++i, ++hash) {
        const std::string name = "AnnaLee" + std::string(ystr::format("%06X", hash));
        if (i == 50)
            writeFile(name, "a file");
        else
            writeFile(name + "/vars.diff", "theirs " + std::to_string(i));
    }
    const auto before = userFolderContents();
    try {
        createProfile("Anna Lee");
        FAIL() << "created";
    } catch (const yktypes::exception& e) {
        EXPECT_NE(e.getMessage().find("Unable to create a profile for 'Anna Lee'"), std::string::npos)
            << e.getMessage();
    }
    EXPECT_EQ(userFolderContents(), before);
}

TEST_F(ProfilesTest, SaveAfterLoadWritesNothingAndAChangeRotatesTheBackup)
{
    startWithVariables();
    const ystr folder = createProfile("Anna");
    const std::string first = readFile("Anna/vars.diff");
    ASSERT_TRUE(changeProfile(folder));
    EXPECT_EQ(currentProfile()->getName(), "Anna");
    EXPECT_EQ(currentProfile()->getDirName(), "Anna");
    EXPECT_FALSE(currentProfile()->saveToFile());
    EXPECT_FALSE(exists("Anna/vars.diff.backup"));

    set("score", "12");
    EXPECT_TRUE(currentProfile()->saveToFile());
    EXPECT_EQ(readFile("Anna/vars.diff.backup"), first);
    const std::string second = diffText("profile_dir: Anna\nprofile_name: 416e6e61\nscore: 12\n");
    EXPECT_EQ(readFile("Anna/vars.diff"), second);
    EXPECT_TRUE(log.hasLine("Backing up profile"));
    EXPECT_TRUE(log.hasLine("Profile saved!"));

    set("door", "open");
    EXPECT_TRUE(currentProfile()->saveToFile());
    EXPECT_EQ(readFile("Anna/vars.diff.backup"), second);

    // A damaged diff never becomes the backup.
    writeFile("Anna/vars.diff", "crc: 1\nscore: 99\n");
    set("score", "13");
    EXPECT_TRUE(currentProfile()->saveToFile());
    EXPECT_EQ(readFile("Anna/vars.diff.backup"), second);
    EXPECT_TRUE(log.contains("fails its CRC; the backup is kept"));
    EXPECT_FALSE(currentProfile()->isDirty());
    // Nor does one whose CRC holds but which does not load.
    writeFile("Anna/vars.diff", diffText(std::string("score: 99\nnote: a\0b\n", 20)));
    set("score", "14");
    EXPECT_TRUE(currentProfile()->saveToFile());
    EXPECT_EQ(readFile("Anna/vars.diff.backup"), second);
    EXPECT_TRUE(log.contains("does not load; the backup is kept"));
}

TEST_F(ProfilesTest, SyncIsHeldBackByEveryBlockingStateAndByTheGamesAnswer)
{
    startWithVariables();
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    Profile* profile = currentProfile();

    // Each state held back alone, with the reason the profile gives for it.
    TransitionManager* noTransition = nullptr;
    struct Block {
        bool* flag;
        const char* reason;
    };
    bool transitionPending = false;
    const Block blocks[] = {{&session().sceneLocked, "the scene is locked"},
                            {&DialogManager::state().active, "a dialog runs"},
                            {&transitionPending, "a scene transition runs"},
                            {&session().paused, "the game is paused"}};
    static Transitions::Immediate pending;
    for (const Block& block : blocks) {
        *block.flag = true;
        session().pendingTransition = transitionPending ? &pending : noTransition;
        set("score", "1");
        EXPECT_FALSE(profile->saveToFile()) << block.reason;
        EXPECT_EQ(profile->getSnapshot().getVariable("score").getValue(), "0") << block.reason;
        EXPECT_EQ(profile->getSyncRefusal(), block.reason);
        *block.flag = false;
        session().pendingTransition = nullptr;
        set("score", "0");
    }

    struct Answer {
        const char* code;
        bool syncs;
    };
    const Answer answers[] = {{"return 1", true},       {"return '1'", true},     {"return true", false},
                              {"return 1, 1", false},   {"return nil", false},    {"error('no')", false}};
    int value = 1;
    for (const Answer& answer : answers) {
        LuaInterface::execute(luaState(), std::string("function ui.canSaveGame() ") + answer.code + " end", "", "");
        const std::string text = std::to_string(value++);
        set("score", text.c_str());
        profile->syncIfAllowed();
        EXPECT_EQ(profile->getSnapshot().getVariable("score").getValue() == text, answer.syncs) << answer.code;
        EXPECT_EQ(profile->getSyncRefusal().empty(), answer.syncs) << answer.code << ": " << profile->getSyncRefusal();
    }
    LuaInterface::execute(luaState(), "ui.canSaveGame = nil", "", "");

    // The change held back while locked is written by the first save allowed afterwards.
    session().sceneLocked = true;
    set("door", "open");
    profile->saveToFile();
    EXPECT_EQ(readFile("Anna/vars.diff").find("door: open\n"), std::string::npos);
    session().sceneLocked = false;
    EXPECT_TRUE(profile->saveToFile());
    EXPECT_NE(readFile("Anna/vars.diff").find("door: open\n"), std::string::npos);
}

// The player closes the window (the window manager's close, which the game may refuse): a close the game
// accepts, without a hook or from its ui.OnWindowClose, keeps what the player did since the last save; a
// refused one closes nothing and writes nothing.
TEST_F(ProfilesTest, AnAcceptedWindowCloseSavesWhatThePlayerDid)
{
    startWithVariables();
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    const auto saved = [&](const char* score) {
        return readFile("Anna/vars.diff").find("score: " + std::string(score) + "\n") != std::string::npos;
    };

    lua("function ui.OnWindowClose() end");
    set("score", "1");
    EXPECT_FALSE(window->dispatchQuitRequest(true));
    EXPECT_FALSE(saved("1"));
    EXPECT_TRUE(window->isRunning());

    lua("ui.OnWindowClose = nil");
    EXPECT_TRUE(window->dispatchQuitRequest(true));
    EXPECT_TRUE(saved("1"));

    lua("function ui.OnWindowClose() vorn.endProgram() end");
    set("score", "2");
    window->dispatchQuitRequest(true);
    EXPECT_FALSE(window->isRunning());
    EXPECT_TRUE(saved("2"));
}

// Closes that cannot wait (SIGTERM, a logout: the window's quit that cannot be cancelled) and closes the
// game accepts, in states whose save takes no sync (a scene switch, a dialog, a pause). The profile
// "Anna" is current in ch1.room1; the dialog hooks show every line for 100 seconds; ui.canSaveGame
// answers the global `allowed` (1 at the start of every case).
class ClosesTest : public ProfilesTest {
protected:
    void SetUp() override
    {
        ProfilesTest::SetUp();
        startWithVariables();
        ASSERT_TRUE(changeProfile(createProfile("Anna")));
        lua("ui.OnWindowClose = nil\n"
            "function ui.startDialog() end function ui.endDialog() end function ui.displayDialogReplies() end\n"
            "function ui.displayDialog() return 100 end\n"
            "function ui.canSaveGame() return allowed end allowed = 1");
        switchScene("ch1.room1", "", 0.0f, "");
        settle();
        ASSERT_EQ(getActiveSceneName(), "room1");
        ASSERT_FALSE(ui()->isErrorShown());
    }
    // Frames without the once-a-second sync: only the syncs of the moments tried here count.
    void step(int count)
    {
        for (int i = 0; i < count; ++i) {
            session().syncClock = 0.0f;
            frames(1);
        }
    }
    void switchTo(const char* scene)
    {
        lua(std::string("scene.switch({scene = '") + scene + "', effect = 'fade', time = 0.5})");
        step(1);
    }
    void settle()
    {
        for (int i = 0; i < 600 && (session().pendingTransition || ui()->isLoading()); ++i)
            step(1);
    }
    // The closes: the window's quit that cannot be cancelled, and one the game may refuse (it has no
    // ui.OnWindowClose, so it accepts).
    static constexpr bool sigterm = false;
    static constexpr bool accepted = true;

    struct Case {
        const char* what;
        std::function<void()> during; // the player's find, then what the close comes in
        bool close;                   // sigterm or accepted
        std::vector<std::string> saved;    // lines the close must have written
        std::vector<std::string> notSaved; // lines it must not have written
    };
    // Each case closes in a held state; between cases the dialog ends, the boxes go, the game runs on.
    void run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.during();
            ASSERT_FALSE(ui()->isErrorShown());
            ASSERT_TRUE(session().pendingTransition || lua("return tostring(dialog.isActive())") == "true" ||
                        session().paused || session().sceneLocked);
            EXPECT_TRUE(window->dispatchQuitRequest(c.close));
            const std::string diff = readFile("Anna/vars.diff");
            for (const std::string& line : c.saved)
                EXPECT_NE(diff.find(line + "\n"), std::string::npos) << line << " in\n" << diff;
            for (const std::string& line : c.notSaved)
                EXPECT_EQ(diff.find(line + "\n"), std::string::npos) << line << " in\n" << diff;
            lua("dialog.stop() ui.clearQueuedMessageBoxes() vorn.unpause() scene.unlock() allowed = 1");
            settle();
        }
    }
};

// While a scene switch or a dialog runs: the profile holds what the player did up to the moment the
// switch or the dialog began (the once-a-second sync had no turn in between), and what a dialog or a
// switch did once it ended, also when a pause follows at once. ui.canSaveGame keeps its say.
TEST_F(ClosesTest, ACloseDuringASwitchOrADialogKeepsWhatThePlayerDidUpToItsStart)
{
    run({
        {"a find, then a switch", [&] { set("score", "1"); switchTo("ch1.room2"); }, sigterm, {"score: 1"}, {}},
        {"a find, then a switch back", [&] { set("score", "2"); switchTo("ch1.room1"); }, accepted, {"score: 2"},
         {}},
        {"a find, then a dialog", [&] { set("score", "3"); lua("steps = {'Anna:Hello'} dialog.start('lines')"); },
         sigterm, {"score: 3"}, {}},
        {"a find, then a dialog, accepted",
         [&] { set("score", "4"); lua("steps = {'Anna:Hello'} dialog.start('lines')"); }, accepted, {"score: 4"},
         {}},
        {"a dialog's find, then a pause",
         [&] {
             lua("steps = {\"vars.score = '5'\"} dialog.start('lines')");
             step(3);
             EXPECT_EQ(lua("return tostring(dialog.isActive())"), "false");
             lua("vorn.pause()");
         },
         sigterm, {"score: 5"}, {}},
        {"a switch, then a pause",
         [&] {
             switchTo("ch1.room2");
             settle();
             lua("vorn.pause()");
         },
         sigterm, {"active_scene: ch1.room2"}, {}},
        {"a find the game will not have saved, then a switch",
         [&] {
             lua("allowed = nil");
             set("score", "7");
             switchTo("ch1.room1");
         },
         sigterm, {}, {"score: 7"}},
    });
}

// A dialog's start or end and a pause come in the middle of a statement of the game (a handler, a
// reply) or from the engine (the message box of the game's menu): the close keeps that statement whole,
// or nothing of it, and everything the player did before it. The sync they ask for is taken once the
// statement has run; it passes over the dialog or the pause the statement began, not over a lock, a
// pause or a dialog that held before, nor over ui.canSaveGame.
TEST_F(ClosesTest, ACloseDuringADialogOrAPauseKeepsTheStatementThatBeganItWholeOrNothingOfIt)
{
    // The reply of the dialog "farewell" runs the global `farewell`.
    const auto farewell = [&](const std::string& reply) {
        lua("farewell = \"" + reply + "\" dialog.start('farewell')");
        ASSERT_EQ(lua("return dialog.getNumReplies()"), "1");
        lua("dialog.chooseReply(0)");
    };
    const auto escape = [&] {
        window->enqueueKeyEvent(tarvo::KeyEvent::Down, 27, 0);
        window->enqueueKeyEvent(tarvo::KeyEvent::Up, 27, 0);
        window->pumpEvents();
    };
    // A find, then Escape at once: the game's menu opens.
    const auto findThenMenu = [&](const char* score) {
        set("score", score);
        escape();
        step(1);
        ASSERT_TRUE(ui()->isMessageBoxActive());
    };
    lua("function ui.OnKeyDown(key) if key == 27 then ui.messageBox({type = 'menu', text = 'Menu'}) end end");
    run({
        {"a dialog started in mid-statement",
         [&] { lua("vars.score = '1' steps = {'Anna:Hello'} dialog.start('lines') vars.door = 'open'"); }, sigterm,
         {"score: 1", "door: open"}, {}},
        {"a dialog started in mid-statement, accepted",
         [&] { lua("vars.score = '2' steps = {'Anna:Hello'} dialog.start('lines') vars.door = 'ajar'"); }, accepted,
         {"score: 2", "door: ajar"}, {}},
        {"a dialog started by a statement that raises",
         [&] {
             EXPECT_THROW(lua("vars.score = '11' steps = {'Anna:Hello'} dialog.start('lines') error('no')"),
                          yktypes::exception);
         },
         sigterm, {}, {"score: 11"}},
        {"a dialog stopped by a reply, then a pause",
         [&] {
             farewell("vars.score = '3' dialog.stop() vars.door = 'shut'");
             lua("vorn.pause()");
         },
         sigterm, {"score: 3", "door: shut"}, {}},
        {"a dialog stopped by a reply that locks the scene after it",
         [&] { farewell("vars.score = '4' dialog.stop() vars.door = 'wide' scene.lock()"); },
         sigterm, {}, {"score: 4", "door: wide"}},
        {"a find just before the menu opens", [&] { findThenMenu("5"); }, sigterm, {"score: 5"}, {}},
        {"a find just before the menu opens, accepted", [&] { findThenMenu("6"); }, accepted, {"score: 6"}, {}},
        {"a pause asked by a script in mid-statement",
         [&] { lua("vars.score = '7' vorn.pause() vars.door = 'half'"); }, sigterm, {"score: 7", "door: half"}, {}},
        {"a find, then a pause asked by a script", [&] { set("score", "8"); lua("vorn.pause()"); }, accepted,
         {"score: 8"}, {}},
        {"a dialog started while the game was paused",
         [&] {
             lua("vorn.pause()");
             lua("vars.score = '9' steps = {'Anna:Hello'} dialog.start('lines')");
         },
         sigterm, {}, {"score: 9"}},
        {"a find the game will not have saved, then a pause",
         [&] {
             lua("allowed = nil");
             set("score", "10");
             escape();
             step(1);
         },
         sigterm, {}, {"score: 10"}},
    });
}

TEST_F(ProfilesTest, DamagedProfilesFallBackToTheBackupOrFailWithTheirTexts)
{
    startWithVariables();
    const std::string good = diffText(profileBody("Good", "Good", "score: 5\n"));
    writeFile("Good/vars.diff", good);
    writeFile("BadCrc/vars.diff", "crc: 0\n" + profileBody("BadCrc", "Bad crc", "score: 1\n"));
    writeFile("BadCrc/vars.diff.backup", diffText(profileBody("BadCrc", "Bad crc", "score: 6\n")));
    writeFile("OnlyBackup/vars.diff.backup", diffText(profileBody("OnlyBackup", "Only backup", "score: 7\n")));
    writeFile("Neither/readme.txt", "nothing");
    writeFile("Foreign/vars.diff", diffText(profileBody("Elsewhere", "Foreign")));
    writeFile("Truncated/vars.diff", good.substr(0, good.size() - 4));
    writeFile("Truncated/vars.diff.backup", "crc: 0\nscore: 1\n");
    writeFile("IgnoreWord/vars.diff", "crc: ignore\n" + profileBody("IgnoreWord", "Ignore", "score: 99\n"));
    writeFile("IgnoreWord/vars.diff.backup", diffText(profileBody("IgnoreWord", "Ignore", "score: 8\n")));
    writeFile("my profile/vars.diff", diffText(profileBody("my profile", "Blank")));
    // Whole files whose CRC holds with a line no variable can take: applied, the lines before it would
    // change the game and the load would fail with the variable layer's text.
    const std::string nulLine("note: a\0b\n", 10);
    writeFile("NulInBoth/vars.diff", diffText(profileBody("NulInBoth", "Nul", "score: 1\n" + nulLine)));
    writeFile("NulInBoth/vars.diff.backup", diffText(profileBody("NulInBoth", "Nul", "score: 2\n" + nulLine)));

    // The listing: a bad CRC with a good backup lists; only a backup, no diff, a foreign folder or a
    // folder name that is no profile folder name do not.
    const ymap<ystr, ystr> expected{{"BadCrc", "Bad crc"}, {"Good", "Good"}, {"IgnoreWord", "Ignore"}};
    EXPECT_EQ(getProfiles(), expected);
    EXPECT_EQ(readProfileName("Missing"), "<Missing>");

    struct Load {
        const char* folder;
        const char* score; // the loaded score, or null when loading fails
        const char* error;
    };
    const Load loads[] = {
        {"Good", "5", nullptr},
        {"BadCrc", "6", nullptr},
        {"OnlyBackup", "7", nullptr},
        {"IgnoreWord", "8", nullptr},
        {"Neither", nullptr, "ERROR: unable to load profile from backup file 'Neither', file not found!"},
        {"Truncated", nullptr, "ERROR: unable to load profile from backup file 'Truncated', backup file is corrupt!"},
        {"NulInBoth", nullptr, "ERROR: unable to load profile from backup file 'NulInBoth', backup file is corrupt!"},
    };
    for (const Load& load : loads) {
        set("score", "3");
        Profile* before = currentProfile();
        log.clear();
        if (load.score) {
            EXPECT_TRUE(changeProfile(load.folder)) << load.folder;
            EXPECT_EQ(value("score"), load.score) << load.folder;
            EXPECT_EQ(log.countContaining("is corrupt, attempting to load from backup"),
                      std::string(load.folder) == "Good" ? 0 : 1)
                << load.folder;
        } else {
            try {
                changeProfile(load.folder);
                ADD_FAILURE() << load.folder << " loaded";
            } catch (const yktypes::exception& e) {
                EXPECT_NE(e.getMessage().find(load.error), std::string::npos) << e.getMessage();
            }
            EXPECT_EQ(currentProfile(), before) << load.folder;
            EXPECT_EQ(value("score"), "3") << load.folder;
            EXPECT_TRUE(log.hasLine("WARNING: profile '" + user + load.folder +
                                    "/vars.diff' is corrupt, attempting to load from backup"));
        }
    }
    // Nothing of a failed load was written.
    EXPECT_EQ(readFile("Truncated/vars.diff"), good.substr(0, good.size() - 4));
    EXPECT_FALSE(exists("Neither/vars.diff"));
}

TEST_F(ProfilesTest, ADiffTooLargeForTheVariableLayerFallsBackToTheBackup)
{
    startWithVariables();
    std::string huge = profileBody("Huge", "Huge") + std::string(VariableDictionary::maxDiffFileSize, '#') + "\n";
    writeFile("Huge/vars.diff", diffText(huge));
    writeFile("Huge/vars.diff.backup", diffText(profileBody("Huge", "Huge", "score: 4\n")));
    ASSERT_TRUE(changeProfile("Huge"));
    EXPECT_EQ(value("score"), "4");
}

TEST_F(ProfilesTest, AFifoInPlaceOfADiffIsRefusedLikeADamagedOneAndNeverWaitedOn)
{
    startWithVariables();
    writeFile("Pipe/vars.diff.backup", diffText(profileBody("Pipe", "Pipe", "score: 7\n")));
    ASSERT_TRUE(yktypes::testing::makeFifo(user + "Pipe/vars.diff"));
    // The listing and the change go on with the backup; the save puts a diff in the FIFO's place.
    EXPECT_FALSE(yktypes::testing::waitsOnFifo(user + "Pipe/vars.diff", [&] {
        EXPECT_EQ(getProfiles(), (ymap<ystr, ystr>{{"Pipe", "Pipe"}}));
        ASSERT_TRUE(changeProfile("Pipe"));
        EXPECT_EQ(value("score"), "7");
        set("score", "8");
        EXPECT_TRUE(currentProfile()->saveToFile());
    }));
    EXPECT_TRUE(log.contains("Refusing variables diff '" + user + "Pipe/vars.diff': it is not a regular file"));
    EXPECT_EQ(readFile("Pipe/vars.diff"), diffText("profile_dir: Pipe\nprofile_name: 50697065\nscore: 8\n"));
    EXPECT_EQ(readFile("Pipe/vars.diff.backup"), diffText(profileBody("Pipe", "Pipe", "score: 7\n")));
}

TEST_F(ProfilesTest, ASaveRemovesTheTemporariesOfSavesThatWereKilled)
{
    startWithVariables();
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    writeFile("Anna/vars.diff.tmp-a1B2c3", "cut short");
    writeFile("Anna/vars.diff.backup.tmp-XyZ789", "cut short");
    set("score", "1");
    ASSERT_TRUE(currentProfile()->saveToFile());
    EXPECT_FALSE(exists("Anna/vars.diff.tmp-a1B2c3"));
    EXPECT_FALSE(exists("Anna/vars.diff.backup.tmp-XyZ789"));
    EXPECT_EQ(userFolderContents().count("Anna/vars.diff"), 1u);
}

TEST_F(ProfilesTest, AFolderNameThatIsNotOneComponentIsRefusedBeforeAnythingIsTouched)
{
    startWithVariables();
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    set("score", "9");
    writeFile("sibling.txt", "beside the profiles");
    yktypes::testing::TempDir outside;
    outside.write("x/vars.diff", diffText(profileBody("x", "Outside")));
    outside.write("keep.txt", "outside");
    ASSERT_EQ(::symlink(outside.path.c_str(), (user + "outside").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "x").c_str(), (user + "x").c_str()), 0);
    const auto before = userFolderContents();
    Profile* current = currentProfile();

    const std::string names[] = {"", " ", ".", "..", "../x", "a/b", "a\\b", "x y", std::string("Anna\0x", 6),
                                 "outside/x"};
    for (const std::string& name : names) {
        for (const char* operation : {"change", "remove", "read"}) {
            try {
                if (operation[0] == 'c')
                    changeProfile(name);
                else if (operation[0] == 'r' && operation[2] == 'm')
                    removeProfile(name);
                else
                    readProfileName(name);
                ADD_FAILURE() << operation << " accepted '" << name << "'";
            } catch (const yktypes::exception& e) {
                const bool empty = ystr(name).trim().empty() && operation[2] == 'm';
                const std::string expected = empty ? "Unabel to remove profile, profile name is empty!"
                                                   : "Unable to " + std::string(operation) + " profile '";
                EXPECT_NE(e.getMessage().find(expected), std::string::npos) << e.getMessage();
            }
        }
    }
    // A plain name whose folder is a link leading out of the user folder.
    for (const char* name : {"outside", "x"}) {
        EXPECT_THROW(changeProfile(name), yktypes::exception) << name;
        EXPECT_THROW(removeProfile(name), yktypes::exception) << name;
        EXPECT_EQ(readProfileName(name), "") << name;
    }
    EXPECT_EQ(getProfiles().size(), 1u);
    EXPECT_EQ(userFolderContents(), before);
    EXPECT_EQ(yktypes::testing::slurp(outside / "keep.txt"), "outside");
    EXPECT_TRUE(std::filesystem::exists(outside / "x/vars.diff"));
    EXPECT_EQ(currentProfile(), current);
    EXPECT_EQ(value("score"), "9");
}

TEST_F(ProfilesTest, RemovingTheCurrentProfileWritesItThenLeavesAnUnloadedPlaceholder)
{
    startWithVariables();
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    const ystr other = createProfile("Bob");
    set("score", "3");
    currentProfile()->sync();
    ASSERT_TRUE(currentProfile()->isDirty());

    removeProfile("Nobody"); // a missing folder is no error
    removeProfile(other);
    EXPECT_FALSE(exists("Bob"));
    EXPECT_EQ(currentProfile()->getName(), "Anna");

    log.clear();
    removeProfile("Anna");
    EXPECT_TRUE(log.hasLine("Saving profile Anna"));
    EXPECT_FALSE(exists("Anna"));
    ASSERT_NE(dynamic_cast<DummyProfile*>(currentProfile()), nullptr);
    EXPECT_EQ(currentProfile()->getName(), "DummyProfile");
    EXPECT_FALSE(log.contains("Instantiating achievement service"));
}

TEST_F(ProfilesTest, ResetAndLoadDiffKeepTheIdentityAndRevertReturnsToTheSnapshot)
{
    startWithVariables();
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    set("score", "5");
    set("active_scene", "ch1.room1");
    set("items", "key");
    resetProfile();
    EXPECT_TRUE(log.hasLine("Resetting profile 'Anna'"));
    EXPECT_EQ(value("score"), "0");
    EXPECT_EQ(value("items"), "");
    EXPECT_EQ(value("active_scene"), "ch1.room1");
    EXPECT_EQ(value("profile_dir"), "Anna");
    EXPECT_TRUE(currentProfile()->isDirty());

    writeFile("other.diff", diffText("profile_dir: Other\nprofile_name: 00\nscore: 8\n"));
    loadProfileDiff(user + "other.diff");
    EXPECT_EQ(value("score"), "8");
    EXPECT_EQ(value("profile_dir"), "Anna");
    EXPECT_EQ(currentProfile()->getName(), "Anna");
    writeFile("bad.diff", "crc: 0\nscore: 1\n");
    loadProfileDiff(user + "bad.diff");
    EXPECT_EQ(value("score"), "8");
    // Refused whole like a bad CRC: the line before the one no variable can take changes nothing either.
    writeFile("nul.diff", diffText(std::string("score: 1\nnote: a\0b\n", 19)));
    loadProfileDiff(user + "nul.diff");
    EXPECT_EQ(value("score"), "8");
    EXPECT_THROW(loadProfileDiff(user + "missing.diff"), yktypes::exception);

    set("score", "2");
    set("door", "open");
    EXPECT_TRUE(currentProfile()->syncVar("door"));
    EXPECT_FALSE(currentProfile()->syncVar("door"));
    try {
        currentProfile()->syncVar("nothing");
        ADD_FAILURE();
    } catch (const yktypes::exception& e) {
        EXPECT_NE(e.getMessage().find("Profile::syncVar() failed, var nothing not found."), std::string::npos);
    }
    currentProfile()->revertToLastSync();
    EXPECT_TRUE(log.hasLine("Reverting system state variables to last profile sync."));
    EXPECT_EQ(value("score"), "8");
    EXPECT_EQ(value("door"), "open");
}

TEST_F(ProfilesTest, NamesDecodeToNoNameWhenEmptyAndTheTickClockIsReplaceable)
{
    setTickClock(fakeClock);
    fakeNow = 1000;
    startWithVariables();
    EXPECT_EQ(hexEncode("Anna Lee"), "416e6e61204c6565");
    EXPECT_EQ(decodeProfileName("416e6e61"), "Anna");
    EXPECT_EQ(decodeProfileName("41006e"), "An");
    EXPECT_EQ(decodeProfileName(""), "<no-name>");
    EXPECT_EQ(decodeProfileName("0000"), "<no-name>");
    EXPECT_EQ(currentProfile()->getName(), "DummyProfile");

    writeFile("Nameless/vars.diff", diffText("profile_dir: Nameless\n"));
    fakeNow = 5000;
    ASSERT_TRUE(changeProfile("Nameless"));
    EXPECT_EQ(currentProfile()->getName(), "<no-name>");
    EXPECT_EQ(currentProfile()->getLastSyncTicks(), 5000u);
    fakeNow = 7000;
    currentProfile()->sync();
    EXPECT_EQ(currentProfile()->getLastSyncTicks(), 7000u);
}

TEST_F(ProfilesTest, AWriteCutShortLeavesBothFilesLoadable)
{
    startWithVariables();
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    set("score", "1");
    ASSERT_TRUE(currentProfile()->saveToFile());
    const std::string diff = readFile("Anna/vars.diff");
    const std::string backup = readFile("Anna/vars.diff.backup");

    // Variables long enough that the new diff is larger than the limit.
    std::string longValue(4096, 'v');
    set("door", longValue.c_str());
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(currentProfile()->saveToFile(), yktypes::exception);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(currentProfile()->isDirty());
    EXPECT_EQ(readFile("Anna/vars.diff"), diff);
    EXPECT_EQ(readFile("Anna/vars.diff.backup"), diff); // the backup step ran; the diff was not replaced
    EXPECT_NE(backup, diff);
    for (const char* file : {"Anna/vars.diff", "Anna/vars.diff.backup"}) {
        VariableDictionary scratch;
        scratch.copyGlobalVariables();
        EXPECT_TRUE(scratch.loadDiff(user + file, true, true, true, false)) << file;
        EXPECT_EQ(scratch.getVariable("score").getValue(), "1") << file;
    }
    EXPECT_EQ(getProfiles().size(), 1u);
}

} // namespace
