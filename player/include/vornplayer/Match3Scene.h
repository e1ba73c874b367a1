#pragma once
// The match-three minigame: a grid of element images in which the player swaps two neighbours to
// line up three or more of a kind. Positive matches damage an enemy of 1000 health, negative ones cost
// time, neutral ones only clear the board. When the time runs out a new board is dealt; when the
// enemy's health reaches 0 the minigame is won and the scene script's OnSolved() runs.
//
// The scene script sets the configuration as fields of the scene's table ("_match3_columns" and so
// on); the chapter's dataset holds the interface objects ("minigame_gui", the health bars or
// markers). A scene file of the type "match3.scene" makes one (see Match3Scene::create).

#include <functional>
#include <vector>

#include <tarvoui/imagebox.h>
#include <vornplayer/MinigameScene.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class Animator;
struct EventInfo;
class Object;
}

namespace vornplayer {

class Match3Scene;

// One cell of the board.
class Match3Element : public tarvoui::ImageBox {
public:
    Match3Element(const ystr& name, vtypes::Rectangle rect, Match3Scene* owner);

    ystr getClassName() const override;
    // A press over the element raises its "MouseDown" (a plain image box takes no presses), so the
    // board is played with the pointer; a press elsewhere is left to the other objects.
    bool handleMouseDown(int keyCode) override;
    // The image's full name ("<dataset>.<image>"), without a copy.
    const ystr& getFullImageName() const { return imageName; }

    // The scene that made it; not owned.
    Match3Scene* owner;
};

using Match3Group = yarray<Match3Element*>;
// A cell of the grid: the board keeps its element, so a script cannot destroy it while the board holds it.
using Match3Cell = tarvoui::Kept<Match3Element>;
using Match3Groups = yarray<Match3Group>;

class Match3Scene : public MinigameScene {
public:
    Match3Scene(vorn::Chapter* chapter, const ystr& name, const ystr& fileName);
    ~Match3Scene() override;

    // The factory of the scene type "match3.scene".
    static vorn::Scene* create(vorn::Chapter* chapter, const ystr& name, const ystr& fileName);

    // ---- the scene ----

    // Reads the configuration, creates the elements, deals the first board and shows the health.
    void onActivate() override;
    // Forgets the grid; the elements go with the scene's root object.
    void onDeactivate() override;
    // The script's OnUpdate, the solved window, the board steps, the clock, the win and the health.
    void onUpdate(float dt) override;
    // The script's pointer hooks, closed until the first frame and for two seconds after a win.
    bool onPointerPressed() override;
    bool onPointerReleased() override;
    // Winning: the sound, the two-second window and the script's OnSolved(), once per window.
    void onSolved() override;
    // markSolved, then the board stops with the enemy at 0.
    void solve() override;
    // The sound and the window of a win, without the script hook.
    void markSolved();
    // The enemy's and the player's bars or markers.
    void updateHealthDisplays();

    // ---- the board ----

    // The elements of the grid, in the scene's root object and its dataset.
    void createElements();
    // Forgets the grid (the elements stay with the root object).
    void destroyElements();
    // Deals a board without a match and with a move; full time, a fresh enemy, busy.
    void fillBoard();

    Match3Groups findRowMatches() const;
    Match3Groups findColumnMatches() const;
    // The row groups, and unless stopAtFirst finds one, the column groups after them.
    Match3Groups findMatches(bool stopAtFirst) const;
    bool hasMatches() const;
    // The elements of the groups in order, each once.
    static Match3Group collectMatchedElements(const Match3Groups& groups);
    // The swaps that would line up three along a row (or a column), counted by pattern.
    int countRowMoves() const;
    int countColumnMoves() const;

    // The element's "MouseDown": the click sound, then onElementClicked, unless a step runs.
    void onElementClick(tarvoui::EventInfo* info);
    // Selects, deselects or swaps with the selected element.
    void onElementClicked(Match3Element* element);
    // The two elements exchange images and places, ready to move back into their own cells.
    void swapCells(int c1, int r1, int c2, int r2);
    // The two elements exchange image, y, scale, angle and alpha.
    void swapCellContents(int c1, int r1, int c2, int r2);
    // Damage and time loss of every group, the elements' vanishing effects and the match sounds.
    void resolveMatches();
    // The survivors fall over the matched cells; new images drop in from above.
    void collapseBoard();

    // ---- helpers ----

    Match3Element* getElement(int column, int row) const { return grid[size_t(column)][size_t(row)]; }
    // The position of the cell (column, row).
    float cellX(int column) const { return float(boardX + cellWidth * column); }
    float cellY(int row) const { return float(boardY + cellHeight * row); }
    // The kind of an image name: the name without imageBase.
    ystr kindOf(const ystr& imageName) const;
    // The kind of the image name is one of negativeKinds.
    bool isNegativeName(const ystr& imageName) const;
    // The kind of the element's own image name (without its dataset).
    ystr ownKindOf(const Match3Element* element) const;
    // The positive, neutral and negative kinds in one list (a kind listed twice is drawn twice as often).
    yarray<ystr> kindPool() const;
    // One kind drawn from the pool; an empty pool throws.
    ystr drawKind() const;
    // Every element gets a drawn kind that makes no run of three with the two cells before it in its
    // row and in its column, as far as the kinds allow one.
    void dealKindsWithoutRuns();
    // Reads the configuration variables from the scene's table.
    void readConfiguration();

    // At most this many rounds of drawing again for a board without a match and with a move.
    static constexpr int maxRedrawRounds = 1000;
    // The board sizes a configuration may ask for.
    static constexpr int maxBoardSide = 64;
    // The z-order of an element at rest.
    static constexpr int restingZOrder = 9001;

    // [column][row]; empty while there is no board. An element the engine destroyed (its scene going)
    // reads as null.
    std::vector<std::vector<Match3Cell>> grid;
    // A grid of this many columns and rows of empty cells, kept for the board.
    static std::vector<std::vector<Match3Cell>> emptyGrid(int columns, int rows);
    int selectedColumn = -1;
    int selectedRow = -1;
    ystr imageBase;
    int boardX = 0;
    int boardY = 0;
    int columns = 0;
    int rows = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    yarray<ystr> positiveKinds;
    yarray<ystr> neutralKinds;
    yarray<ystr> negativeKinds;
    float timeLimit = 300.0f;
    float timeLeft = 300.0f;
    int enemyHealth = 1000;
    int positiveEffect = 10;
    int negativeEffect = 10;
    bool markerMode = false;
    bool horizontalBars = false;
    bool locked = false;
    bool timeUp = false;
    bool redealPending = false;
    bool busy = false;
    bool resolvePending = false;
    bool collapsePending = false;
    bool checkPending = false;
    float solvedTimer = 0.0f;

protected:
    // The configuration variable "<scene>.<name>" as text.
    ystr getConfigString(const char* variable) const;
    int getConfigInt(const char* variable) const;
    // "inf" and "nan" count as a text that does not parse: 0.
    float getConfigFloat(const char* variable) const;
    // Plays the configured sound (qualified with the chapter); "" plays nothing.
    void playConfiguredSound(const char* variable);
    // Plays the sound; an unknown one is logged and skipped.
    virtual void playSound(const ystr& soundName);
    // The interface "minigame_gui" fades in from transparent, when there is one.
    void fadeInterfaceIn();
    // An object of the chapter's dataset, looked up every frame; null when there is none (a script may
    // have destroyed it): the board goes on without it.
    tarvoui::Object* getInterfaceObject(const ystr& objectName) const;
    // Draws the elements again until done holds; the scene's warning when the rounds run out (at once
    // without elements).
    bool redrawUntil(const yarray<Match3Element*>& elements, bool (Match3Scene::*done)() const,
                     const std::function<void()>& redraw);
    bool isPlayableDeal() const;
    bool hasCountedMove() const;

private:
    // Marker mode with an effect of 0 or less has been reported.
    bool markerWarningShown = false;
};

} // namespace vornplayer
