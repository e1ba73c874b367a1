// The script namespace profile: loading, changing, removing and saving profiles, and the values a
// script stores.

#include <nims/achievements.h>
#include <vorn/core/Session.h>
#include <vorn/objects/InventoryPane.h>
#include <vorn/testing/profiletesting.h>
#include <yktypes/testing/commalocale.h>

#include <clocale>
#include <map>
#include <new>

using namespace vorn;
using namespace vorn::testing;

namespace {

class ProfileNamespaceTest : public ProfileTest {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        setTickClock(fakeClock);
        startGame([] {
            VariableDictionary::createVariable("score", "0", true);
            VariableDictionary::createVariable("door", "closed", true);
        });
    }
    // The values `code` returns, as text, joined by ",".
    std::string lua(const std::string& code) { return joinedResults(code); }
    // The error text of `code`, without the position of the failing line; "" when it runs through.
    std::string error(const std::string& code)
    {
        const std::string text = lua("local ok, e = pcall(function() " + code + "\nend) return e");
        const std::size_t at = text.find(": ", text.find(":") + 1);
        return text.empty() || text == "nil" ? "" : at == std::string::npos ? text : text.substr(at + 2);
    }
    void set(const char* name, const char* text) { globalVariables().getVariable(name).set(text, true); }
};

TEST_F(ProfileNamespaceTest, LoadWaitsForTheLockThenTakesTheConfiguredOrTheFirstLoadableProfile)
{
    // As before the interface's init, which locks the dictionary.
    globalVariables().locked = false;
    EXPECT_EQ(error("profile.load()"), "Unable to load profile before ui.setup() finishes.");
    EXPECT_NE(dynamic_cast<DummyProfile*>(currentProfile()), nullptr);
    globalVariables().locked = true;

    // No profile at all: false, the placeholder stays.
    EXPECT_EQ(lua("return profile.load()"), "false");
    EXPECT_NE(dynamic_cast<DummyProfile*>(currentProfile()), nullptr);

    EXPECT_EQ(lua("return profile.create('Anna')"), "Anna");
    EXPECT_EQ(lua("return profile.create('Bob')"), "Bob");
    EXPECT_EQ(lua("local names = {} for folder, name in pairs(profile.list()) do "
                  "names[#names + 1] = folder .. '=' .. name end table.sort(names) return unpack(names)"),
              "Anna=Anna,Bob=Bob");

    // A configured folder that is gone, or no folder name at all: the first listed one is taken.
    for (const char* configured : {"Gone", "../Bob", ""}) {
        cfgMap()["profile"] = configured;
        EXPECT_EQ(lua("return profile.load()"), "true") << configured;
        EXPECT_EQ(lua("return profile.getName()"), "Anna") << configured;
        EXPECT_EQ(getCfgValue("profile"), "Anna") << configured;
    }
    cfgMap()["profile"] = "Bob";
    EXPECT_EQ(lua("return profile.load()"), "true");
    EXPECT_EQ(currentProfile()->getDirName(), "Bob");
}

// A value a script stores is refused when set, naming the function and the key, or reads back the same
// after a save and a new start on the same user folder: variables through the profile, settings through
// the player's copy of the configuration.
struct StoredValue {
    std::string value;
    const char* varsError;
    const char* cfgError;
};

const StoredValue storedValues[] = {
    {"plain", "", ""},
    {"", "", ""},
    {" padded ", "", ""},
    {"a: b", "", ""},
    {"#not a comment", "", ""},
    {"[not a section]", "", ""},
    {"--", "", ""},
    {"back\\slash \"quoted\"", "", ""},
    {"\xC3\xA9t\xC3\xA9", "", ""},
    {"\xEF\xBB\xBFmark", "", ""},
    {"a\nb", "Unable to set variable 'v", "cfg.rawset: unable to set cfg param 'cfg.k"},
    {"a\rb", "Unable to set variable 'v", "cfg.rawset: unable to set cfg param 'cfg.k"},
    {std::string("a\0b", 3), "Unable to set variable 'v", "cfg.rawset: unable to set cfg param 'cfg.k"},
};

TEST_F(ProfileTest, StoredValuesAreRefusedWhenSetOrReadBackTheSameAfterANewStart)
{
    constexpr int count = int(std::size(storedValues));
    const auto variables = [] {
        for (int i = 0; i < count; ++i)
            VariableDictionary::createVariable(ystr::format("v%d", i), "initial", true);
    };
    const auto text = [](const std::string& code) {
        yarray<ystr> values;
        LuaInterface::executeWithResults(code, "", values, "");
        return values.empty() ? std::string() : std::string(values[0]);
    };
    startGame(variables);
    ASSERT_EQ(text("return profile.create('Anna')"), "Anna");
    ASSERT_EQ(text("return profile.change('Anna')"), "true");
    for (int i = 0; i < count; ++i) {
        const StoredValue& stored = storedValues[i];
        lua_pushlstring(luaState(), stored.value.data(), stored.value.size());
        lua_setglobal(luaState(), "stored");
        const std::string varsOutcome = text(ystr::format("local ok, e = pcall(vars.set, 'v%d', stored) return tostring(e)", i));
        const std::string cfgOutcome = text(ystr::format(
            "local ok, e = pcall(function() cfg.rawset('cfg.k%d', stored) cfg.rawset('k%d', stored) end) return tostring(e)", i, i));
        if (*stored.varsError)
            EXPECT_NE(varsOutcome.find(stored.varsError), std::string::npos) << i << ": " << varsOutcome;
        else
            EXPECT_EQ(varsOutcome, "nil") << i;
        if (*stored.cfgError)
            EXPECT_NE(cfgOutcome.find(stored.cfgError), std::string::npos) << i << ": " << cfgOutcome;
        else
            EXPECT_EQ(cfgOutcome, "nil") << i;
    }
    cfgMap()["profile"] = "Anna";
    text("profile.save() cfg.save()");

    // The new start on the same user folder: nothing saved makes it fail.
    stop();
    window = new tarvoui::testing::HeadlessWindow();
    renderSystem = new recording::RecordingRenderSystem();
    tarvo::window = window;
    tarvo::renderSystem = renderSystem;
    // Back in the folder the first start left, so the game folder is entered afresh.
    folder.reset();
    startGame(variables);
    ASSERT_EQ(text("return tostring(profile.load())"), "true");
    ASSERT_EQ(text("return profile.getName()"), "Anna");
    for (int i = 0; i < count; ++i) {
        const StoredValue& stored = storedValues[i];
        const std::string kept = *stored.varsError ? "initial" : stored.value;
        EXPECT_EQ(std::string(globalVariables().getVariable(ystr::format("v%d", i)).getValue()), kept) << i;
        if (*stored.cfgError)
            EXPECT_EQ(cfgMap().count(ystr::format("k%d", i)), 0u) << i;
        else
            EXPECT_EQ(std::string(getCfgValue(ystr::format("k%d", i))), stored.value) << i;
    }
}

TEST_F(ProfileNamespaceTest, ChangeRemoveAndLoadDiffRaiseTheEngineErrors)
{
    lua("profile.create('Anna')");
    EXPECT_EQ(lua("return profile.change('Anna')"), "true");
    EXPECT_EQ(lua("return profile.getName()"), "Anna");
    EXPECT_EQ(error("profile.change('Nobody')"),
              "[Profile:181] ERROR: unable to load profile from backup file 'Nobody', file not found!");
    EXPECT_NE(error("profile.change('../Anna')")
                  .find("Unable to change profile '../Anna': a profile folder name is one or more ASCII letters and digits"),
              std::string::npos);
    EXPECT_NE(error("profile.change()").find("profile.change(string)"), std::string::npos);
    EXPECT_EQ(error("profile.remove(' ')"), "[Profile:608] Unabel to remove profile, profile name is empty!");
    EXPECT_NE(error("profile.loadDiff('missing.diff')").find("file 'missing.diff' not found!"), std::string::npos);
    EXPECT_EQ(lua("return profile.getName()"), "Anna");

    set("score", "4");
    lua("profile.reset()");
    EXPECT_EQ(globalVariables().getVariable("score").getValue(), "0");
    EXPECT_EQ(lua("return profile.getName()"), "Anna");

    lua("profile.remove('Anna')");
    EXPECT_FALSE(exists("Anna"));
    EXPECT_EQ(lua("return profile.getName()"), "DummyProfile");
}

TEST_F(ProfileNamespaceTest, NamesHoldingNulAreReadWholeAndRefusedShownEscaped)
{
    lua("profile.create('Anna') profile.create('Bob') profile.change('Anna')");
    // Cut at the NUL byte, each name would act on another profile: Bob made current, Anna's folder
    // deleted with its saves.
    EXPECT_NE(error("profile.change('Bob\\0x')")
                  .find("Unable to change profile 'Bob\\000x': a profile folder name is one or more ASCII letters "
                        "and digits"),
              std::string::npos);
    EXPECT_EQ(lua("return profile.getName()"), "Anna");
    EXPECT_NE(error("profile.remove('Anna\\0x')")
                  .find("Unable to remove profile 'Anna\\000x': a profile folder name is one or more ASCII letters "
                        "and digits"),
              std::string::npos);
    EXPECT_TRUE(exists("Anna/vars.diff"));
    EXPECT_EQ(lua("return profile.getName()"), "Anna");
    EXPECT_NE(error("profile.create('Cid\\0x')")
                  .find("Unable to create a profile for 'Cid\\000x': a display name cannot hold a NUL byte"),
              std::string::npos);
    EXPECT_EQ(lua("local folders = {} for folder in pairs(profile.list()) do folders[#folders + 1] = folder end "
                  "table.sort(folders) return unpack(folders)"),
              "Anna,Bob");
    EXPECT_NE(error("profile.loadDiff('Bob/vars.diff\\0x')")
                  .find("C++ interface: Unable to use 'Bob/vars.diff\\000x' as a name, it holds a NUL byte"),
              std::string::npos);
    EXPECT_EQ(lua("return profile.getName()"), "Anna");
}

// Runs out of memory when the score takes the value 9.
bool failOnNine(Variable&, const ystr& value, const ystr&)
{
    if (value == "9")
        throw std::bad_alloc();
    return true;
}

// As the score leaves Bob's 9 (the variables are put back after a failed change): an engine error, memory
// running out, or a change of its own.
bool failLeavingNine(Variable&, const ystr&, const ystr& previous)
{
    if (previous == "9")
        throw yktypes::exception("the listener refuses", "Test", 1);
    return true;
}

bool runOutLeavingNine(Variable&, const ystr&, const ystr& previous)
{
    if (previous == "9")
        throw std::bad_alloc();
    return true;
}

bool changeLeavingNine(Variable& variable, const ystr&, const ystr& previous)
{
    if (previous == "9")
        variable.set("77", true);
    return true;
}

// A change that fails once the incoming profile's variables are being applied (its progress file cannot be
// read, or memory runs out while they load) raises and changes nothing: the game's variables, the
// achievements service and every file stay as they were, the current profile saves only its own values,
// and the change succeeds once the cause is gone. Whatever a listener does as the variables are put back
// (fails, which is logged, or changes the value again), they end as they were.
TEST_F(ProfileNamespaceTest, AChangeThatFailsPartWayLeavesTheCurrentProfileWhole)
{
    lua("profile.create('Anna') profile.create('Bob') profile.change('Bob') profile.unlockAchievement('b')");
    // Bob's diff also names a variable a game update removed: a load adds it.
    writeFile("Bob/vars.diff", diffText("door: open\nprofile_dir: Bob\nprofile_name: " + std::string(hexEncode("Bob")) +
                                        "\nretired: 1\nscore: 9\n"));
    lua("profile.change('Anna') profile.unlockAchievement('a')");
    set("score", "3");
    lua("profile.save()");

    struct Case {
        const char* what;
        std::function<void()> cause;
        std::function<void()> remove;
        const char* error;
        // What the warning of a listener failing as the variables are put back ends in; null: none.
        const char* warning;
    };
    const std::string bobProgress = user + "Bob/achievements.bin";
    const auto unreadableProgress = [&] {
        std::filesystem::remove(bobProgress);
        std::filesystem::create_directory(bobProgress);
    };
    const auto readableProgress = [&] { std::filesystem::remove(bobProgress); };
    const auto withListener = [&](VariableListener listener) {
        return [&, listener] {
            unreadableProgress();
            globalVariables().getVariable("score").addListener(listener);
        };
    };
    const auto withoutListeners = [&] {
        readableProgress();
        globalVariables().getVariable("score").listeners.clear();
    };
    const char* const achievementsError = "Unable to change profile 'Bob', its achievements could not be set up: ";
    const Case cases[] = {
        {"Bob's progress file cannot be read", unreadableProgress, readableProgress, achievementsError, nullptr},
        {"memory runs out while Bob's variables load",
         [] { globalVariables().getVariable("score").addListener(failOnNine); },
         [] { globalVariables().getVariable("score").listeners.clear(); }, "std::bad_alloc", nullptr},
        {"a listener fails as the score is put back", withListener(failLeavingNine), withoutListeners,
         achievementsError, "the listener refuses"},
        {"memory runs out as the score is put back", withListener(runOutLeavingNine), withoutListeners,
         achievementsError, "std::bad_alloc"},
        {"a listener changes the score again as it is put back", withListener(changeLeavingNine), withoutListeners,
         achievementsError, nullptr},
    };
    const auto variables = [] {
        std::map<std::string, std::string> values;
        for (const auto& entry : globalVariables().variables)
            values[entry.first] = entry.second.getValue();
        return values;
    };
    // The files of the user folder but the log, which the change writes to.
    const auto saves = [this] {
        auto contents = userFolderContents();
        for (auto it = contents.begin(); it != contents.end();)
            it = it->first.rfind("game.log", 0) == 0 ? contents.erase(it) : std::next(it);
        return contents;
    };
    int annaScore = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.cause();
        const auto before = variables();
        const auto files = saves();
        nims::AchievementsService* service = nims::getAchievementsService();
        log.clear();
        const std::string failure = error("profile.change('Bob')");
        EXPECT_NE(failure.find(c.error), std::string::npos) << failure;
        EXPECT_EQ(currentProfile()->getDirName(), "Anna");
        EXPECT_EQ(variables(), before);
        const std::string putBack =
            "Variable 'score' is put back to '" + before.at("score") + "' although a listener failed: ";
        EXPECT_EQ(log.countContaining(putBack), c.warning ? 1 : 0);
        if (c.warning)
            EXPECT_TRUE(log.contains(c.warning));
        EXPECT_EQ(value("profile_dir"), "Anna");
        EXPECT_EQ(nims::getAchievementsService(), service);
        EXPECT_EQ(nims::getAchievementsService()->getStorageFilename(), user + "Anna/achievements.bin");
        EXPECT_EQ(lua("return profile.isAchievementUnlocked('a'), profile.isAchievementUnlocked('b')"), "true,false");
        EXPECT_EQ(saves(), files);

        const std::string score = std::to_string(annaScore++);
        set("score", score.c_str());
        lua("profile.save()");
        EXPECT_EQ(readFile("Anna/vars.diff"),
                  diffText("profile_dir: Anna\nprofile_name: " + std::string(hexEncode("Anna")) + "\nscore: " + score +
                           "\n"));

        c.remove();
        EXPECT_EQ(lua("return profile.change('Bob')"), "true");
        EXPECT_EQ(value("score"), "9");
        EXPECT_EQ(lua("return profile.change('Anna')"), "true");
        EXPECT_EQ(value("score"), score);
    }
}

// Before the interface's dataset is loaded, no saved item can be checked against it: a change from the
// interface's set-up is refused as a load is, and a change once it is loaded keeps every saved item.
TEST_F(ProfileTest, AChangeBeforeTheInterfaceIsSetUpIsRefusedAndTheSavedItemsStay)
{
    const std::string saved = diffText(profileBody("Anna", "Anna", "items: lamp,rope\n"));
    writeFile("Anna/vars.diff", saved);
    startGame([] {
        cfgMap()["-e"] = "function ui.OnBeginLoading(chapter) if chapter == 'ui' then "
                         "changed, failure = pcall(profile.change, 'Anna') end end "
                         "function ui.OnFinishLoading() end";
    });
    const auto lua = [](const std::string& code) {
        yarray<ystr> values;
        LuaInterface::executeWithResults(code, "", values, "");
        return values.empty() ? std::string() : std::string(values[0]);
    };
    EXPECT_EQ(lua("return tostring(changed)"), "false");
    EXPECT_NE(lua("return tostring(failure)").find("Unable to change profile before ui.setup() finishes."),
              std::string::npos)
        << lua("return tostring(failure)");
    EXPECT_NE(dynamic_cast<DummyProfile*>(currentProfile()), nullptr);
    EXPECT_EQ(readFile("Anna/vars.diff"), saved);

    ASSERT_EQ(lua("return tostring(profile.change('Anna'))"), "true");
    EXPECT_EQ(value("items"), "lamp,rope");
    lua("profile.save()");
    EXPECT_EQ(readFile("Anna/vars.diff"), saved);
}

// ui.canSaveGame runs while the current profile saves or syncs: changing, removing or resetting a
// profile from there would pull the profile away under the save.
TEST_F(ProfileNamespaceTest, ChangeRemoveAndResetAreRefusedWhileTheCurrentProfileSaves)
{
    lua("profile.create('Anna') profile.create('Bob') profile.change('Anna')");
    lua("function ui.canSaveGame() refusals = {} "
        "for _, call in ipairs({function() profile.change('Bob') end, function() profile.remove('Anna') end, "
        "function() profile.reset() end}) do local ok, e = pcall(call) refusals[#refusals + 1] = tostring(e) end "
        "return 1 end");
    for (const char* how : {"save", "sync"}) {
        const char* score = std::string(how) == "save" ? "7" : "8";
        set("score", score);
        if (std::string(how) == "save")
            lua("profile.save()");
        else
            currentProfile()->syncIfAllowed();
        const std::string refusals = lua("return unpack(refusals)");
        for (const char* operation : {"change", "remove", "reset"})
            EXPECT_NE(refusals.find("Unable to " + std::string(operation) + " profile while the current profile "
                                    "'Anna' is being saved"),
                      std::string::npos)
                << how << ": " << refusals;
        EXPECT_EQ(currentProfile()->getDirName(), "Anna") << how;
        EXPECT_TRUE(exists("Anna")) << how;
        EXPECT_EQ(currentProfile()->getSnapshot().getVariable("score").getValue(), score) << how;
    }
    EXPECT_NE(readFile("Anna/vars.diff").find("score: 7\n"), std::string::npos);
    lua("ui.canSaveGame = nil");
    EXPECT_EQ(lua("return profile.change('Bob')"), "true");
}

// A change loads the incoming profile's items, and the inventory pane asks the items' count hooks: from
// there, every profile operation would mix the two profiles or pull the incoming one away. Each is
// refused, and the change makes the one profile it loaded current, whole; the outgoing one keeps its own.
class ProfileChangeHookTest : public ItemsChapterTest {
protected:
    std::string lua(const std::string& code)
    {
        yarray<ystr> values;
        LuaInterface::executeWithResults(code, "", values, "");
        return values.empty() ? std::string() : std::string(values[0]);
    }
};

TEST_F(ProfileChangeHookTest, ACountHookCannotTakeTheLoadingProfileAwayNorMixTheTwo)
{
    auto* holder = new tarvoui::Container("holder", {0, 0, 1000, 600});
    items->registerObjects(holder);
    tarvoui::Object* pane = InventoryPane::create("pane", {0, 0, 500, 100});
    items->registerObjects(pane);
    holder->attachChild(pane);
    lua("profile.create('Anna') profile.create('Bob') profile.change('Anna') inventory.addItem('key') "
        "profile.change('Bob') inventory.addItem('a') profile.save()");
    const std::string bob = readFile("Bob/vars.diff");
    lua("function item_key_count() if refusals then return end refusals = {} "
        "for _, call in ipairs({function() profile.remove('Anna') end, function() profile.change('Bob') end, "
        "function() profile.create('Cid') end, function() profile.reset() end, function() profile.save() end, "
        "function() profile.sync() end, function() vars.revertToProfile() end, "
        "function() profile.loadDiff('Bob/vars.diff') end}) do "
        "local ok, e = pcall(call) refusals[#refusals + 1] = tostring(e) end end");
    EXPECT_EQ(lua("return tostring(profile.change('Anna'))"), "true");

    const std::string refusals = lua("return table.concat(refusals, '|')");
    for (const char* operation : {"remove", "change", "create", "reset", "save", "sync", "revert to", "load a diff into"})
        EXPECT_NE(refusals.find("Unable to " + std::string(operation) +
                                " profile while the current profile 'Bob' is being changed"),
                  std::string::npos)
            << operation << ": " << refusals;
    EXPECT_EQ(currentProfile()->getDirName(), "Anna");
    EXPECT_EQ(value("profile_dir"), "Anna");
    EXPECT_EQ(itemsValue(), "key");
    EXPECT_EQ(currentProfile()->getSnapshot().getVariable("items").getValue(), "key");
    EXPECT_FALSE(exists("Cid"));
    EXPECT_EQ(readFile("Bob/vars.diff"), bob);
    // Anna goes on saving as herself.
    lua("inventory.addItem('map') profile.save()");
    const std::string anna = readFile("Anna/vars.diff");
    EXPECT_NE(anna.find("items: key,map\n"), std::string::npos) << anna;
    EXPECT_NE(anna.find("profile_dir: Anna\n"), std::string::npos) << anna;
}

TEST_F(ProfileNamespaceTest, SaveLogsItsOutcomeAndSyncOfOneNameCopiesOnlyThatVariable)
{
    lua("profile.save()");
    EXPECT_TRUE(log.hasLine("Profile 'DummyProfile' wasn't saved: no profile is loaded, and the placeholder saves "
                            "nothing."));
    lua("profile.create('Anna') profile.change('Anna')");
    set("score", "3");
    fakeNow = 10000;
    lua("profile.save()");
    EXPECT_TRUE(log.hasLine("Profile 'Anna' saved successfully."));
    // The save syncs first when it may, so the last sync is now; while it may not, it is the earlier one.
    fakeNow = 12500;
    lua("profile.save()");
    EXPECT_TRUE(log.hasLine("Profile 'Anna' wasn't saved, no change since last save detected. Profile last synced "
                            "0.0 seconds ago."));
    // A save from a message box's button: the box pauses the game, and a paused game's variables are
    // not copied into the profile. The log says so, and what it holds when it did write.
    session().paused = true;
    fakeNow = 15000;
    set("score", "4");
    lua("profile.save()");
    EXPECT_TRUE(log.hasLine("Profile 'Anna' wasn't saved: the variables that changed were not copied into it, "
                            "because the game is paused (profile.sync() copies them). Profile last synced 2.5 "
                            "seconds ago."));
    set("door", "ajar");
    lua("profile.sync('door')");
    lua("profile.save()");
    EXPECT_TRUE(log.hasLine("Profile 'Anna' saved successfully, but the variables that changed since its last sync "
                            "2.5 seconds ago were not copied into it, because the game is paused (profile.sync() "
                            "copies them)."));
    // Synced first, the save keeps everything and says nothing of the pause.
    log.clear();
    lua("profile.sync() profile.save()");
    EXPECT_TRUE(log.hasLine("Profile 'Anna' saved successfully."));
    lua("profile.save()");
    EXPECT_TRUE(log.hasLine("Profile 'Anna' wasn't saved, no change since last save detected. Profile last synced "
                            "0.0 seconds ago."));
    EXPECT_NE(readFile("Anna/vars.diff").find("score: 4\n"), std::string::npos);
    session().paused = false;
    set("score", "3");
    lua("profile.save()");

    // While syncing is not allowed, only the named variable reaches the save.
    session().sceneLocked = true;
    set("score", "5");
    set("door", "open");
    lua("profile.sync('door')");
    lua("profile.save()");
    EXPECT_NE(readFile("Anna/vars.diff").find("door: open\n"), std::string::npos);
    EXPECT_NE(readFile("Anna/vars.diff").find("score: 3\n"), std::string::npos);
    session().sceneLocked = false;

    log.clear();
    EXPECT_EQ(error("profile.sync('nothing')"), "");
    EXPECT_TRUE(log.hasLine("[Profile:414] Profile::syncVar() failed, var nothing not found."));
    lua("profile.sync()");
    EXPECT_EQ(currentProfile()->getSnapshot().getVariable("score").getValue(), "5");
}

// A number the game stores in a variable reads back as that very number, at once and from the profile
// saved and loaded again, also once the game has made a locale with a decimal comma current: it is
// saved with a full stop and the fewest digits that read back, a whole number as its digits.
TEST_F(ProfileNamespaceTest, ANumberStoredInAVariableReadsBackAsThatNumberInAnyLocale)
{
    lua("profile.create('Anna') profile.create('Bob') profile.change('Anna')");
    struct Case {
        const char* number;
        const char* saved;
    };
    const Case cases[] = {
        {"0.5", "0.5"},
        {"-2", "-2"},
        {"1e-5", "1e-05"},
        {"0.000123", "0.000123"},
        {"1e20", "1e+20"},
        {"-3.5e-12", "-3.5e-12"},
        {"1/3", "0.3333333333333333"},
        {"2^53", "9007199254740992"},
        {"123456.789", "123456.789"},
        {"16777217", "16777217"},
        {"100000001", "100000001"},
    };
    const auto storedAndReadBack = [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.number);
            const std::string same = std::string("local value = vars.score return type(value), value == ") + c.number;
            lua(std::string("vars.score = ") + c.number);
            EXPECT_EQ(value("score"), c.saved);
            EXPECT_EQ(lua(same), "number,true");
            lua("profile.change('Bob') profile.change('Anna')");
            EXPECT_NE(readFile("Anna/vars.diff").find(std::string("\nscore: ") + c.saved + "\n"), std::string::npos);
            EXPECT_EQ(lua(same), "number,true");
        }
    };
    storedAndReadBack();

    const yktypes::testing::CommaDecimalLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma could be built";
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(lua("os.setlocale('de_DE.UTF-8') return '(' .. tostring(0.5) .. ')'"), "(0,5)");
    storedAndReadBack();
}

TEST_F(ProfileNamespaceTest, AchievementFunctionsGoToTheCurrentService)
{
    EXPECT_EQ(lua("return profile.unlockAchievement('a'), profile.unlockAchievement('a')"), "true,false");
    EXPECT_EQ(lua("return profile.isAchievementUnlocked('a'), profile.isAchievementUnlocked('b')"), "true,false");
    EXPECT_EQ(lua("return profile.getNumUnlockedAchievements()"), "1");
    EXPECT_EQ(lua("return profile.showNativeAchievementsUI()"), "false");
    EXPECT_EQ(lua("return profile.isLoggedInToAchievementService()"), "true");
    EXPECT_EQ(lua("return profile.getAchievementServiceName()"), "OfflineAchievementsService");
    lua("profile.authenticateToAchievementService() profile.clearAchievements()");
    EXPECT_EQ(lua("return profile.getNumUnlockedAchievements()"), "0");
    EXPECT_TRUE(log.hasLine("Skipped authenticating to OfflineAchievementsService, already authenticated."));
    EXPECT_NE(error("profile.unlockAchievement()").find("profile.unlockAchievement(string)"), std::string::npos);
}

} // namespace
