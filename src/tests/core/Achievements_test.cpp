// Achievements: one progress file per profile, the prefix, unlocking once, clearing, the delegate's
// reports and services that name achievements apart.

#include <nims/achievements.h>
#include <nims/nims.h>
#include <vorn/core/Achievements.h>
#include <vorn/testing/profiletesting.h>

using namespace vorn;
using namespace vorn::testing;

namespace {

// A service that names achievements apart, as a platform's service would.
class TqfService : public nims::AchievementsService {
public:
    ystr getName() const override { return "TqfAchievementsService"; }
    void submitAchievement(nims::Achievement* achievement) override
    {
        submitted.push_back(achievement->getName());
        delete achievement;
    }
    std::vector<std::string> submitted;
};

class AchievementsTest : public ProfileTest {
protected:
    // The progress stored in a progress file below the user folder.
    std::map<ystr, float> progress(const std::string& file)
    {
        const std::string bytes = readFile(file);
        std::map<ystr, float> stored;
        EXPECT_TRUE(nims::OfflineAchievementsService::parse(bytes.data(), bytes.size(), stored)) << file;
        return stored;
    }
    std::vector<std::string>& events() { return recordingUI().events; }
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }
};

TEST_F(AchievementsTest, APrefixedUnlockIsStoredOnceAndTheGameHearsTheId)
{
    startGame([] { cfgMap()["achievement_prefix"] = "game_"; });
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    EXPECT_TRUE(log.hasLine("Instantiating achievement service"));
    EXPECT_TRUE(log.hasLine("Instantiated: OfflineAchievementsService"));
    // The ids of the file: carriage returns, the empty line and the repeat gone.
    EXPECT_EQ(nims::getAchievementsService()->getAchievementNames(), (yarray<ystr>{"a", "b"}));

    log.clear();
    EXPECT_TRUE(unlockAchievement("a"));
    EXPECT_EQ(progress("Anna/achievements.bin"), (std::map<ystr, float>{{"game_a", 100.0f}}));
    EXPECT_EQ(events(), (std::vector<std::string>{"unlocked a"}));
    EXPECT_TRUE(log.hasLine("Unlocking achievement: a"));
    EXPECT_TRUE(log.hasLine("Submitting achievement to achievement service: OfflineAchievementsService"));
    EXPECT_TRUE(log.hasLine("Achievement unlocked: a"));
    EXPECT_TRUE(isAchievementUnlocked("a"));
    EXPECT_FALSE(isAchievementUnlocked("b"));
    EXPECT_EQ(currentProfile()->getNumUnlockedAchievements(), 1);

    log.clear();
    EXPECT_FALSE(unlockAchievement("a"));
    EXPECT_TRUE(log.hasLine("achievement already unlocked, aborting."));
    EXPECT_EQ(events().size(), 1u);

    clearAchievements();
    EXPECT_TRUE(log.hasLine("Clearing achievements"));
    EXPECT_FALSE(isAchievementUnlocked("a"));
    EXPECT_EQ(currentProfile()->getNumUnlockedAchievements(), 0);

    authenticateToAchievementService();
    EXPECT_TRUE(log.hasLine("Skipped authenticating to OfflineAchievementsService, already authenticated."));
}

TEST_F(AchievementsTest, EveryProfileAndThePlaceholderKeepTheirOwnProgress)
{
    startGame();
    EXPECT_TRUE(unlockAchievement("b"));
    EXPECT_EQ(progress("dummy_profile_achievements.bin"), (std::map<ystr, float>{{"b", 100.0f}}));

    const ystr anna = createProfile("Anna");
    const ystr bob = createProfile("Bob");
    ASSERT_TRUE(changeProfile(anna));
    EXPECT_FALSE(isAchievementUnlocked("b"));
    EXPECT_TRUE(unlockAchievement("a"));
    ASSERT_TRUE(changeProfile(bob));
    EXPECT_EQ(progress("Anna/achievements.bin"), (std::map<ystr, float>{{"a", 100.0f}, {"b", 0.0f}}));
    EXPECT_FALSE(isAchievementUnlocked("a"));
    ASSERT_TRUE(changeProfile(anna));
    EXPECT_TRUE(isAchievementUnlocked("a"));
    EXPECT_EQ(progress("dummy_profile_achievements.bin"), (std::map<ystr, float>{{"b", 100.0f}}));
}

// Removing the current profile leaves the placeholder current with the placeholder's own progress file:
// an unlock afterwards, or from the hook that hears of the unlock, is stored there, and the removed
// profile's folder is not written again, at the unlock or at exit.
TEST_F(AchievementsTest, ThePlaceholderLeftByRemovingTheCurrentProfileKeepsItsOwnProgress)
{
    setUIFactory(nullptr);
    startGame();
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    ASSERT_TRUE(unlockAchievement("a"));
    run("function ui.OnAchievementUnlocked(id) if id == 'b' then profile.remove('Anna') "
        "unlockedInHook = profile.unlockAchievement('x') end end");
    log.clear();
    EXPECT_TRUE(unlockAchievement("b"));
    EXPECT_FALSE(exists("Anna"));
    ASSERT_NE(dynamic_cast<DummyProfile*>(currentProfile()), nullptr);
    EXPECT_FALSE(log.contains("could not be opened"));
    EXPECT_NO_THROW(run("assert(unlockedInHook == true)"));
    EXPECT_NO_THROW(run("assert(profile.unlockAchievement('y'))"));
    EXPECT_TRUE(isAchievementUnlocked("x"));
    EXPECT_TRUE(isAchievementUnlocked("y"));
    EXPECT_FALSE(isAchievementUnlocked("a"));
    const std::map<ystr, float> stored = progress("dummy_profile_achievements.bin");
    EXPECT_EQ(stored.at("x"), 100.0f);
    EXPECT_EQ(stored.at("y"), 100.0f);
    EXPECT_EQ(stored.count("a") ? stored.at("a") : 0.0f, 0.0f);
    stop();
    EXPECT_FALSE(log.contains("Could not save the achievements"));
    EXPECT_FALSE(exists("Anna"));
}

// An unlock whose progress cannot be written raises and takes nothing: the achievement stays locked and
// the game hears of nothing, so the same unlock succeeds once the file can be written, and the profile
// has it when it is loaded again.
TEST_F(AchievementsTest, AnUnlockThatCannotBeWrittenStaysLockedAndSucceedsWhenTriedAgain)
{
    setUIFactory(nullptr);
    startGame();
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    const ystr bob = createProfile("Bob");
    ASSERT_TRUE(unlockAchievement("a"));
    run("heard = {} function ui.OnAchievementUnlocked(id) heard[#heard + 1] = id end");
    const auto lua = [](const std::string& code) { return joinedResults(code); };
    // A folder where the progress file goes: every write fails until it is gone.
    std::filesystem::remove(user + "Anna/achievements.bin");
    std::filesystem::create_directory(user + "Anna/achievements.bin");
    EXPECT_EQ(lua("local ok = pcall(profile.unlockAchievement, 'b') return ok"), "false");
    EXPECT_EQ(lua("return profile.isAchievementUnlocked('b'), profile.getNumUnlockedAchievements(), #heard"),
              "false,1,0");

    std::filesystem::remove(user + "Anna/achievements.bin");
    EXPECT_EQ(lua("return profile.unlockAchievement('b'), profile.isAchievementUnlocked('b')"), "true,true");
    EXPECT_EQ(lua("return profile.getNumUnlockedAchievements(), table.concat(heard, ',')"), "2,b");
    EXPECT_EQ(progress("Anna/achievements.bin"), (std::map<ystr, float>{{"a", 100.0f}, {"b", 100.0f}}));
    ASSERT_TRUE(changeProfile(bob));
    ASSERT_TRUE(changeProfile("Anna"));
    EXPECT_TRUE(isAchievementUnlocked("b"));
    EXPECT_EQ(currentProfile()->getNumUnlockedAchievements(), 2);
}

TEST_F(AchievementsTest, TheDelegateLogsWhatTheServiceReportsAndDeletesTheRecordsItIsHanded)
{
    startGame();
    nims::AchievementsService* service = nims::getAchievementsService();
    ASSERT_NE(service->delegate, nullptr);
    log.clear();
    service->authenticateDefault();
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"User authenticated to achievement service.",
                                                        "Achievements loaded"}));
    log.clear();
    service->delegate->onAchievementSubmitted(0, "", new nims::Achievement("x", 100.0f));
    service->delegate->onAchievementSubmitted(3, "refused", new nims::Achievement("y", 100.0f));
    service->delegate->onAuthenticated(5, "no network");
    service->delegate->onAchievementsReset(0, "");
    EXPECT_EQ(log.lines(), (std::vector<yktypes::testing::LogCapture::Line>{
                               {"achievements", "Achievement 'x' successfully submited."},
                               {"ui", "refused"},
                               {"ui", "no network"},
                               {"ui", "Achievements loaded"}}));
}

// A game without achievements has no id file: it only hears of it; an empty file warns.
TEST_F(AchievementsTest, AnEmptyIdFileWarnsAndAMissingOneIsNoWarning)
{
    startGame();
    yktypes::testing::TempDir game;
    game.write("cfg/achievements.cfg", "\r\n\n");
    {
        yktypes::testing::WorkingDir inside(game.path);
        log.clear();
        AchievementsDelegate empty;
        EXPECT_TRUE(log.hasLine("WARNING: No achievements defined in file 'cfg/achievements.cfg'!"));
    }
    std::filesystem::remove(game / "cfg/achievements.cfg");
    {
        yktypes::testing::WorkingDir inside(game.path);
        log.clear();
        AchievementsDelegate missing;
        EXPECT_TRUE(log.hasLine("Could not find achievements file 'cfg/achievements.cfg'!"));
        EXPECT_EQ(log.countContaining("WARNING"), 0);
    }
    // Achievements still work without declared ids.
    EXPECT_TRUE(unlockAchievement("anything"));
}

TEST_F(AchievementsTest, AByteOrderMarkBeforeTheFirstIdIsSkipped)
{
    yktypes::testing::TempDir game;
    game.write("cfg/achievements.cfg", "\xEF\xBB\xBF" "first\r\nsecond\n");
    yktypes::testing::WorkingDir inside(game.path);
    EXPECT_EQ(readAchievementIds(), (yarray<ystr>{"first", "second"}));
}

TEST_F(AchievementsTest, AServiceThatNamesAchievementsApartAsksTheGameOnceAndSurvivesItsErrors)
{
    startGame([] { cfgMap()["achievement_prefix"] = "p_"; });
    auto* tqf = new TqfService();
    nims::destroy();
    nims::setAchievementsService(tqf);
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    EXPECT_EQ(nims::getAchievementsService(), tqf); // another kind stays in use
    EXPECT_EQ(tqf->getStorageFilename(), "");

    // A failing hook: logged, the id is used, nothing cached.
    run("function ui.getFullAchievementName(id) error('no names today') end");
    log.clear();
    EXPECT_TRUE(unlockAchievement("a"));
    EXPECT_TRUE(log.contains("ERROR: Failed getting full achievement name via ui.getFullAchievementName(). error "
                             "text: "));
    EXPECT_TRUE(log.contains("no names today"));
    EXPECT_EQ(tqf->submitted, (std::vector<std::string>{"p_a"}));

    // A working hook: the answer is used and remembered; an id holding quotes reaches it unchanged.
    run("calls = 0 function ui.getFullAchievementName(id) calls = calls + 1 return 'full:' .. id end");
    const std::string quoted = "it's \"b\"\\ ]]";
    EXPECT_TRUE(unlockAchievement(quoted));
    EXPECT_EQ(tqf->submitted.back(), "p_full:" + quoted);
    EXPECT_EQ(currentProfile()->getFullAchievementName(quoted), "full:" + quoted);
    EXPECT_EQ(currentProfile()->getFullAchievementName("b"), "full:b");
    currentProfile()->getFullAchievementName("b");
    yarray<ystr> calls;
    LuaInterface::executeWithResults("return calls", "", calls, "");
    EXPECT_EQ(calls, (yarray<ystr>{"2"}));

    // Two answers are not a name.
    run("function ui.getFullAchievementName(id) return 'x', 'y' end");
    EXPECT_EQ(currentProfile()->getFullAchievementName("c"), "c");

    // A delegate made for this service hands it the full name of every declared id.
    run("function ui.getFullAchievementName(id) return 'tqf.' .. id end");
    {
        AchievementsDelegate delegate;
        EXPECT_EQ(tqf->fullNames, (ymap<ystr, ystr>{{"a", "tqf.a"}, {"b", "full:b"}}));
    }
    ASSERT_TRUE(changeProfile(createProfile("Bob")));
    {
        AchievementsDelegate delegate;
        EXPECT_EQ(tqf->fullNames, (ymap<ystr, ystr>{{"a", "tqf.a"}, {"b", "tqf.b"}}));
    }
}

// The hook runs while the engine asks the current profile: a hook that changes or removes the profile is
// refused with an error, and the profile it was asked for goes on.
TEST_F(AchievementsTest, TheNameHookCannotTakeTheProfileItIsAskedForAway)
{
    startGame();
    auto* tqf = new TqfService();
    nims::destroy();
    nims::setAchievementsService(tqf);
    ASSERT_TRUE(changeProfile(createProfile("Anna")));
    createProfile("Bob");
    Profile* anna = currentProfile();
    run("function ui.getFullAchievementName(id) profile.change('Bob') return 'full:' .. id end");
    log.clear();
    EXPECT_TRUE(unlockAchievement("a"));
    EXPECT_EQ(currentProfile(), anna);
    EXPECT_TRUE(log.contains("Unable to change profile while the current profile"));
    EXPECT_EQ(tqf->submitted, (std::vector<std::string>{"a"}));
}

} // namespace
