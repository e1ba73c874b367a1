// The session on a booted test game: queued statements, pause, scene lock, the switch request and
// the autosave clock.

#include <vorn/testing/enginetesting.h>

#include <tarvolua/boundary.h>
#include <vorn/core/Profile.h>
#include <vorn/core/Session.h>
#include <vorn/core/Transitions.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/ui/UI.h>

#include <lualib.h>

using namespace vorn;

namespace {

using vorn::testing::EngineTest;

// Lets a statement that is already running add another to the queue. An argument that is not a
// string or number raises a Lua error.
int queueFromLua(lua_State* L)
{
    queueLuaStatement(luaL_checkstring(L, 1));
    return 0;
}

// turn(): takes the queue's turn as the queued functions do; whether the caller had it.
int turnFromLua(lua_State* L)
{
    lua_pushboolean(L, takeQueuedCommandTurn());
    return 1;
}

// tostring() runs inside Lua, so an undefined name comes back as "nil", while an empty string can
// also mean that the statement gave no result.
std::string luaValue(const std::string& expression)
{
    yarray<ystr> values;
    LuaInterface::executeWithResults("return tostring(" + expression + ")", "", values, "");
    return values.empty() ? "" : values[0];
}

// Catches the engine's own exception type; another kind escapes and fails the test. The fallback
// text cannot be mistaken for an expected message.
std::string raised(const std::function<void()>& body)
{
    try {
        body();
    } catch (const yktypes::exception& e) {
        return e.getMessage();
    }
    return "(nothing raised)";
}

class RecordingTransition : public TransitionManager {
public:
    void start(const ystr& sceneName, float duration, const ystr& data) override
    {
        calls.push_back("start " + std::string(sceneName) + " " + std::to_string(duration) + " " + data);
    }
    bool update(float dt) override
    {
        calls.push_back("update " + std::to_string(dt));
        // Counts down before comparing: from 3 the answers are true, true, false. Left at 0, the
        // first update already ends the transition.
        return --updatesLeft > 0;
    }
    std::vector<std::string> calls;
    int updatesLeft = 0;
};

class CountingProfile : public Profile {
public:
    CountingProfile() : Profile("counting") {}
    bool saveToFile() override
    {
        // Counted before the result is known, so saves is the number of attempts, the failed ones
        // included.
        ++saves;
        return saveSucceeds;
    }
    // Called by syncIfAllowed: nothing in these tests forbids a sync.
    void sync() override { ++syncs; }
    int saves = 0;
    int syncs = 0;
    bool saveSucceeds = true;
};

class SessionTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        start();
        // Follows start(), so that whatever booting or an earlier test left in the queue, the
        // flags or the clocks is dropped.
        session() = Session();
        // Registered as the engine's functions are: each runs as a registered function's body.
        lua_register(luaState(), "queue", tarvolua::guarded<queueFromLua>);
        lua_register(luaState(), "turn", tarvolua::guarded<turnFromLua>);
        // updateSession() does nothing while this pointer is null, so the tests need a viewport
        // even though they draw nothing.
        engineViewport() = &viewport;
    }
    void TearDown() override
    {
        // The viewport is a member of the fixture and dies with it, so the engine's pointer is
        // cleared before the base class takes the engine down.
        engineViewport() = nullptr;
        EngineTest::TearDown();
    }

    VornViewportObject viewport{"viewport", vtypes::Rectangle(0.0f, 0.0f, 100.0f, 100.0f)};
};

TEST_F(SessionTest, AStatementRepeatedAtOnceRunsOnceButAReturningOneRunsAgain)
{
    LuaInterface::execute(luaState(), "runs = ''", "", "");
    queueLuaStatement("runs = runs .. 'r'");
    // Equal to the statement waiting just before it, so it is dropped and one run leaves "r".
    queueLuaStatement("runs = runs .. 'r'");
    updateSession(0.0f);
    EXPECT_EQ(luaValue("runs"), "r");

    queueLuaStatement("runs = runs .. 'r'");
    queueLuaStatement("runs = runs .. 's'");
    // Equal to the first but not to its direct neighbour, so it stays. The three runs add "rsr" to
    // the "r" from before, which gives "rrsr".
    queueLuaStatement("runs = runs .. 'r'");
    updateSession(0.0f);
    EXPECT_EQ(luaValue("runs"), "rrsr");
}

TEST_F(SessionTest, NothingRunsBeforeTheViewportExists)
{
    engineViewport() = nullptr;
    queueLuaStatement("early = true");
    // A whole second would be enough for a tick. That syncClock stays at 0 shows the step ends
    // before the clock, not just before the queue.
    updateSession(1.0f);
    EXPECT_EQ(luaValue("early"), "nil");
    EXPECT_EQ(session().queuedLuaStatements.size(), 1u);
    EXPECT_EQ(session().syncClock, 0.0f);
}

TEST_F(SessionTest, AStatementQueuedWhileRunningRunsInTheSameStep)
{
    // The inner statement joins the queue while the outer one runs, so the step has to go on until
    // the queue is empty, not stop at the length it started with.
    queueLuaStatement("queue('second = true')");
    updateSession(0.0f);
    EXPECT_EQ(luaValue("second"), "true");
    EXPECT_TRUE(session().queuedLuaStatements.empty());
}

TEST_F(SessionTest, ASelfQueuingStatementStopsAtTheCapWithOneWarning)
{
    LuaInterface::execute(luaState(), "count = 0; function again() count = count + 1; queue('again()') end", "", "");
    queueLuaStatement("again()");
    updateSession(0.0f);
    // One step runs at most 1000 statements. The 1000th queues one more, which stays for the next
    // frame; hence the size of 1, and 2000 after the second step. A statement may queue its own
    // text while it runs without being dropped as a repeat.
    EXPECT_EQ(luaValue("count"), "1000");
    EXPECT_EQ(session().queuedLuaStatements.size(), 1u);
    EXPECT_EQ(log.countContaining("wait for the next frame"), 1);
    updateSession(0.0f);
    EXPECT_EQ(luaValue("count"), "2000");
}

// Only the statement the queue runs has the turn to switch or reset at once, and only for its first
// call: a hook that call runs, a script outside the queue, a later statement after a failing one do not.
TEST_F(SessionTest, OnlyTheStatementTheQueueRunsHasTheTurnOnce)
{
    LuaInterface::execute(luaState(), "outside = turn(); turns = ''", "", "");
    // The turn belongs to a single statement. The first one gets true and then false, the failing
    // one ends without taking its turn, and the third gets a fresh true.
    queueLuaStatement("turns = turns .. tostring(turn()) .. ',' .. tostring(turn())");
    queueLuaStatement("error('failing')");
    queueLuaStatement("turns = turns .. ',' .. tostring(turn())");
    updateSession(0.0f);
    EXPECT_EQ(luaValue("outside"), "false");
    EXPECT_EQ(luaValue("turns"), "true,false,true");
    // Asked again after the queue has run, since a turn left standing would let any later script
    // act as if the queue had called it.
    LuaInterface::execute(luaState(), "outside = turn()", "", "");
    EXPECT_EQ(luaValue("outside"), "false");
}

TEST_F(SessionTest, PausingTwiceCallsTheHookOnceAndWarnsOnlyInDebugMode)
{
    // The UI asks once per current profile whether it is in debug mode.
    DummyProfile profiles[2];
    Profile* realProfile = currentProfile();
    for (bool debug : {false, true}) {
        cfgMap()["debug_mode"] = debug ? "1" : "0";
        // The flag doubles as the index, so each pass has a profile that has not been asked yet
        // and the new debug_mode is read.
        currentProfile() = &profiles[debug];
        LuaInterface::execute(luaState(), "trace = {}", "", "");
        log.clear();
        setSessionPaused(true);
        setSessionPaused(true);
        EXPECT_TRUE(session().paused);
        setSessionPaused(false);
        setSessionPaused(false);
        // Four calls, two hooks: the repeated pause and the repeated unpause return without
        // calling the script, whatever the debug mode.
        EXPECT_EQ(trace(), (std::vector<std::string>{"OnGamePaused()", "OnGameUnpaused()"}));
        EXPECT_EQ(log.count("Session paused"), 1);
        EXPECT_EQ(log.count("Warning: Trying to pause an already paused Session."), debug ? 1 : 0);
        EXPECT_EQ(log.count("Warning: Trying to unpause an already unpaused Session."), debug ? 1 : 0);
    }
    // The two profiles live on this function's stack, so the pointer has to go back before they
    // are gone.
    currentProfile() = realProfile;
}

TEST_F(SessionTest, LockingDeselectsTheItemAndRepeatsOnlyLog)
{
    ui()->setSelectedItem("key");
    lockScene();
    EXPECT_TRUE(session().sceneLocked);
    EXPECT_EQ(ui()->getSelectedItem(), "");
    lockScene();
    unlockScene();
    unlockScene();
    EXPECT_FALSE(session().sceneLocked);
    // count() compares whole messages: "Scene Locked" is also the start of the second line and
    // would otherwise be found twice.
    for (const char* line : {"Scene Locked", "Scene Locked (was previously locked)", "Scene Unlocked",
                             "Scene Unlocked (wasn't previously unlocked)"})
        EXPECT_EQ(log.count(line), 1) << line;
}

TEST_F(SessionTest, SwitchRequestsRaiseTheirTextsAndLeaveNothingPending)
{
    RecordingTransition running;
    struct Case {
        const char* name;
        const char* transition;
        const char* message;
    };
    // Each case fails at a different check: a bare name with no active scene, the UI chapter, and
    // an effect that is not registered.
    const Case cases[] = {
        {"room2", "", "[Session:203] Can't switch to 'room2', active_scene is null therefore scene name must have a "
                      "chapter prefix"},
        {"ui.menu", "", "[Session:211] Unable to switch scene to UI chapter (ui.menu), not permitted."},
        {"ch1.room2", "wipe", "[Session:215] Transition effect 'wipe' not found!"},
    };
    for (const Case& c : cases) {
        // Set again for each case because the refused request clears it. The transition it held is
        // dropped without another update, so running.calls stays empty.
        session().pendingTransition = &running;
        EXPECT_EQ(raised([&] { switchScene(c.name, c.transition, 1.0f, ""); }), c.message);
        EXPECT_EQ(session().pendingTransition, nullptr);
    }
    EXPECT_TRUE(running.calls.empty());
}

TEST_F(SessionTest, ARunningTransitionStaysPendingUntilItsUpdateEnds)
{
    RecordingTransition recording;
    // switchScene() itself makes the first update, with a step of 0, and leaves 2. The next two
    // frames bring it to 1 and then 0, which ends it, so the third frame no longer reaches it.
    recording.updatesLeft = 3;
    transitions()["recording"] = &recording;
    switchScene("ch1.room2", "recording", 0.5f, "extra");
    // The table is needed to find the effect by name. Once started, it runs through
    // pendingTransition, so the entry for this local object can go at once.
    transitions().erase("recording");
    EXPECT_EQ(session().pendingTransition, &recording);
    updateSession(0.25f);
    EXPECT_EQ(session().pendingTransition, &recording);
    updateSession(0.25f);
    EXPECT_EQ(session().pendingTransition, nullptr);
    updateSession(0.25f);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"start ch1.room2 0.500000 extra", "update 0.000000",
                                                         "update 0.250000", "update 0.250000"}));
}

class AutosaveTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        realProfile = currentProfile();
        // Swapped in after the base set-up, so the engine boots with its own profile, and put back
        // before the base tear-down because this one is a member of the fixture.
        currentProfile() = &profile;
    }
    void TearDown() override
    {
        currentProfile() = realProfile;
        SessionTest::TearDown();
    }
    // Frames of 0.1 s until the profile has been saved `saves` times in all; the frames it took.
    int framesUntilSave(int saves)
    {
        int frames = 0;
        // The count is a total since the start of the test, not a number of further saves. The
        // frame limit ends the loop if no save ever comes, and the caller's check then fails on
        // the result.
        while (profile.saves < saves && frames < 100000) {
            updateSession(0.1f);
            ++frames;
        }
        return frames;
    }

    CountingProfile profile;
    Profile* realProfile = nullptr;
};

TEST_F(AutosaveTest, SyncsEverySecondAndSavesAfter121Ticks)
{
    // Nine frames make 0.9 s, just short of a tick; the tenth completes the first second.
    for (int i = 0; i < 9; ++i)
        updateSession(0.1f);
    EXPECT_EQ(profile.syncs, 0);
    updateSession(0.1f);
    EXPECT_EQ(profile.syncs, 1);

    const int frames = 10 + framesUntilSave(1);
    // 121 ticks of ten frames each make 1210. The margin of 2 takes up the rounding that builds up
    // from adding 0.1f.
    EXPECT_NEAR(frames, 1210, 2);
    EXPECT_EQ(profile.syncs, 121);
    EXPECT_TRUE(log.hasLine("Game state autosaved"));
    EXPECT_EQ(session().autosaveSeconds, 0);

    profile.saveSucceeds = false;
    framesUntilSave(2);
    // A failed save sets the counter to 10 instead of 0, so the next attempt comes sooner: 121 -
    // 10 = 111 ticks later, with one sync in each.
    EXPECT_EQ(session().autosaveSeconds, 10);
    const int syncsBefore = profile.syncs;
    framesUntilSave(3);
    EXPECT_EQ(profile.syncs - syncsBefore, 111);
}

// The pause syncs as it begins; its ticks neither sync nor save.
TEST_F(AutosaveTest, PausedTicksCountAndTheSaveComesAtTheFirstTickAfterUnpausing)
{
    setSessionPaused(true);
    EXPECT_EQ(profile.syncs, 1);
    for (int i = 0; i < 3000; ++i)
        updateSession(0.1f);
    EXPECT_EQ(profile.syncs, 1);
    EXPECT_EQ(profile.saves, 0);
    // 3000 frames of 0.1 s are about 300 ticks, far beyond the 121 a save needs, so one is overdue
    // when the pause ends.
    EXPECT_GT(session().autosaveSeconds, 290);
    setSessionPaused(false);
    // The next tick is at most ten frames away, with one more for rounding. The same tick also
    // syncs, which makes the second sync.
    EXPECT_LE(framesUntilSave(1), 11);
    EXPECT_EQ(profile.syncs, 2);
}

TEST_F(SessionTest, ATimeStepBeyondOneSecondTakesOneTickPerFrame)
{
    updateSession(3.5f);
    // However long the step, one call takes one tick: 3.5 s leaves 2.5 s on the clock for later
    // frames instead of syncing three times at once.
    EXPECT_EQ(session().autosaveSeconds, 1);
    EXPECT_FLOAT_EQ(session().syncClock, 2.5f);
}

} // namespace
