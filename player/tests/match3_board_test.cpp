// The board rules of the match-three scene, on boards set from rows of letters: runs, move counts,
// presses and swaps, resolving, collapsing and dealing.

#include <algorithm>

#include <tarvoui/animator.h>
#include <tarvoui/exceptions.h>
#include <yktypes/exceptions.h>

#include "match3testing.h"

using namespace vorn;
using namespace vornplayer;

namespace {

using match3testing::Match3BoardTest;
using Rows = std::vector<std::string>;

// ------------------------------------------------------------------------------------------- runs

struct RunCase {
    // Names the case in the trace of a failing check.
    const char* what;
    Rows board;
    // A group is written as its cells, "column,row", from left to right or top to bottom.
    std::vector<std::string> groups;  // all groups, rows first
    size_t firstOnly;                 // groups when stopping at the first row group
};

TEST_F(Match3BoardTest, FindMatches_GroupsRunsOfThreeOrMoreAlongRowsThenColumns)
{
    // In "AAABAAA" the early stop still gives 2 groups, because both runs lie in the same row. In
    // the crossing it gives 1: the column run is not searched for once a row has matched. "A
    // column alone" shows that columns are still searched when no row matches.
    const RunCase cases[] = {
        {"a run of four", {"AAAAB"}, {"0,0 1,0 2,0 3,0"}, 1},
        {"two runs of three", {"AAABAAA"}, {"0,0 1,0 2,0", "4,0 5,0 6,0"}, 2},
        {"a row and a column crossing", {"BAC", "AAA", "CAB"}, {"0,1 1,1 2,1", "1,0 1,1 1,2"}, 1},
        {"a column alone", {"AB", "AC", "AB", "BC"}, {"0,0 0,1 0,2"}, 1},
        {"runs of two only", {"AABB", "BBAA"}, {}, 0},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        setBoard(c.board);
        EXPECT_EQ(describe(scene->findMatches(false)), c.groups);
        EXPECT_EQ(scene->findMatches(true).size(), c.firstOnly);
        // hasMatches has to agree with the full search for each board.
        EXPECT_EQ(scene->hasMatches(), !c.groups.empty());
    }
}

TEST_F(Match3BoardTest, CollectMatchedElements_TakesEachElementOnceInGroupOrder)
{
    // The runs cross at (1,1), so the two groups hold 3 + 3 = 6 entries but 5 different elements.
    // The crossing cell keeps its place in the row group and is left out of the column group.
    setBoard({"BAC", "AAA", "CAB"});
    const Match3Group elements = Match3Scene::collectMatchedElements(scene->findMatches(false));
    std::vector<std::string> cells;
    for (Match3Element* element : elements)
        cells.push_back(cellOf(element));
    EXPECT_EQ(cells, (std::vector<std::string>{"0,1", "1,1", "2,1", "1,0", "1,2"}));
}

// ------------------------------------------------------------------------------------------ moves

struct MoveCase {
    // The kinds are recognised through this base; the dataset is named "arena", so "arena.gem_"
    // contains its name and "gem_" does not.
    const char* imageBase;
    Rows board;
    // Moves that complete a run along a row; columnMoves counts those along a column.
    int rowMoves;
    int columnMoves;
};

TEST_F(Match3BoardTest, CountMoves_SkipNegativeKindsOnlyWhenTheImageBaseHoldsTheDatasetName)
{
    // The only moves line up D (negative): one along the row, none along a column.
    const Rows onlyNegative = {"DDCD", "ABAB", "CBCE"};
    // The same idea turned by 90 degrees: column 0 reads D D C D, so the counts change places.
    const Rows transposed = {"DAC", "DBB", "CAC", "DBE"};
    // In D D C D, exchanging the last two cells gives D D D: one row move with the base "gem_".
    // With "arena.gem_" D is known as negative and its move is not counted.
    const MoveCase cases[] = {
        {"gem_", onlyNegative, 1, 0},
        {"arena.gem_", onlyNegative, 0, 0},
        {"gem_", transposed, 0, 1},
        {"arena.gem_", transposed, 0, 0},
        // The patterns one by one: a third beyond the far or the near end of a pair, beside the cell
        // after a pair, beside the gap between two; and a gap whose side cells do not fit.
        {"gem_", {"AABA"}, 1, 0},
        {"gem_", {"ABAA"}, 1, 0},
        {"gem_", {"AAB", "BCA"}, 1, 0},
        {"gem_", {"ABA", "CAB"}, 1, 0},
        {"gem_", {"BAB", "ACB"}, 0, 0},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(std::string(c.imageBase) + " " + c.board[0]);
        // The boards differ in size, so the grid is made anew from the length of the first row and
        // the number of rows.
        makeGrid(int(c.board[0].size()), int(c.board.size()));
        scene->imageBase = c.imageBase;
        setBoard(c.board);
        // The counts are meant for a board at rest; a run already present would make the expected
        // numbers meaningless.
        ASSERT_FALSE(scene->hasMatches());
        EXPECT_EQ(scene->countRowMoves(), c.rowMoves);
        EXPECT_EQ(scene->countColumnMoves(), c.columnMoves);
    }
}

// ------------------------------------------------------------------------------------ pressing

struct PressCase {
    const char* what;
    // Cells as column and row, pressed in this order.
    std::vector<std::pair<int, int>> presses;
    // Both -1 when nothing is selected.
    int selectedColumn;
    int selectedRow;
    // Whether the last press exchanged two elements, which also sets busy and resolvePending.
    bool swapped;
};

TEST_F(Match3BoardTest, Presses_SelectDeselectAndSwapOnlyNeighboursThatMatch)
{
    runSceneFile();
    // Swapping (1,1) with (1,0) lines up A A A in row 0; no other exchange of (0,0) makes a match.
    const Rows start = {"ABAC", "CABB", "BCCA"};
    // A press that leads to no swap keeps the first selection instead of moving it to the new
    // cell: after (0,0) and (1,0), (0,0) is still selected.
    const PressCase cases[] = {
        {"first press selects", {{0, 0}}, 0, 0, false},
        {"the selected one again deselects", {{0, 0}, {0, 0}}, -1, -1, false},
        {"a neighbour without a match keeps the selection", {{0, 0}, {1, 0}}, 0, 0, false},
        {"a diagonal neighbour changes nothing", {{0, 0}, {1, 1}}, 0, 0, false},
        {"a far element changes nothing", {{0, 0}, {3, 2}}, 0, 0, false},
        {"a neighbour with a match swaps", {{1, 1}, {1, 0}}, -1, -1, true},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.what);
        setBoard(start);
        // The cases share one scene, so the selection and the flags of the case before are cleared
        // by hand; otherwise they would carry over.
        scene->selectedColumn = scene->selectedRow = -1;
        scene->busy = scene->resolvePending = false;
        for (auto [column, row] : c.presses)
            scene->onElementClicked(scene->getElement(column, row));
        EXPECT_EQ(scene->selectedColumn, c.selectedColumn);
        EXPECT_EQ(scene->selectedRow, c.selectedRow);
        EXPECT_EQ(scene->busy, c.swapped);
        EXPECT_EQ(scene->resolvePending, c.swapped);
        // The swap turns A B A C over C A B B into A A A C over C B B B. It completes a run in
        // both rows, but nothing is resolved yet: that is left to onUpdate, through
        // resolvePending.
        EXPECT_EQ(board(), (c.swapped ? Rows{"AAAC", "CBBB", "BCCA"} : start));
    }
}

TEST_F(Match3BoardTest, Swap_PlacesEachElementAtTheOtherCellAndMovesItHome)
{
    runSceneFile();
    setBoard({"ABAC", "CABB", "BCCA"});
    // The first press selects (1,1); the second swaps it with (1,0).
    scene->onElementClicked(scene->getElement(1, 1));
    scene->onElementClicked(scene->getElement(1, 0));
    Match3Element* arrived = scene->getElement(1, 0);
    Match3Element* left = scene->getElement(1, 1);
    // The grid holds the new arrangement at once, while the pictures start where they came from:
    // the element of (1,0) stands at the place of (1,1), and the other way round.
    EXPECT_EQ(arrived->getPosition(), vtypes::Vector2(scene->cellX(1), scene->cellY(1)));
    EXPECT_EQ(left->getPosition(), vtypes::Vector2(scene->cellX(1), scene->cellY(0)));
    // The two get different orders, so it is settled which one passes in front while they cross.
    EXPECT_EQ(arrived->getZOrder(), 9200);
    EXPECT_EQ(left->getZOrder(), 9100);
    // 30 steps of 1/60 s are half a second, enough for both to arrive and return to normal size.
    for (int i = 0; i < 30; ++i)
        root->update(1.0f / 60.0f);
    EXPECT_EQ(arrived->getPosition(), vtypes::Vector2(scene->cellX(1), scene->cellY(0)));
    EXPECT_EQ(left->getPosition(), vtypes::Vector2(scene->cellX(1), scene->cellY(1)));
    EXPECT_FLOAT_EQ(arrived->getScale().x, 1.0f);
    EXPECT_FLOAT_EQ(left->getScale().y, 1.0f);
}

TEST_F(Match3BoardTest, ElementNames_FollowTheImageBaseAndLeadPressesBackToTheirCell)
{
    runSceneFile();
    setBoard({"ABAC", "CABB", "BCCA"});
    // The name is the image base, an underscore, the column, an underscore and the row: "gem_"
    // with column 0 and row 0 gives "gem__0_0", hence the double underscore.
    EXPECT_EQ(scene->getElement(0, 0)->getName(), "gem__0_0");
    EXPECT_EQ(scene->getElement(3, 2)->getName(), "gem__3_2");
    EXPECT_EQ(scene->getElement(2, 1)->getClassName(), "Match3Element");
    EXPECT_EQ(scene->getElement(2, 1)->owner, scene);
    // The cell (3,2) has different column and row numbers, so a mix-up of the two would show.
    scene->onElementClicked(scene->getElement(3, 2));
    EXPECT_EQ(scene->selectedColumn, 3);
    EXPECT_EQ(scene->selectedRow, 2);
}

TEST_F(Match3BoardTest, ElementClick_IsIgnoredWhileBusyAndPlaysTheClickOtherwise)
{
    runSceneFile();
    setBoard({"ABAC", "CABB", "BCCA"});
    tarvoui::EventInfo press(scene->getElement(0, 0));
    // busy and resolvePending each have to block the click alone; the second covers the moment
    // between a swap and its resolving.
    scene->busy = true;
    scene->onElementClick(&press);
    scene->busy = false;
    scene->resolvePending = true;
    scene->onElementClick(&press);
    // A refused click leaves no trace: no sound and no selection.
    EXPECT_TRUE(playedSounds().empty());
    EXPECT_EQ(scene->selectedColumn, -1);
    scene->resolvePending = false;
    scene->onElementClick(&press);
    // The configured name comes out with the chapter's name in front.
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"arena.click"});
    EXPECT_EQ(scene->selectedColumn, 0);
}

TEST_F(Match3BoardTest, ElementClick_WithAnUnknownOrEmptySoundStillSelects)
{
    for (const char* sound : {"'nosuch'", "''"}) {
        SCOPED_TRACE(sound);
        // The log is shared by both passes; without clearing it, the warning of the first would be
        // counted in the second.
        log.clear();
        runSceneFile(std::string("_match3_click_sound = ") + sound);
        setBoard({"ABAC", "CABB", "BCCA"});
        scene->selectedColumn = scene->selectedRow = -1;
        tarvoui::EventInfo press(scene->getElement(2, 0));
        scene->onElementClick(&press);
        EXPECT_EQ(scene->selectedColumn, 2);
        // The second character tells the two values apart: n in 'nosuch', a quote in the empty
        // string. The unknown sound gives one warning, the empty one none.
        EXPECT_EQ(log.countContaining("cannot play the sound 'arena.nosuch'"), sound[1] == 'n' ? 1 : 0);
    }
    EXPECT_TRUE(playedSounds().empty());
}

// ------------------------------------------------------------------------------------- resolving

struct ResolveCase {
    const char* what;
    const char* imageBase;
    Rows board;
    // Health left from 1000 after one call.
    int enemyHealth;
    // Seconds left from 300 after the same call.
    float timeLeft;
    // Sounds of this call alone, in the order played.
    std::vector<std::string> sounds;
};

TEST_F(Match3BoardTest, ResolveMatches_DamagesTheEnemyCostsTimeAndPlaysTheKindsSoundsInOrder)
{
    runSceneFile();
    // A run of three costs 10 and a run of five 30. The crossing counts as two runs of three, so
    // the enemy loses 20 although just five elements match. In the case with every kind, column 3
    // also holds B B B: neutral runs cost nothing, and two of them still play a single
    // "arena.clear". The sound order follows the kinds, not the rows, as D lies at the top.
    const ResolveCase cases[] = {
        {"five positive", "gem_", {"AAAAA", "BCBCB"}, 970, 300.0f, {"arena.hit"}},
        {"three negative", "gem_", {"DDDB", "BCBC"}, 1000, 290.0f, {"arena.hurt"}},
        {"a crossing counts in both groups", "gem_", {"BAC", "AAA", "CAB"}, 980, 300.0f, {"arena.hit"}},
        {"every kind, sounds positive, neutral, negative",
         "gem_",
         {"DDDB", "CCCB", "AAAB"},
         990,
         290.0f,
         {"arena.hit", "arena.clear", "arena.hurt"}},
        {"an image base with the dataset name finds no kind", "arena.gem_", {"AAAB", "BCBC"}, 1000, 300.0f,
         {"arena.clear"}},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.what);
        makeGrid(int(c.board[0].size()), int(c.board.size()));
        scene->imageBase = c.imageBase;
        setBoard(c.board);
        scene->enemyHealth = 1000;
        scene->timeLeft = 300.0f;
        // The list of played sounds grows over all cases, so only the part added after this point
        // is compared.
        const size_t before = playedSounds().size();
        scene->resolveMatches();
        EXPECT_EQ(scene->enemyHealth, c.enemyHealth);
        EXPECT_FLOAT_EQ(scene->timeLeft, c.timeLeft);
        const std::vector<std::string> all = playedSounds();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), c.sounds);
    }
}

TEST_F(Match3BoardTest, ResolveMatches_NeverTakesHealthOrTimeBelowZero)
{
    runSceneFile();
    setBoard({"AAAAA", "DDDDD"});
    // The five A would cost 30 of the 20 health, and the five D 30 of the 5 seconds. Both have to
    // stop at exactly 0, the value onUpdate compares with.
    scene->enemyHealth = 20;
    scene->timeLeft = 5.0f;
    scene->resolveMatches();
    EXPECT_EQ(scene->enemyHealth, 0);
    EXPECT_FLOAT_EQ(scene->timeLeft, 0.0f);
}

TEST_F(Match3BoardTest, ResolveMatches_FlashesGreenRedOrSpinsAndFadesTheMatchedElements)
{
    runSceneFile();
    // The runs are A A A in row 0 (positive), B B B in row 1 (neutral) and E E E down column 3
    // (negative); the D at (1,2) belongs to no run.
    setBoard({"AAAE", "BBBE", "CDCE"});
    scene->resolveMatches();
    // 31 steps pass half a second by one step, so animations of that length have surely ended.
    for (int i = 0; i < 31; ++i)
        root->update(1.0f / 60.0f);
    const tarvo::Color positive = scene->getElement(0, 0)->getColor();
    EXPECT_EQ(positive.r, 0);
    EXPECT_EQ(positive.g, 255);
    EXPECT_EQ(positive.b, 0);
    const tarvo::Color negative = scene->getElement(3, 1)->getColor();
    EXPECT_EQ(negative.r, 255);
    EXPECT_EQ(negative.g, 0);
    EXPECT_EQ(negative.b, 0);
    // The neutral element has already finished: one full turn, shrunk to nothing and transparent.
    EXPECT_FLOAT_EQ(scene->getElement(1, 1)->getAngle(), 360.0f);
    EXPECT_FLOAT_EQ(scene->getElement(1, 1)->getScale().x, 0.0f);
    EXPECT_EQ(scene->getElement(1, 1)->getColor().a, 0);
    // The unmatched element must keep its colour.
    EXPECT_EQ(scene->getElement(1, 2)->getColor(), tarvo::Color(255, 255, 255, 255));
    // With 61 steps in all, a full second has passed. The positive element has grown to 1.3 while
    // fading, and the negative one has shrunk to 0.75.
    for (int i = 0; i < 30; ++i)
        root->update(1.0f / 60.0f);
    EXPECT_EQ(scene->getElement(0, 0)->getColor().a, 0);
    EXPECT_FLOAT_EQ(scene->getElement(0, 0)->getScale().x, 1.3f);
    EXPECT_FLOAT_EQ(scene->getElement(3, 0)->getScale().y, 0.75f);
}

// ------------------------------------------------------------------------------------ collapsing

TEST_F(Match3BoardTest, CollapseBoard_LetsTheSurvivorsFallOverTheMatchedCells)
{
    runSceneFile();
    // Every column holds A, B, C (shifted) above the matched rows D D D and E E E.
    setBoard({"ABC", "BCA", "CAB", "DDD", "EEE"});
    // Called without resolveMatches before it: the collapse works out the matched cells itself.
    scene->collapseBoard();
    const Rows after = board();
    // The two top rows are filled with new random kinds, so only the three rows of survivors can
    // be compared.
    EXPECT_EQ(Rows(after.begin() + 2, after.end()), (Rows{"ABC", "BCA", "CAB"}));
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // The new images wait above the board, the survivors two rows above their cells.
        EXPECT_FLOAT_EQ(scene->getElement(c, 0)->getY(), scene->cellY(-2));
        EXPECT_FLOAT_EQ(scene->getElement(c, 1)->getY(), scene->cellY(-1));
        for (int r = 2; r < 5; ++r) {
            Match3Element* element = scene->getElement(c, r);
            // Each column lost two cells, so a survivor now in row r comes from row r - 2: the A
            // of row 0 belongs to row 2 and starts its fall at the height of row 0.
            EXPECT_FLOAT_EQ(element->getY(), scene->cellY(r - 2));
            // ASSERT rather than EXPECT, because the next lines read the first animator.
            ASSERT_EQ(element->getDynamicAnimators().size(), 1u);
            EXPECT_FLOAT_EQ(element->getDynamicAnimators()[0]->acceleration, 2.5f);
            EXPECT_FLOAT_EQ(element->getDynamicAnimators()[0]->speed, 1.5f);
            EXPECT_FLOAT_EQ(element->getScale().x, 1.0f);
            EXPECT_EQ(element->getColor().a, 255);
        }
    }
    // Two seconds are enough for the whole fall; after them each element must rest at its own
    // cell.
    for (int i = 0; i < 120; ++i)
        root->update(1.0f / 60.0f);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 5; ++r)
            EXPECT_FLOAT_EQ(scene->getElement(c, r)->getY(), scene->cellY(r)) << c << "," << r;
    // The refill has to leave a move, since a press swaps only when that makes a match.
    EXPECT_GT(scene->countRowMoves() + scene->countColumnMoves(), 0);
}

TEST_F(Match3BoardTest, CollapseBoard_KeepsTheOrderOfSurvivorsBetweenMatchedCells)
{
    runSceneFile();
    // Column 0: A, matched B, C, matched D... : B B B in row 1 and D D D in row 3.
    setBoard({"ACE", "BBB", "CEA", "DDD", "EAC"});
    scene->collapseBoard();
    const Rows after = board();
    // Column 0 held A B C D E; without B and D it keeps A, C, E from top to bottom. The gaps lie
    // between the survivors here, so they fall by different distances: A by two rows, C by one, E
    // not at all.
    EXPECT_EQ(Rows(after.begin() + 2, after.end()), (Rows{"ACE", "CEA", "EAC"}));
}

// --------------------------------------------------------------------------------------- dealing

TEST_F(Match3BoardTest, FillBoard_DealsAPlayableBoardAndStartsTheAppearAnimation)
{
    runSceneFile();
    makeGrid(6, 5);
    scene->timeLimit = 120.0f;
    // Time, health and selection start at values a new deal must replace, so that a missing reset
    // shows.
    scene->timeLeft = 3.0f;
    scene->enemyHealth = 40;
    scene->imageWidth = 32;
    scene->selectedColumn = 2;
    const int dealt = innDravelCount();
    scene->fillBoard();
    // One deal raises the script's counter by one.
    EXPECT_EQ(innDravelCount(), dealt + 1);
    EXPECT_FALSE(scene->hasMatches());
    EXPECT_GT(scene->countRowMoves() + scene->countColumnMoves(), 0);
    EXPECT_FLOAT_EQ(scene->timeLeft, 120.0f);
    EXPECT_EQ(scene->enemyHealth, 1000);
    // The board is busy until the appear animation has ended, which keeps clicks out until then.
    EXPECT_TRUE(scene->busy);
    EXPECT_EQ(scene->selectedColumn, -1);
    Match3Element* last = scene->getElement(5, 4);
    EXPECT_FLOAT_EQ(last->getWidth(), 32.0f);
    EXPECT_FLOAT_EQ(last->getHeight(), 8.0f);
    // The centre is half the size, 32 / 2 and 8 / 2, so an element grows and turns around its
    // middle.
    EXPECT_EQ(last->getCenter(), vtypes::Vector2(16.0f, 4.0f));
    EXPECT_EQ(last->getPosition(), vtypes::Vector2(scene->cellX(5), scene->cellY(4)));
    // Elements start at scale 0 and pop up from nothing.
    EXPECT_EQ(last->getScale(), vtypes::Vector2(0.0f, 0.0f));
    EXPECT_EQ(last->getZOrder(), 9001);
    ASSERT_EQ(last->getDynamicAnimators().size(), 6u);
    // The last cell pops in 0.05 s after the one before it on the diagonal.
    EXPECT_FLOAT_EQ(last->getDynamicAnimators()[0]->delay, 0.05f * 14);
    EXPECT_FLOAT_EQ(last->getDynamicAnimators()[5]->delay, 0.05f * 14 + 0.375f);
    // 100 steps are about 1.67 s, which leaves the last animator about 0.6 s after its delay.
    for (int i = 0; i < 100; ++i)
        root->update(1.0f / 60.0f);
    EXPECT_TRUE(last->getDynamicAnimators().empty());
    EXPECT_NEAR(last->getScale().x, 1.0f, 0.01f);
}

TEST_F(Match3BoardTest, FillBoard_DealsTheSameBoardForTheSameSeed)
{
    runSceneFile();
    makeGrid(6, 5);
    // The seed is set again before each deal, because dealing uses up random numbers.
    yktypes::seedRandom(42);
    scene->fillBoard();
    const Rows first = board();
    yktypes::seedRandom(42);
    scene->fillBoard();
    EXPECT_EQ(board(), first);
    yktypes::seedRandom(43);
    scene->fillBoard();
    // A different seed must change the board; otherwise the comparison above would also pass for a
    // fixed board.
    EXPECT_NE(board(), first);
}

// On the largest board, with five kinds, a board drawn cell by cell at random practically always holds
// a run: the deal keeps every cell out of a run with the cells before it and needs no rounds to give up.
TEST_F(Match3BoardTest, FillBoard_DealsTheLargestBoardWithoutRunsAtOnce)
{
    runSceneFile();
    makeGrid(Match3Scene::maxBoardSide, Match3Scene::maxBoardSide);
    for (int seed : {1, 2, 3}) {
        yktypes::seedRandom(seed);
        scene->fillBoard();
        // The seed is printed with a failure, so that the board can be dealt again.
        EXPECT_FALSE(scene->hasMatches()) << seed;
        EXPECT_GT(scene->countRowMoves() + scene->countColumnMoves(), 0) << seed;
    }
    EXPECT_EQ(log.countContaining("gave no playable board"), 0);
    // Every kind still comes up.
    std::string seen;
    for (const std::string& row : board())
        for (char kind : row)
            if (seen.find(kind) == std::string::npos)
                seen += kind;
    // Sorted, because the order in which the kinds turn up depends on the seed.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, "ABCDE");
}

TEST_F(Match3BoardTest, FillBoard_WithOneKindStopsWithOneWarningAndKeepsTheBoard)
{
    runSceneFile();
    makeGrid(4, 4);
    // This leaves A as the single kind, so any draw is full of runs and no draw can succeed.
    scene->neutralKinds.clear();
    scene->negativeKinds.clear();
    scene->fillBoard();
    // After 1000 draws the deal gives up and keeps the board it has, rather than looping forever
    // or throwing.
    EXPECT_EQ(board(), (Rows{"AAAA", "AAAA", "AAAA", "AAAA"}));
    EXPECT_EQ(log.countContaining("Match3 scene 'arena.Fight': its kinds gave no playable board in 1000 draws"), 1);
}

TEST_F(Match3BoardTest, FillBoard_RefusesAnEmptyPoolAnUnknownKindAndAMissingCounter)
{
    runSceneFile();
    makeGrid(3, 3);
    // With all three lists empty there is no kind to draw from.
    scene->positiveKinds.clear();
    scene->neutralKinds.clear();
    scene->negativeKinds.clear();
    EXPECT_THROW(scene->fillBoard(), yktypes::_container_empty_error);
    // The pool is filled again, but there is no picture for the kind Z.
    scene->positiveKinds = yarray<ystr>{"Z"};
    EXPECT_THROW(scene->fillBoard(), tarvoui::_ResourceNotExistsException);
    // The pool still holds the unknown kind, yet the missing variable is reported: the counter is
    // used before a picture is looked up.
    globalVariables().variables.erase("inn_dravel_count");
    EXPECT_THROW(scene->fillBoard(), _UnknownVariableException);
}

} // namespace
