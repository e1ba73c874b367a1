// The board of the match-three minigame: its elements, dealing, matching, counting moves, selecting
// and swapping, resolving matches and collapsing the board. Columns run from left (0) to right, rows
// from top (0) to bottom; the cell (c, r) is at (boardX + cellWidth * c, boardY + cellHeight * r).
//
// An element's image has two names: its full name ("<dataset>.<image>"), which compares elements
// and feeds the move counters, and its own name, from which the resolve step takes the kind.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>

#include <tarvoui/animator.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/eventreceiver.h>
#include <tarvoui/image.h>
#include <vorn/core/Vars.h>
#include <vornplayer/Match3Scene.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

using namespace vorn;
namespace vornplayer {
namespace {

// Deals, plays and refills a grid of elements stored column first. Apart from a trial swap that is
// undone at once, an element keeps its cell: swapping and collapsing exchange images and looks
// between elements, so the column and row in an element's name go on matching its place. A press
// selects a cell or swaps it with a neighbour, then sets busy and resolvePending, which shut out
// further presses. Resolving must come before collapsing: it scores and fades the runs but leaves
// the images in place, and collapsing finds the same runs again by those images. Both dealing and
// refilling end in a limited number of redraws that look for a board with a move.
const char* const kLogTag = "vornplayer";

// The z-orders of the two elements of a swap.
constexpr int kSwapTargetZOrder = 9200;
constexpr int kSwapSourceZOrder = 9100;

// Makes the animator a sine wobble around offset: it no longer heads for a target.
void makeSineWobble(tarvoui::Animator* animator, float offset, float amplitude, float timer, float periods)
{
    if (!animator)
        return;
    // The sine swings between offset - amplitude and offset + amplitude, so an offset of 1.15 with
    // an amplitude of 0.15 moves a scale between 1.0 and 1.3.
    animator->function = tarvoui::Animator::Sine;
    animator->offset = offset;
    animator->amplitude = amplitude;
    animator->timer = timer;
    animator->periods = periods;
    animator->useTarget = false;
    animator->inheritValue = false;
}

// Gives a dynamic animator the sine shape over half a period: out to its target and back.
void makePulse(tarvoui::Animator* animator)
{
    if (!animator)
        return;
    animator->function = tarvoui::Animator::Sine;
    // Half a sine period rises from the start value to the peak and returns, so the element ends
    // at the scale it had before the pulse.
    animator->periods = 0.5f;
}

// The runs of three or more equal full names along each line. cell(line, i) gives the element.
template <class Cell>
void collectRuns(int lines, int length, Cell cell, Match3Groups& groups)
{
    // A run gives one group however long it is. For A A A A B the group is added at the third A
    // and overwritten with four elements at the fourth; B then clears the run.
    Match3Group run;
    for (int line = 0; line < lines; ++line) {
        // A run must not go on from the end of one line into the next, so both the run and the
        // name it is compared with start afresh here.
        run.clear();
        const ystr* previous = nullptr;
        for (int i = 0; i < length; ++i) {
            Match3Element* element = cell(line, i);
            const ystr& name = element->getFullImageName();
            if (!previous || name != *previous)
                run.clear();
            run.push_back(element);
            previous = &name;
            if (run.size() == 3)
                groups.push_back(run);
            else if (run.size() > 3)
                groups.back() = run;
        }
    }
}

// The move patterns along each line: a pair with a third one step away from either end, and a
// pair with a gap that a side cell fills. cell(line, i) gives the element; the lines beside a line
// are its side cells. Cells whose kind is negative start no pattern.
template <class Cell, class Negative>
int countMovesAlong(int lines, int length, Cell cell, Negative isNegative)
{
    // The total counts patterns, not distinct swaps, and one swap may fit several patterns. The
    // callers here only ask whether it is zero.
    int moves = 0;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i + 1 < length; ++i) {
            const ystr& name = cell(line, i)->getFullImageName();
            if (isNegative(name))
                continue;
            // Positions off the board compare as false, so the patterns below may name neighbours
            // beyond an edge or a line beside the first or last one.
            auto same = [&](int l, int j) {
                return l >= 0 && l < lines && j >= 0 && j < length && cell(l, j)->getFullImageName() == name;
            };
            // For a pair at 2 and 3, the cell to fill after it is 4, reached from 5 in the same
            // line or from 4 in either line beside it. Before the pair it is 1, reached from 0 or
            // from 1 in the lines beside it. A pair can thus add up to six.
            if (same(line, i + 1)) {
                if (i < length - 2) {
                    moves += (i < length - 3 && same(line, i + 3)) ? 1 : 0;
                    moves += same(line - 1, i + 2) ? 1 : 0;
                    moves += same(line + 1, i + 2) ? 1 : 0;
                }
                if (i > 0) {
                    moves += (i > 1 && same(line, i - 2)) ? 1 : 0;
                    moves += same(line - 1, i - 1) ? 1 : 0;
                    moves += same(line + 1, i - 1) ? 1 : 0;
                }
            }
            // For equal cells at 2 and 4 the gap is 3, and an equal cell at 3 in a line beside
            // this one can be swapped into it.
            if (i < length - 2 && same(line, i + 2)) {
                moves += same(line - 1, i + 1) ? 1 : 0;
                moves += same(line + 1, i + 1) ? 1 : 0;
            }
        }
    }
    return moves;
}

} // namespace

// ---------------------------------------------------------------------------------------- elements

void Match3Scene::createElements()
{
    // A grid that already has cells is left alone, so a second call neither doubles the elements
    // nor registers the click handler twice.
    if (columns <= 0 || rows <= 0 || !grid.empty())
        return;
    tarvoui::Object* root = getRootObject();
    if (!root)
        throw yktypes::exception("Match3 scene '" + getFullName() + "' has no root object to hold its board",
                                 __FILE__, __LINE__);
    // The root is checked before the grid is made, so a failure leaves the grid empty and a later
    // call can try again.
    grid = emptyGrid(columns, rows);
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            // The name ends in the column and row, for example "_3_5" for column 3, row 5.
            // onElementClicked reads the cell back from it, so the two formats must change
            // together.
            auto* element = new Match3Element(ystr::format("%s_%d_%d", imageBase.c_str(), c, r),
                                              vtypes::Rectangle(0.0f, 0.0f, -1.0f, -1.0f), this);
            root->attachChild(element);
            grid[size_t(c)][size_t(r)] = element;
            if (root->getDataset())
                root->getDataset()->registerObjects(element);
            element->registerEvent(tarvoui::Event::MouseDown,
                                   new tarvoui::MemberCallbackEvent<Match3Scene>(this, &Match3Scene::onElementClick));
        }
    }
}

// Negative sizes become zero, as a negative number turned into size_t would ask for an enormous
// vector. The outer index is the column and the inner one the row.
std::vector<std::vector<Match3Cell>> Match3Scene::emptyGrid(int columns, int rows)
{
    return std::vector<std::vector<Match3Cell>>(
        size_t(std::max(columns, 0)), std::vector<Match3Cell>(size_t(std::max(rows, 0)), Match3Cell("the match-three board")));
}

// With the grid empty, createElements can build a board again; it does nothing while the grid has
// cells.
void Match3Scene::destroyElements()
{
    grid.clear();
}

// ------------------------------------------------------------------------------------------ dealing

yarray<ystr> Match3Scene::kindPool() const
{
    // Duplicates are kept: a kind that is configured twice, or in two lists, stands in the pool
    // twice.
    yarray<ystr> pool = positiveKinds;
    pool.insert(pool.end(), neutralKinds.begin(), neutralKinds.end());
    pool.insert(pool.end(), negativeKinds.begin(), negativeKinds.end());
    return pool;
}

// The draw ignores the neighbouring cells, so a refill may form new runs, unlike a deal by
// dealKindsWithoutRuns.
ystr Match3Scene::drawKind() const
{
    return kindPool().random();
}

// Draws column by column from the top, so a cell needs checking only against the two cells to its
// left and the two above it; the others are not drawn yet. At most two kinds are barred: with A A
// to the left and B B above, A and B are left out and a third kind still fits.
void Match3Scene::dealKindsWithoutRuns()
{
    const yarray<ystr> pool = kindPool();
    std::vector<std::vector<ystr>> kinds(grid.size());
    yarray<ystr> allowed;
    for (size_t c = 0; c < grid.size(); ++c) {
        kinds[c].resize(grid[c].size());
        for (size_t r = 0; r < grid[c].size(); ++r) {
            // The kind of the two cells before this one in its row, and in its column, when they are alike.
            const ystr* left = c >= 2 && kinds[c - 1][r] == kinds[c - 2][r] ? &kinds[c - 1][r] : nullptr;
            const ystr* above = r >= 2 && kinds[c][r - 1] == kinds[c][r - 2] ? &kinds[c][r - 1] : nullptr;
            allowed.clear();
            for (const ystr& kind : pool)
                if ((!left || kind != *left) && (!above || kind != *above))
                    allowed.push_back(kind);
            // Where every kind makes a run (a single kind, say), any kind is drawn.
            kinds[c][r] = allowed.empty() ? pool.random() : allowed.random();
            grid[c][r]->setImageByName(imageBase + kinds[c][r]);
        }
    }
}

bool Match3Scene::isPlayableDeal() const
{
    // The match test matters when the pool has fewer than three different kinds, because the
    // dealer may then have been forced to complete a run.
    return !hasMatches() && hasCountedMove();
}

bool Match3Scene::hasCountedMove() const
{
    return countRowMoves() != 0 || countColumnMoves() != 0;
}

// Tests before it redraws, so a board that already passes is left as it is. The elements are
// needed just to tell whether there is anything to redraw; the change itself is made by the
// callback. A false result means that the last drawn board stays in play.
bool Match3Scene::redrawUntil(const yarray<Match3Element*>& elements, bool (Match3Scene::*done)() const,
                              const std::function<void()>& redraw)
{
    for (int round = 0;; ++round) {
        if ((this->*done)())
            return true;
        // The test runs once more after the last redraw, so the limit allows maxRedrawRounds
        // redraws and one test more than that. With no elements a redraw could change nothing, and
        // the loop would repeat the same test.
        if (round == maxRedrawRounds || elements.empty()) {
            yktypes::Log::warn(kLogTag, ystr::format("Match3 scene '%s': its kinds gave no playable board in %d draws; "
                                                     "the board stays as drawn",
                                                     getFullName().c_str(), round));
            return false;
        }
        redraw();
    }
}

void Match3Scene::fillBoard()
{
    // The counter goes up once per call; the redraws at the end belong to the same deal and do not
    // raise it.
    Variable& count = globalVariables().getVariable("inn_dravel_count");
    const std::int64_t dealt = std::int64_t(count.getValue().toInt()) + 1;
    count.set(ystr::format("%lld", static_cast<long long>(dealt)), false);

    dealKindsWithoutRuns();
    yarray<Match3Element*> elements;
    for (size_t c = 0; c < grid.size(); ++c) {
        for (size_t r = 0; r < grid[c].size(); ++r) {
            Match3Element* element = grid[c][r];
            elements.push_back(element);
            // The pop-in spreads from the top left corner, with a step to the right costing twice
            // a step down. Cell (0, 0) starts at 0 and cell (3, 2) at 0.05 * 8 = 0.4.
            const float delay = 0.05f * float(2 * int(c) + int(r));
            if (imageWidth > 0)
                element->setWidth(float(imageWidth));
            if (imageHeight > 0)
                element->setHeight(float(imageHeight));
            // The centre is taken from the size just set, so it must follow the width and height;
            // the element then grows from its middle.
            element->setCenter(element->getWidth() * 0.5f, element->getHeight() * 0.5f);
            element->setPosition(cellX(int(c)), cellY(int(r)));
            element->setScale(0.0f, 0.0f);
            element->setAngle(0.0f);
            element->setColor(tarvo::Color(255, 255, 255, 255));
            element->setZOrder(restingZOrder);
            // Animations left from an earlier board are stopped before the pop-in is queued, so
            // they cannot pull the element away from the values just set.
            element->stopMove();
            element->stopScale();
            element->stopRotate();
            element->stopFadeColor();
            // The pop-in: up to 1.3, then two wobbles settling at 1.
            element->scaleQueue(1.3f, 1.3f, 4.0f, delay);
            // The stages follow one another: for a delay of 0.4 the growth starts at 0.4, the
            // first wobble at 0.65 and the second at 0.775. The first swings between 1.0 and 1.3,
            // the second between 1.0 and 1.1.
            makeSineWobble(element->scaleXQueue(1.3f, 4.0f, delay + 0.25f), 1.15f, 0.15f, 0.0625f, 0.75f);
            makeSineWobble(element->scaleYQueue(1.3f, 4.0f, delay + 0.25f), 1.15f, 0.15f, 0.0625f, 0.75f);
            makeSineWobble(element->scaleXQueue(1.0f, 4.0f, delay + 0.375f), 1.05f, 0.05f, 0.1875f, 1.75f);
            makeSineWobble(element->scaleYQueue(1.0f, 4.0f, delay + 0.375f), 1.05f, 0.05f, 0.1875f, 1.75f);
        }
    }
    // Dealt without runs, a board lacks only a move now and then: another deal is drawn for it.
    redrawUntil(elements, &Match3Scene::isPlayableDeal, [this] { dealKindsWithoutRuns(); });

    timeLeft = timeLimit;
    enemyHealth = 1000;
    // Presses are ignored while this is set, so no cell can be selected or swapped during the
    // pop-in.
    busy = true;
    selectedColumn = -1;
    selectedRow = -1;
}

// ----------------------------------------------------------------------------------------- matches

Match3Groups Match3Scene::findRowMatches() const
{
    Match3Groups groups;
    const int width = int(grid.size());
    // Here a line is a row, while the grid is indexed by column first, so the callback turns the
    // two indices round. The size of the first column stands for all of them.
    collectRuns(grid.empty() ? 0 : int(grid[0].size()), width,
                [this](int r, int c) { return getElement(c, r); }, groups);
    return groups;
}

Match3Groups Match3Scene::findColumnMatches() const
{
    Match3Groups groups;
    collectRuns(int(grid.size()), grid.empty() ? 0 : int(grid[0].size()),
                [this](int c, int r) { return getElement(c, r); }, groups);
    return groups;
}

// With stopAtFirst, any row runs are returned without looking at the columns, so that result
// answers whether there is a match but is no full list. Otherwise an element where a row run and a
// column run cross is in two groups.
Match3Groups Match3Scene::findMatches(bool stopAtFirst) const
{
    Match3Groups groups = findRowMatches();
    if (stopAtFirst && !groups.empty())
        return groups;
    Match3Groups columnGroups = findColumnMatches();
    groups.insert(groups.end(), columnGroups.begin(), columnGroups.end());
    return groups;
}

bool Match3Scene::hasMatches() const
{
    return !findMatches(true).empty();
}

// Flattens the groups so that an element shared by a row run and a column run appears once and is
// animated or cleared once.
Match3Group Match3Scene::collectMatchedElements(const Match3Groups& groups)
{
    Match3Group elements;
    for (const Match3Group& group : groups)
        elements.insert(elements.end(), group.begin(), group.end());
    elements.removeDuplicates();
    return elements;
}

ystr Match3Scene::kindOf(const ystr& imageName) const
{
    return imageName.replace(imageBase, "");
}

ystr Match3Scene::ownKindOf(const Match3Element* element) const
{
    const tarvoui::Image* image = element->getImage();
    return image ? kindOf(image->getName()) : ystr();
}

bool Match3Scene::isNegativeName(const ystr& imageName) const
{
    return !negativeKinds.empty() && negativeKinds.contains(kindOf(imageName));
}

int Match3Scene::countRowMoves() const
{
    if (grid.empty())
        return 0;
    // The rows are the lines here and the columns their length, the reverse of countColumnMoves.
    // The check for an empty grid has to come first because grid[0] is read for the size.
    return countMovesAlong(int(grid[0].size()), int(grid.size()),
                           [this](int r, int c) { return getElement(c, r); },
                           [this](const ystr& name) { return isNegativeName(name); });
}

int Match3Scene::countColumnMoves() const
{
    if (grid.empty())
        return 0;
    return countMovesAlong(int(grid.size()), int(grid[0].size()),
                           [this](int c, int r) { return getElement(c, r); },
                           [this](const ystr& name) { return isNegativeName(name); });
}

// ------------------------------------------------------------------------------- selecting, swapping

void Match3Scene::onElementClick(tarvoui::EventInfo* info)
{
    // A press during the pop-in or after an accepted swap is dropped before the click sound, so it
    // has no effect at all.
    if (busy || resolvePending)
        return;
    playConfiguredSound("_match3_click_sound");
    if (auto* element = dynamic_cast<Match3Element*>(info ? info->object : nullptr))
        onElementClicked(element);
}

void Match3Scene::onElementClicked(Match3Element* element)
{
    // For the element of column 3, row 5, removing the image base and its underscore leaves "3_5",
    // which splits into 3 and 5. A missing part counts as 0, and the check below turns away a name
    // that leads to another cell.
    const yarray<ystr> parts = element->getName().replace(imageBase + "_", "").split("_");
    const int column = parts.size() > 0 ? parts[0].toInt() : 0;
    const int row = parts.size() > 1 ? parts[1].toInt() : 0;
    // A name that does not lead back to the element's own cell (a board of another scene, an image
    // base that cuts the name elsewhere) is no press on this board.
    if (column < 0 || row < 0 || size_t(column) >= grid.size() || size_t(row) >= grid[size_t(column)].size() ||
        grid[size_t(column)][size_t(row)] != element)
        return;

    if (selectedColumn < 0 || selectedRow < 0) {
        selectedColumn = column;
        selectedRow = row;
        // Breathing while selected: the vertical beat follows the horizontal one.
        makeSineWobble(element->scaleX(1.1f, 2.0f), 1.1f, 0.1f, 0.375f, -1.0f);
        tarvoui::Animator* vertical = element->scaleY(1.1f, 2.0f);
        makeSineWobble(vertical, 1.1f, 0.1f, 0.375f, -1.0f);
        if (vertical)
            vertical->delay = 0.125f;
        return;
    }
    // A second press on the selected cell cancels the selection and brings the breathing element
    // back to its normal scale.
    if (column == selectedColumn && row == selectedRow) {
        element->scale(1.0f, 1.0f, 8.0f);
        selectedColumn = -1;
        selectedRow = -1;
        return;
    }
    // The two distances must add up to 1: from (2, 3), the cell (3, 3) is accepted, while the
    // diagonal (3, 4) gives 2. A refused press leaves the selection as it was.
    if (std::abs(column - selectedColumn) + std::abs(row - selectedRow) != 1)
        return;

    Match3Cell& selectedCell = grid[size_t(selectedColumn)][size_t(selectedRow)];
    Match3Cell& clickedCell = grid[size_t(column)][size_t(row)];
    // A trial swap of the grid entries alone. Matching reads the images through the grid, so this
    // is enough to test the move without touching what is on screen. It must be undone whatever
    // the result, or the entries would no longer agree with the elements' names.
    std::swap(selectedCell, clickedCell);
    const bool matches = hasMatches();
    std::swap(selectedCell, clickedCell);
    if (!matches)
        return;

    // The selected cell is copied because the selection is cleared before the swap and the
    // animations, which still need it.
    const int fromColumn = selectedColumn;
    const int fromRow = selectedRow;
    selectedColumn = -1;
    selectedRow = -1;
    // The breathing has to end first; otherwise the selected element would enter the swap at a
    // changing scale.
    selectedCell->stopScale();
    selectedCell->setScale(1.0f, 1.0f);
    swapCells(fromColumn, fromRow, column, row);
    // After swapCells the clicked cell's element shows the selected image and stands where that
    // image was. For a swap from (2, 3) to (3, 3), the element of (3, 3) starts at (2, 3) and
    // slides home, so the image seems to travel although the elements keep their cells.
    Match3Element* arriving = clickedCell;
    Match3Element* leaving = selectedCell;
    arriving->setZOrder(kSwapTargetZOrder);
    leaving->setZOrder(kSwapSourceZOrder);
    arriving->move(cellX(column), cellY(row), 4.0f);
    leaving->move(cellX(fromColumn), cellY(fromRow), 4.0f);
    makePulse(arriving->scaleX(1.3f, 2.0f));
    makePulse(arriving->scaleY(1.3f, 2.0f));
    makePulse(leaving->scaleX(0.7f, 2.0f));
    makePulse(leaving->scaleY(0.7f, 2.0f));
    // Both flags block presses, so the images cannot be exchanged again while the pair is sliding.
    busy = true;
    resolvePending = true;
}

// Exchanges the images and puts each element on the other's cell, so at this moment the board
// looks unchanged. The caller must then move both elements back to their own cells.
void Match3Scene::swapCells(int c1, int r1, int c2, int r2)
{
    Match3Element* first = getElement(c1, r1);
    Match3Element* second = getElement(c2, r2);
    // A copy is needed because the next line replaces the first element's image and with it the
    // name.
    const ystr firstImage = first->getFullImageName();
    first->setImageByName(second->getFullImageName());
    second->setImageByName(firstImage);
    first->setPosition(cellX(c2), cellY(r2));
    second->setPosition(cellX(c1), cellY(r1));
}

// Exchanges the image together with its height on screen, scale, angle and alpha, so that a
// half-faded or displaced look goes along with its image. The horizontal position is not
// exchanged: collapseBoard calls this for two cells of one column.
void Match3Scene::swapCellContents(int c1, int r1, int c2, int r2)
{
    Match3Element* first = getElement(c1, r1);
    Match3Element* second = getElement(c2, r2);
    const ystr firstImage = first->getFullImageName();
    first->setImageByName(second->getFullImageName());
    second->setImageByName(firstImage);
    const float firstY = first->getY();
    first->setY(second->getY());
    second->setY(firstY);
    const vtypes::Vector2 firstScale = first->getScale();
    first->setScale(second->getScale().x, second->getScale().y);
    second->setScale(firstScale.x, firstScale.y);
    const float firstAngle = first->getAngle();
    first->setAngle(second->getAngle());
    second->setAngle(firstAngle);
    const unsigned char firstAlpha = first->getColor().a;
    first->setAlpha(second->getColor().a);
    second->setAlpha(firstAlpha);
}

// ------------------------------------------------------------------------------ resolving, collapsing

void Match3Scene::resolveMatches()
{
    const Match3Groups groups = findMatches(false);
    for (const Match3Group& group : groups) {
        // A run scores its length less two: three elements count 1, four count 2 and five count 3.
        // Crossing runs score separately, so their shared element counts in both.
        const int extra = int(group.size()) - 2;
        // The first element can stand for the group, since a run is made of equal full names.
        const ystr kind = ownKindOf(group[0]);
        if (positiveKinds.contains(kind))
            enemyHealth = std::max(0, enemyHealth - extra * positiveEffect);
        else if (negativeKinds.contains(kind))
            timeLeft = std::max(0.0f, timeLeft - float(extra * negativeEffect));
    }

    bool positive = false;
    bool neutral = false;
    bool negative = false;
    // Scoring goes by group, but the animations go by element, so one shared by two runs is not
    // animated twice. The flags let a sound play once per sort of kind, not once per element.
    for (Match3Element* element : collectMatchedElements(groups)) {
        const ystr kind = ownKindOf(element);
        if (positiveKinds.contains(kind)) {
            positive = true;
            element->scale(1.3f, 1.3f, 1.0f);
            element->fadeRed(0.0f, 2.0f);
            element->fadeBlue(0.0f, 2.0f);
            element->fadeAlpha(0.0f, 1.0f);
        } else if (negativeKinds.contains(kind)) {
            negative = true;
            element->scale(0.75f, 0.75f, 1.0f);
            element->fadeGreen(0.0f, 4.0f);
            element->fadeBlue(0.0f, 4.0f);
            element->fadeAlpha(0.0f, 1.0f);
        } else {
            neutral = true;
            element->rotate(360.0f, 2.0f);
            element->scale(0.0f, 0.0f, 2.0f);
            element->fadeAlpha(0.0f, 2.0f);
        }
    }
    if (positive)
        playConfiguredSound("_match3_positive_sound");
    if (neutral)
        playConfiguredSound("_match3_neutral_sound");
    if (negative)
        playConfiguredSound("_match3_negative_sound");
}

void Match3Scene::collapseBoard()
{
    // The list marks cells through their elements, and these stay put while the contents move. The
    // marks therefore have to be moved along with every exchange below.
    Match3Group matched = collectMatchedElements(findMatches(false));
    const int height = grid.empty() ? 0 : int(grid[0].size());

    // The survivors of each column sink over the matched cells; the matched contents rise to the top.
    for (int c = 0; c < int(grid.size()); ++c) {
        // Row 0 is skipped because a matched cell there is already at the top.
        for (int r = 1; r < height; ++r) {
            if (!matched.contains(getElement(c, r)))
                continue;
            // Traced for A B X X X with X matched: row 2 gives X A B X X, row 3 gives X X A B X
            // and row 4 gives X X X A B. The survivors keep their order.
            int current = r;
            for (int k = r - 1; k >= 0; --k) {
                if (matched.contains(getElement(c, k)))
                    continue;
                swapCellContents(c, current, c, k);
                // The survivor now fills the current cell and the matched content is in row k, so
                // the mark moves there. The cell above current is then matched too, ready to take
                // the next survivor.
                matched.removeAll(getElement(c, current));
                matched.push_back(getElement(c, k));
                --current;
            }
            r = current;
        }
    }

    yarray<Match3Element*> dealt;
    for (int c = 0; c < int(grid.size()); ++c) {
        // The matched cells are now the unbroken top part of the column, so counting down to the
        // first survivor gives the number of new images.
        int top = 0;
        while (top < height && matched.contains(getElement(c, top)))
            ++top;
        for (int i = 0; i < top; ++i) {
            Match3Element* element = getElement(c, i);
            element->setImageByName(imageBase + drawKind());
            // New images start above the board in their final order: with three of them, rows 0, 1
            // and 2 start at rows -3, -2 and -1, so each falls three rows.
            element->setPosition(cellX(c), cellY(i - top));
            dealt.push_back(element);
        }
        for (int r = 0; r < height; ++r) {
            Match3Element* element = getElement(c, r);
            // The top elements took over the shrunken, faded looks of the matched ones and must be
            // made visible again for their new images.
            element->setScale(1.0f, 1.0f);
            element->setAlpha(255);
            // The distance is counted in rows between where the element is drawn and its own cell.
            // A survivor brought its old height along in the exchange, so it falls from where it
            // was last seen. A cell height of zero gives no distance and avoids a division by
            // zero.
            const float distance =
                cellHeight != 0 ? std::fabs((element->getY() - float(boardY)) / float(cellHeight) - float(r)) : 0.0f;
            if (distance != 0.0f) {
                // The speed shrinks as the distance grows: 3 for one row, 1 for three rows.
                // Elements already in place are left out, as their distance of zero would be a
                // divisor.
                if (tarvoui::Animator* fall = element->moveY(cellY(r), 3.0f / distance))
                    fall->acceleration = 2.5f;
            }
        }
    }
    // Only the newly dealt cells are redrawn; the survivors keep their images and the falls
    // already started go on. The test asks for a move but does not forbid runs, so a refill may
    // contain new matches.
    redrawUntil(dealt, &Match3Scene::hasCountedMove, [&] {
        for (Match3Element* element : dealt)
            element->setImageByName(imageBase + drawKind());
    });
}

} // namespace vornplayer
