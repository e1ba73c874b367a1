// The match-three scene: its configuration, the frame-by-frame flow of swaps, resolves, collapses and
// cascades, the clock, the health displays, the win and the pointer hooks.

#include <algorithm>

#include <tarvoui/exceptions.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/watch.h>
#include <yktypes/exceptions.h>

#include <vorn/testing/scenetesting.h>

#include "match3testing.h"

using namespace vorn;
using namespace vornplayer;

namespace {

using match3testing::Match3BoardTest;
using match3testing::Match3SceneTest;
using Rows = std::vector<std::string>;

// No match; swapping (2,4) and (3,4) lines up A A A in row 4, after whose collapse B B B lines up
// in row 3 (columns 1 to 3): a cascade.
const Rows kCascadeBoard = {
    "CDECDE",
    "DECDEC",
    "EBBDCD",
    "CCDBEC",
    "AACABE",
};

// The lookup runs at each call, so the value is the object's present alpha on the 0 to 255 scale.
// It comes back as a float for EXPECT_FLOAT_EQ.
float alphaOf(const char* object)
{
    return float(getChapter("arena")->getObject(object)->getColor().a);
}

// ------------------------------------------------------------------------------------ activation

// The board keeps its elements: a script cannot destroy one while the board holds it. The interface
// layer and the bars are the game's, looked up every frame: once a script destroyed them the board goes
// on without them, through a time-out and a new deal.
TEST_F(Match3SceneTest, TheBoardKeepsItsElementsAndGoesOnWithoutItsInterface)
{
    enter();
    Match3Element* element = scene->getElement(2, 3);
    // The element must itself be the kept part, with the board as its keeper. The call on the
    // scene root below passes true and only asks that some kept part turns up.
    const tarvoui::KeptPart kept = tarvoui::findKeptPart(element, false);
    EXPECT_EQ(kept.part, element);
    ASSERT_NE(kept.by, nullptr);
    EXPECT_EQ(kept.by->describe(), "the match-three board");
    EXPECT_NE(tarvoui::findKeptPart(scene->getRootObject(), true).part, nullptr);

    Chapter* arena = scene->getChapter();
    for (const char* name : {"enemy_bar_progress", "player_bar_progress", "minigame_gui"})
        if (tarvoui::Object* object = arena->tryGetObject(name))
            arena->destroyObjects(object);
    // 200 frames are about 3.3 s, well past the appear animation of the first deal, so the board
    // must come to rest without its layer and bars.
    EXPECT_TRUE(runUntilIdle(200));
    // About three frames of 1/60 s use this up. The 240 frames that follow are 4 s, long enough
    // for the time-out, the fade-out and the new deal.
    scene->timeLeft = 0.05f;
    for (int i = 0; i < 240; ++i)
        frame();
    EXPECT_FALSE(ui()->isErrorShown());
    EXPECT_FALSE(scene->redealPending);
    // The clock was cut to 0.05, so a value above 1 can only come from a fresh deal.
    EXPECT_GT(scene->timeLeft, 1.0f) << "a new board with a new clock";
}

TEST_F(Match3SceneTest, Activation_ReadsTheConfigurationAndDealsTheFirstBoard)
{
    enter();
    EXPECT_EQ(scene->imageBase, "gem_");
    EXPECT_EQ(scene->boardX, 40);
    EXPECT_EQ(scene->boardY, 60);
    EXPECT_EQ(scene->columns, 6);
    EXPECT_EQ(scene->rows, 5);
    EXPECT_EQ(scene->cellWidth, 50);
    EXPECT_EQ(scene->cellHeight, 40);
    EXPECT_EQ(scene->imageWidth, 32);
    EXPECT_EQ(scene->imageHeight, 0);
    EXPECT_EQ(scene->positiveKinds, yarray<ystr>{"A"});
    EXPECT_EQ(scene->neutralKinds, (yarray<ystr>{"B", "C"}));
    EXPECT_EQ(scene->negativeKinds, (yarray<ystr>{"D", "E"}));
    EXPECT_FLOAT_EQ(scene->timeLimit, 300.0f);
    EXPECT_EQ(scene->positiveEffect, 10);
    EXPECT_EQ(scene->negativeEffect, 10);
    EXPECT_FALSE(scene->markerMode);
    EXPECT_FALSE(scene->horizontalBars);
    // The grid is indexed by column first: six columns, each a list of five elements.
    ASSERT_EQ(scene->grid.size(), 6u);
    EXPECT_EQ(scene->grid[5].size(), 5u);
    EXPECT_EQ(scene->getElement(5, 4)->getParent(), scene->getRootObject());
    // SetUp creates this counter at 0, so 1 means that the dealing hook ran exactly once.
    EXPECT_EQ(innDravelCount(), 1);
    EXPECT_FALSE(scene->hasMatches());

    // Busy until the last cell's appear animation ends, 1.325 s after the deal.
    EXPECT_TRUE(scene->busy);
    EXPECT_FLOAT_EQ(alphaOf("minigame_gui"), 0.0f);
    // 75 frames are 1.25 s, just short of the 1.325 s the animation takes. The ten frames allowed
    // next bound its end from the other side.
    for (int i = 0; i < 75; ++i)
        frame();
    EXPECT_TRUE(scene->busy);
    EXPECT_TRUE(runUntilIdle(10));
    EXPECT_FLOAT_EQ(alphaOf("minigame_gui"), 255.0f);
    EXPECT_EQ(scene->getElement(3, 2)->getScale(), vtypes::Vector2(1.0f, 1.0f));
    // The exact count depends on how many frames enter() needed, so the test only asks that the
    // hook has run.
    EXPECT_NE(sceneValue("updateCount"), "0");
}

// One bad configuration: Lua statements run after the scene file, and a part of the error text
// that activation must give.
struct ConfigCase {
    const char* statements;
    const char* message;
};

TEST_F(Match3BoardTest, Activation_RefusesAMissingOrBadConfigurationWithTheEngineError)
{
    // 0 and 65 lie one step outside the range 1 to 64. The kind 'Z' shows up as "gem_Z", the image
    // base followed by the kind. The last case names no kind in any of the three lists, and its
    // expected message speaks of random() instead of a variable.
    const ConfigCase cases[] = {
        {"_match3_columns = nil", "unable to fetch global lua string object 'arena.Fight._match3_columns'"},
        {"_match3_image_base = {}", "unable to fetch global lua string object 'arena.Fight._match3_image_base'"},
        {"_match3_columns = 0", "the variable '_match3_columns' is 0; a board side must be 1 to 64"},
        {"_match3_columns = 65", "the variable '_match3_columns' is 65"},
        {"_match3_rows = -3", "the variable '_match3_rows' is -3"},
        {"_match3_time = true", "unable to fetch global lua string object 'arena.Fight._match3_time'"},
        {"_match3_positive = 'Z'", "gem_Z"},
        {"_match3_positive, _match3_neutral, _match3_negative = '', ',', ''", "random()"},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.statements);
        runSceneFile(c.statements);
        // Emptied for each case: if activation does not throw, the text stays empty, the search
        // finds nothing and the case fails.
        std::string message;
        try {
            scene->onActivate();
        } catch (const yktypes::exception& e) {
            message = e.getMessage();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The next case activates the same scene again, so whatever a refused activation had
        // already built has to go. As in makeGrid, the objects are destroyed first and
        // destroyElements follows.
        root->destroyChildren();
        scene->destroyElements();
    }
    // The unchanged scene file is valid, which leaves the missing interface layer as the one
    // reason to throw. This part comes last because the layer is not put back.
    runSceneFile();
    scene->getChapter()->destroyObjects(scene->getChapter()->getObject("minigame_gui"));
    EXPECT_THROW(scene->onActivate(), tarvoui::_ResourceNotExistsException);
}

TEST_F(Match3BoardTest, Activation_TakesANonFiniteTimeAsNoTimeLimit)
{
    // The infinities and the not-a-number arrive both as strings and as Lua numbers: 1/0 is
    // infinite and 0/0 is not a number.
    for (const char* statements : {"_match3_time = 'inf'", "_match3_time = '-inf'", "_match3_time = 'nan'",
                                    "_match3_time = 1/0", "_match3_time = 0/0"}) {
        SCOPED_TRACE(statements);
        runSceneFile(statements);
        scene->onActivate();
        // 0 is the value that stands for no limit, the same as writing _match3_time = 0.
        EXPECT_EQ(scene->timeLimit, 0.0f);
        root->destroyChildren();
        scene->destroyElements();
    }
}

// ------------------------------------------------------------------------------------------- flow

TEST_F(Match3SceneTest, Input_APointerPressOnAnElementSelectsItAndOneBesideTheBoardIsLeftAlone)
{
    enter();
    ASSERT_TRUE(runUntilIdle());
    tarvoui::Object* sceneRoot = scene->getRootObject();
    const vtypes::Rectangle cell = scene->getElement(2, 4)->getBoundingRect(nullptr);
    // The cursor goes to the middle of the cell, because onMouseDown is given only a button and
    // the position has to be set beforehand.
    tarvoui::setCursorPosition(vtypes::Vector2(cell.x + cell.w * 0.5f, cell.y + cell.h * 0.5f));
    EXPECT_TRUE(sceneRoot->onMouseDown(1));
    // The selection is checked after a frame has run, not straight after the press.
    frame();
    EXPECT_EQ(scene->selectedColumn, 2);
    EXPECT_EQ(scene->selectedRow, 4);

    // Six columns of 50 make the board 300 wide, so 1000 to the left of one of its cells is far
    // outside it.
    tarvoui::setCursorPosition(vtypes::Vector2(cell.x - 1000.0f, cell.y));
    EXPECT_FALSE(sceneRoot->onMouseDown(1));
    frame();
    // A press beside the board must not clear the selection either: column 2 stays chosen.
    EXPECT_EQ(scene->selectedColumn, 2);
}

// A message box is modal: a press on an element under it selects nothing. Once the box has gone, the
// same press selects the element.
TEST_F(Match3SceneTest, Input_APressUnderAMessageBoxLeavesTheBoardAlone)
{
    enter();
    ASSERT_TRUE(runUntilIdle());
    vorn::LuaInterface::execute(vorn::luaState(), "ui.messageBox{text = 'wait'}", "", "");
    frame();
    ASSERT_TRUE(ui()->isMessageBoxActive());
    const vtypes::Rectangle cell = scene->getElement(2, 4)->getBoundingRect(nullptr);
    const float x = cell.x + cell.w * 0.5f;
    const float y = cell.y + cell.h * 0.5f;
    press(x, y);
    release(x, y);
    frame();
    // -1 means that no element is selected.
    EXPECT_EQ(scene->selectedColumn, -1);

    ui()->dismissMessageBox();
    // 70 frames are about 1.17 s, which gives the dismissed box time to go before the press is
    // repeated.
    frames(70);
    press(x, y);
    release(x, y);
    frame();
    EXPECT_EQ(scene->selectedColumn, 2);
    EXPECT_EQ(scene->selectedRow, 4);
}

TEST_F(Match3SceneTest, Flow_SwapResolvesCollapsesChecksAndCascadesFrameByFrame)
{
    enter();
    ASSERT_TRUE(runUntilIdle());
    // The rows have the size of the dealt grid, 6 by 5, so setBoard only changes images and
    // positions. No deal is counted.
    setBoard(kCascadeBoard);
    scene->getElement(2, 4)->triggerEvent(tarvoui::Event::MouseDown, 0);
    frame();
    EXPECT_EQ(scene->selectedColumn, 2);
    scene->getElement(3, 4)->triggerEvent(tarvoui::Event::MouseDown, 0);
    frame();
    EXPECT_TRUE(scene->busy);
    EXPECT_TRUE(scene->resolvePending);
    // The grid holds the swap at once, while the images are still moving: AACABE becomes AAACBE.
    EXPECT_EQ(board()[4], "AAACBE");

    // The resolve waits for the swap's quarter-second move.
    int waited = 0;
    // The counter goes up in each frame and is never 0 here, so the condition depends on
    // collapsePending alone.
    ASSERT_TRUE(runUntil([&] { return ++waited && scene->collapsePending; }));
    // A quarter of a second is 15 frames of 1/60 s.
    EXPECT_GE(waited, 15);
    // The group of three costs the enemy one positive effect, 1000 - 10 = 990, and not 10 per
    // element.
    EXPECT_EQ(scene->enemyHealth, 990);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{"arena.click", "arena.click", "arena.hit"}));

    // The collapse waits for the one-second fade, then the survivors fall one row.
    ASSERT_TRUE(runUntil([&] { return scene->checkPending; }));
    // The A group leaves row 4 in columns 0 to 2, so these columns drop by one. Row 3, CCDBEC,
    // gives CCD to row 4, whose right half CBE stays: CCDCBE.
    const Rows fallen = board();
    EXPECT_EQ(fallen[4], "CCDCBE");
    EXPECT_EQ(fallen[3], "EBBBEC");
    EXPECT_EQ(fallen[2], "DECDCD");
    EXPECT_EQ(fallen[1], "CDEDEC");
    // The three cells at the top left are refilled with kinds the test does not set, so only the
    // untouched right half is compared.
    EXPECT_EQ(fallen[0].substr(3), "CDE");

    // The check after the falls finds B B B and resolves again.
    ASSERT_TRUE(runUntil([&] { return scene->collapsePending; }));
    const std::vector<std::string> sounds = playedSounds();
    // The refilled cells may add matches of their own, so more than four sounds are allowed. The
    // fourth belongs to the neutral B group and is the clear sound, not the hit.
    ASSERT_GE(sounds.size(), 4u);
    EXPECT_EQ(sounds[3], "arena.clear");
    EXPECT_TRUE(runUntilIdle());
    EXPECT_FALSE(scene->hasMatches());
    // Refilling after a collapse is no deal, so the counter stays at 1.
    EXPECT_EQ(innDravelCount(), 1);
}

TEST_F(Match3SceneTest, TimeOut_DuringAResolveStopsTheClockThenFadesOutAndDealsAgain)
{
    enter();
    ASSERT_TRUE(runUntilIdle());
    setBoard(kCascadeBoard);
    scene->onElementClicked(scene->getElement(2, 4));
    scene->onElementClicked(scene->getElement(3, 4));
    // Half a second falls between the end of the swap's move at 0.25 s and the end of the
    // one-second fade after it, so the clock runs out in the middle of the resolve.
    scene->timeLeft = 0.5f;
    ASSERT_TRUE(runUntil([&] { return scene->timeUp; }));
    EXPECT_TRUE(scene->busy);
    EXPECT_FLOAT_EQ(scene->timeLeft, 0.0f);
    // The hit was already taken before the time ran out.
    EXPECT_EQ(scene->enemyHealth, 990);

    // The clock stands at 0 while the resolve's fade runs; the fade-out starts at the next idle frame.
    int frames = 0;
    // The clock is checked inside the condition, so it must read 0 in each frame of the wait and
    // not just at its end.
    ASSERT_TRUE(runUntil([&] {
        ++frames;
        EXPECT_FLOAT_EQ(scene->timeLeft, 0.0f);
        return scene->redealPending;
    }));
    // About 0.75 s of the fade is left when the time runs out, some 45 frames. More than 10 is a
    // loose bound which shows that the redeal did not cut the fade short.
    EXPECT_GT(frames, 10);
    // The time-out has been handed over: timeUp is cleared once redealPending is set, and the
    // board stays busy throughout.
    EXPECT_FALSE(scene->timeUp);
    EXPECT_TRUE(scene->busy);
    frame();
    EXPECT_LT(scene->getElement(0, 0)->getColor().g, 255);
    EXPECT_LT(alphaOf("minigame_gui"), 255.0f);

    // Read before the deal, so that the check below counts this one deal only.
    const int dealt = innDravelCount();
    ASSERT_TRUE(runUntil([&] { return !scene->redealPending; }));
    EXPECT_EQ(innDravelCount(), dealt + 1);
    // Full time, and the clock runs again in the frame of the deal.
    EXPECT_FLOAT_EQ(scene->timeLeft, 300.0f - 1.0f / 60.0f);
    EXPECT_EQ(scene->enemyHealth, 1000);
    EXPECT_FLOAT_EQ(alphaOf("minigame_gui"), 0.0f);
    EXPECT_TRUE(runUntilIdle());
    EXPECT_FLOAT_EQ(alphaOf("minigame_gui"), 255.0f);
    EXPECT_FALSE(scene->hasMatches());
}

TEST_F(Match3SceneTest, Win_IsTakenInTheFrameHealthReachesZeroAndRunsOnSolvedOnce)
{
    enter();
    ASSERT_TRUE(runUntilIdle());
    setBoard(kCascadeBoard);
    // Exactly one positive effect, so the single A group brings the health to 0.
    scene->enemyHealth = 10;
    scene->onElementClicked(scene->getElement(2, 4));
    scene->onElementClicked(scene->getElement(3, 4));
    // The resolve sets collapsePending, so the run stops in the frame of the hit, and the win must
    // already be there.
    ASSERT_TRUE(runUntil([&] { return scene->collapsePending; }));
    EXPECT_EQ(scene->enemyHealth, 0);
    EXPECT_TRUE(scene->locked);
    EXPECT_EQ(sceneValue("solvedCount"), "1");
    EXPECT_FLOAT_EQ(scene->solvedTimer, 2.0f);

    // A second call must change nothing: the hook count and the win sound both stay at one.
    scene->onSolved();
    // 180 frames are 3 s, longer than the two-second window after a win.
    for (int i = 0; i < 180; ++i)
        frame();
    EXPECT_EQ(sceneValue("solvedCount"), "1");
    const std::vector<std::string> sounds = playedSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "ui.minigame_solved"), 1);
    // No board step runs any more; presses stay ignored.
    EXPECT_TRUE(scene->collapsePending);
    EXPECT_TRUE(scene->busy);
    // The timer was 2.0 at the win and rests at -1 once the window has run out.
    EXPECT_FLOAT_EQ(scene->solvedTimer, -1.0f);
}

TEST_F(Match3SceneTest, TimeLimitZero_NeverRunsOutNorTouchesThePlayerBar)
{
    enter("_match3_time = 0");
    tarvoui::Object* playerBar = getChapter("arena")->getObject("player_bar_progress");
    // An odd scale as a mark: if the scene wrote to the bar, 0.3 would be gone.
    playerBar->setScale(1.0f, 0.3f);
    for (int i = 0; i < 120; ++i)
        frame();
    frame(0.1f);
    // One step far beyond the default limit of 300 s, which would end the time at once if a clock
    // were running.
    scene->onUpdate(10000.0f);
    EXPECT_FALSE(scene->timeUp);
    EXPECT_FALSE(scene->redealPending);
    EXPECT_FLOAT_EQ(playerBar->getScale().y, 0.3f);
    EXPECT_EQ(innDravelCount(), 1);
}

// Switches from the board's hooks, OnUpdate or OnSolved (a board won this frame): the underscored
// function asked by the script waits for the session's queue, and the game goes on in the other scene.
// A switch done at once inside the hook (past the queue, as engine code could) ends the board's frame
// where it is.
TEST_F(Match3SceneTest, Hooks_ASwitchFromOnUpdateOrOnSolvedEndsTheBoardsFrame)
{
    // Makes the test's C function a Lua global, so that the hook's text can call it by name.
    lua_register(luaState(), "switchAtOnce", vorn::testing::switchAtOnce);
    for (const char* hook : {"OnUpdate", "OnSolved"}) {
        for (const char* call : {"scene._queued_switchScene('ch1.room1', 0, 'none')", "switchAtOnce('ch1.room1')"}) {
            SCOPED_TRACE(std::string(hook) + ": " + call);
            // enter() only steps frames while scene is null. A pointer left from the last round
            // would end its loop before the switch back to the board had happened.
            scene = nullptr;
            enter();
            // Set after entering, so the frames that enter() needs cannot set off the switch.
            LuaInterface::execute(luaState(), std::string("arena.Fight.") + hook + " = function() " + call + " end",
                                  "", "");
            // A health of 0 makes the next frame take the win and call OnSolved.
            if (std::string(hook) == "OnSolved")
                scene->enemyHealth = 0;
            // The board is the engine's to delete from here on.
            scene = nullptr;
            frame();
            // A queued switch needs more frames than an immediate one, so the loop waits until
            // nothing is loading and the queue is empty, for at most 600 frames.
            for (int i = 0; i < 600 && (ui()->isLoading() || !session().queuedLuaStatements.empty()); ++i)
                frame();
            ASSERT_NE(activeScene(), nullptr);
            EXPECT_EQ(activeScene()->getFullName(), "ch1.room1");
            EXPECT_FALSE(ui()->isErrorShown());
        }
    }
}

// ------------------------------------------------------------------------- the scene in isolation

TEST_F(Match3BoardTest, PointerHooks_AreClosedUntilTheFirstPositiveStepAndForTwoSecondsAfterAWin)
{
    runSceneFile();
    scene->onActivate();
    EXPECT_FALSE(scene->onPointerPressed());
    // A step of zero does not open the hooks; only a positive one does.
    scene->onUpdate(0.0f);
    EXPECT_FALSE(scene->onPointerReleased());
    EXPECT_EQ(sceneValue("pressedCount"), "0");
    scene->onUpdate(1.0f / 60.0f);
    EXPECT_TRUE(scene->onPointerPressed());
    EXPECT_EQ(sceneValue("pressedCount"), "1");

    // solve: the win's sound and window without the script hook.
    scene->solve();
    EXPECT_EQ(scene->enemyHealth, 0);
    EXPECT_TRUE(scene->locked);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"ui.minigame_solved"});
    // 119 steps add up to 1.983 s, so the window of 2 s is still open by one frame.
    for (int i = 0; i < 119; ++i) {
        scene->onUpdate(1.0f / 60.0f);
        EXPECT_FALSE(scene->onPointerPressed());
    }
    // A double step brings the sum to 2.017 s, clearly past the end, so rounding in the summed
    // steps cannot decide the result.
    scene->onUpdate(2.0f / 60.0f);
    EXPECT_TRUE(scene->onPointerPressed());
    // The refused presses never reached the script: the count goes from 1 to 2.
    EXPECT_EQ(sceneValue("pressedCount"), "2");
    EXPECT_EQ(sceneValue("solvedCount"), "0");
}

TEST_F(Match3BoardTest, Update_TakesAPausedStepAsZero)
{
    runSceneFile();
    scene->onActivate();
    session().paused = true;
    // Five seconds would show in the clock, but it stays at the full 300. OnUpdate is still called
    // once, as the count shows.
    scene->onUpdate(5.0f);
    session().paused = false;
    EXPECT_FLOAT_EQ(scene->timeLeft, 300.0f);
    EXPECT_FLOAT_EQ(scene->solvedTimer, 0.0f);
    EXPECT_EQ(sceneValue("updateCount"), "1");
}

TEST_F(Match3BoardTest, Win_WithoutOnSolvedShowsTheScriptErrorAndGoesOn)
{
    runSceneFile("OnSolved = nil");
    scene->onActivate();
    scene->enemyHealth = 0;
    scene->onUpdate(1.0f / 60.0f);
    EXPECT_TRUE(scene->locked);
    EXPECT_FLOAT_EQ(scene->solvedTimer, 2.0f);
    EXPECT_TRUE(log.contains("Scene scripting error"));
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"ui.minigame_solved"});
    // A further update after the script error must run without throwing.
    scene->onUpdate(1.0f / 60.0f);
}

// One state of the two healths and the display it must give. In marker mode the bar scales are not
// compared and stand at 0.
struct DisplayCase {
    const char* statements;
    int enemyHealth;
    float timeLeft;
    std::vector<std::string> visible;  // markers shown, by name
    float enemyBar;                    // scale of the shrinking axis, bar mode
    float playerBar;
};

TEST_F(Match3BoardTest, HealthDisplays_ShowBarsOrMarkersFromTheHighEnd)
{
    // Bars show the share left: 975 of 1000 is 0.975, and 150 of 300 s is 0.5. Markers show the
    // loss in whole effects, from the highest number down: 25 lost at 10 each gives two of 100,
    // numbers 98 and 99; 15 s lost gives one of 30, number 29. With effects of 20 and 100 there
    // are 50 and 3 markers, and one of each is shown.
    const DisplayCase cases[] = {
        {"", 975, 150.0f, {}, 0.975f, 0.5f},
        {"_match3_horizontal_bars = 'yes'", 500, 75.0f, {}, 0.5f, 0.25f},
        {"_match3_time = 0", 250, 0.0f, {}, 0.25f, 0.8f},
        {"_match3_health_points = 1", 975, 285.0f, {"enemy_health_98", "enemy_health_99", "player_health_29"}, 0, 0},
        {"_match3_health_points = 1; _match3_positive_effect = 20; _match3_negative_effect = 100",
         975,
         150.0f,
         {"enemy_health_49", "player_health_2"},
         0,
         0},
        {"_match3_health_points = 1; _match3_time = 0", 1000, 0.0f, {}, 0, 0},
    };
    tarvoui::Object* enemyBar = scene->getChapter()->getObject("enemy_bar_progress");
    tarvoui::Object* playerBar = scene->getChapter()->getObject("player_bar_progress");
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.statements);
        runSceneFile(c.statements);
        // Only the configuration is read; no board is dealt, since the displays need just the two
        // values set below.
        scene->readConfiguration();
        enemyBar->setScale(1.0f, 1.0f);
        // 0.8 differs from the scales the bar cases compute, so the case without a time limit can
        // tell that the player's bar was left alone.
        playerBar->setScale(0.8f, 0.8f);
        for (const auto& entry : scene->getChapter()->getObjects())
            if (entry.first.startsWith("enemy_health_") || entry.first.startsWith("player_health_"))
                entry.second->setVisible(false);
        // Set after the configuration is read, so the case's own values are the ones displayed.
        scene->enemyHealth = c.enemyHealth;
        scene->timeLeft = c.timeLeft;
        scene->updateHealthDisplays();
        std::vector<std::string> visible;
        for (const auto& entry : scene->getChapter()->getObjects())
            if ((entry.first.startsWith("enemy_health_") || entry.first.startsWith("player_health_")) &&
                entry.second->isVisible())
                visible.push_back(entry.first);
        // Sorting makes the comparison independent of the order in which the chapter lists its
        // objects.
        std::sort(visible.begin(), visible.end());
        EXPECT_EQ(visible, c.visible);
        if (scene->markerMode)
            continue;
        const bool horizontal = scene->horizontalBars;
        EXPECT_FLOAT_EQ(horizontal ? enemyBar->getScale().x : enemyBar->getScale().y, c.enemyBar);
        EXPECT_FLOAT_EQ(horizontal ? playerBar->getScale().x : playerBar->getScale().y, c.playerBar);
        // The other axis must keep the scale of 1 given above; only one axis shrinks.
        EXPECT_FLOAT_EQ(horizontal ? enemyBar->getScale().y : enemyBar->getScale().x, 1.0f);
    }
}

TEST_F(Match3BoardTest, HealthMarkers_WithAnEffectOfZeroShowNoneOnThatSideAndWarnOnce)
{
    // The text 'true' has to switch the markers on as well as the number 1 does. The effects cover
    // both zero and a negative value.
    runSceneFile("_match3_health_points = 'true'; _match3_positive_effect = 0; _match3_negative_effect = -5");
    scene->onActivate();
    // The displays are refreshed by this call and again by the update after it, yet the log may
    // hold the warning only once.
    scene->updateHealthDisplays();
    scene->onUpdate(1.0f / 60.0f);
    EXPECT_EQ(log.countContaining("health markers need effects above 0 (positive 0, negative -5)"), 1);
}

} // namespace
