// The match-three scene: its configuration, activation, the per-frame flow of the board steps, the
// clock, the health displays and winning. The board operations are in Match3Board.cpp.

#include <algorithm>
#include <cmath>
#include <climits>

#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <tarvoui/animator.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Session.h>
#include <vorn/lua/LuaInterface.h>
#include <vornplayer/Match3Scene.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

using namespace vorn;
namespace vornplayer {
namespace {

// The tag under which this scene logs its warnings.
const char* const kLogTag = "vornplayer";
// Played as it stands by markSolved; the sounds named in the scene's own variables go through
// chapter->qualifyName first.
const char* const kSolvedSound = "ui.minigame_solved";
// The health that the bar and the markers are measured against: with 970 left, the enemy bar gets
// the scale 970 / 1000 = 0.97.
constexpr int kFullHealth = 1000;
// Seconds after a win in which the scene holds back pointer input and ignores another win.
constexpr float kSolvedWindow = 2.0f;

// A dynamic animator of the object has not finished (one waiting for its delay counts).
bool hasRunningDynamicAnimator(const tarvoui::Object* object)
{
    // One unfinished animator is enough. onUpdate asks this of the interface layer and of the
    // elements before it lets the board take its next step.
    for (const tarvoui::Animator* animator : object->getDynamicAnimators())
        if (animator->isWaitingAnimation())
            return true;
    return false;
}

// Sets the axis of the scale along which a bar shrinks.
void setBarScale(tarvoui::Object* bar, float value, bool horizontal)
{
    // Callers hand over the result of getInterfaceObject directly, so a bar the interface lacks
    // arrives here as null and is left out.
    if (!bar)
        return;
    // The scale is set for both axes at once, so the axis that does not shrink is read back and
    // kept.
    const vtypes::Vector2 scale = bar->getScale();
    if (horizontal)
        bar->setScale(value, scale.y);
    else
        bar->setScale(scale.x, value);
}

} // namespace

Match3Element::Match3Element(const ystr& name, vtypes::Rectangle rect, Match3Scene* owner)
    : tarvoui::ImageBox(name, rect), owner(owner)
{
}

ystr Match3Element::getClassName() const
{
    return "Match3Element";
}

// The result tells whether the press hit this element: outside it no event is raised; inside it,
// the MouseDown event is triggered before true goes back.
bool Match3Element::handleMouseDown(int keyCode)
{
    if (!isCursorInside())
        return false;
    triggerEvent(tarvoui::Event::MouseDown, keyCode);
    return true;
}

Match3Scene::Match3Scene(Chapter* chapter, const ystr& name, const ystr& fileName)
    : MinigameScene(chapter, name, fileName)
{
}

Match3Scene::~Match3Scene()
{
    // onDeactivate clears the elements too, so destroyElements has to cope with a scene whose
    // elements are already gone.
    destroyElements();
}

Scene* Match3Scene::create(Chapter* chapter, const ystr& name, const ystr& fileName)
{
    return new Match3Scene(chapter, name, fileName);
}

// ------------------------------------------------------------------------------------ configuration

ystr Match3Scene::getConfigString(const char* variable) const
{
    // The variables are Lua globals below the scene's full name: for the scene 'arena.Fight',
    // "_match3_x" is read from "arena.Fight._match3_x".
    return LuaInterface::getGlobalString(getFullName() + "." + variable);
}

int Match3Scene::getConfigInt(const char* variable) const
{
    return getConfigString(variable).toInt();
}

float Match3Scene::getConfigFloat(const char* variable) const
{
    const float value = getConfigString(variable).toFloat();
    // NaN or infinity would spoil the clock's arithmetic. As 0, a broken "_match3_time" means a
    // game without a clock.
    return std::isfinite(value) ? value : 0.0f;
}

// Fields are assigned as they are read, so a refused side leaves the image base and the board
// position new and the fields after it as they were.
void Match3Scene::readConfiguration()
{
    // A board side is checked as soon as it is read: nothing is allocated for a side out of range.
    auto boardSide = [this](const char* variable) {
        const int value = getConfigInt(variable);
        if (value < 1 || value > maxBoardSide)
            throw yktypes::exception(ystr::format("Match3 scene '%s': the variable '%s' is %d; a board side must "
                                                  "be 1 to %d",
                                                  getFullName().c_str(), variable, value, maxBoardSide),
                                     __FILE__, __LINE__);
        return value;
    };
    auto kinds = [this](const char* variable) { return getConfigString(variable).split(",", -1, true); };

    imageBase = getConfigString("_match3_image_base");
    boardX = getConfigInt("_match3_x");
    boardY = getConfigInt("_match3_y");
    columns = boardSide("_match3_columns");
    rows = boardSide("_match3_rows");
    cellWidth = getConfigInt("_match3_width");
    cellHeight = getConfigInt("_match3_height");
    imageWidth = getConfigInt("_match3_image_width");
    imageHeight = getConfigInt("_match3_image_height");
    positiveKinds = kinds("_match3_positive");
    neutralKinds = kinds("_match3_neutral");
    negativeKinds = kinds("_match3_negative");
    // A limit of 0 or less turns the clock off: onUpdate counts nothing down, and the player's bar
    // or markers are not updated.
    timeLimit = getConfigFloat("_match3_time");
    positiveEffect = getConfigInt("_match3_positive_effect");
    negativeEffect = getConfigInt("_match3_negative_effect");
    markerMode = getConfigString("_match3_health_points").toBool();
    horizontalBars = getConfigString("_match3_horizontal_bars").toBool();
}

// ------------------------------------------------------------------------------------------- sounds

void Match3Scene::playSound(const ystr& soundName)
{
    // Without a sound manager the game plays on silently.
    if (soundName.empty() || !qoz::manager)
        return;
    try {
        // A sound that cannot be played costs a warning, not the game: the exception must not
        // break off the board step that asked for it.
        qoz::manager->play(soundName, 0.0f, 1.0f);
    } catch (const yktypes::exception& e) {
        yktypes::Log::warn(kLogTag, "Match3 scene '" + getFullName() + "' cannot play the sound '" + soundName +
                                        "': " + e.getMessage());
    }
}

void Match3Scene::playConfiguredSound(const char* variable)
{
    ystr soundName;
    // Reading the variable can throw as well, before playSound and its own handler are reached.
    try {
        soundName = getConfigString(variable);
    } catch (const yktypes::exception& e) {
        yktypes::Log::warn(kLogTag, "Match3 scene '" + getFullName() + "' plays no sound for '" + variable +
                                        "': " + e.getMessage());
        return;
    }
    // The configured name is relative to the chapter: 'click' in the chapter 'arena' becomes
    // 'arena.click'. An empty name means no sound and no warning.
    if (!soundName.empty())
        playSound(chapter->qualifyName(soundName));
}

tarvoui::Object* Match3Scene::getInterfaceObject(const ystr& objectName) const
{
    // The result may be null, and callers must expect that in any frame, as a script can destroy
    // interface objects during the game.
    return chapter->tryGetObject(objectName);
}

// -------------------------------------------------------------------------------------------- flow

void Match3Scene::onActivate()
{
    // The configuration comes first: a board side out of range throws here, before any element is
    // created.
    readConfiguration();
    createElements();
    // Nothing of an earlier visit runs on the new board.
    selectedColumn = -1;
    selectedRow = -1;
    timeUp = false;
    redealPending = false;
    resolvePending = false;
    collapsePending = false;
    checkPending = false;
    // Lets updateHealthDisplays warn about unusable marker effects once per activation instead of
    // once per frame.
    markerWarningShown = false;

    // A game without its interface layer is a content error at activation; later frames go on without
    // one a script destroyed.
    chapter->getObject("minigame_gui");
    // While locked, onUpdate runs neither board steps nor the clock. If fillBoard throws, the
    // scene stays locked.
    locked = true;
    fillBoard();
    fadeInterfaceIn();
    locked = false;
    updateHealthDisplays();
}

void Match3Scene::fadeInterfaceIn()
{
    if (tarvoui::Object* gui = getInterfaceObject("minigame_gui")) {
        // The jump to 0 gives the fade a fixed start, both at activation and after a new deal.
        gui->setAlpha(0);
        gui->fadeAlpha(255.0f, 1.0f);
    }
}

void Match3Scene::onDeactivate()
{
    destroyElements();
}

void Match3Scene::onUpdate(float dt)
{
    // In a pause the clock and the solved window stand still, while the base class is still
    // updated, with a step of 0.
    if (session().paused)
        dt = 0.0f;
    // The script's hooks (OnUpdate, OnSolved) may let go of the scene, or make another one active:
    // the board's step then ends where it is, and the hold keeps the scene until it has.
    const Hold hold(this);
    Scene* const active = activeScene();
    const auto leftBehind = [&] { return isReleased() || activeScene() != active; };
    Scene::onUpdate(dt);
    if (leftBehind())
        return;

    // -1 means that no solved window is open. Counting from 2.0 in steps of 0.5, the timer reaches
    // 0 and still blocks the pointer; the next step takes it below 0, and it is set back to -1.
    if (solvedTimer >= 0.0f) {
        solvedTimer -= dt;
        if (solvedTimer < 0.0f)
            solvedTimer = -1.0f;
    }

    if (!locked) {
        if (columns > 0 && rows > 0 && !grid.empty()) {
            tarvoui::Object* gui = getInterfaceObject("minigame_gui");
            // An unfinished animator on the interface layer holds the board back just like one on
            // an element. Without the layer, the elements alone decide.
            bool animating = gui && hasRunningDynamicAnimator(gui);
            for (size_t c = 0; c < grid.size() && !animating; ++c)
                for (Match3Element* element : grid[c])
                    if (element && hasRunningDynamicAnimator(element)) {
                        animating = true;
                        break;
                    }
            if (!animating) {
                // The end of the animations is what ends a step: busy, set when the step began, is
                // cleared here and nowhere else in this function.
                busy = false;
                for (const std::vector<Match3Cell>& column : grid) {
                    for (Match3Element* element : column) {
                        if (!element)
                            continue;
                        // Elements get their resting look back before the pending steps below run,
                        // so those faded or shrunk by a match or by the end of time are visible
                        // again when collapseBoard or fillBoard reuses them in this same frame.
                        element->setZOrder(restingZOrder);
                        element->setAngle(0.0f);
                        element->setColor(tarvo::Color(255, 255, 255, 255));
                        element->setScale(1.0f, 1.0f);
                    }
                }
                // After a collapse, new runs may have formed. The check is put off while the time
                // is up or a new deal is due, since that board is about to be replaced.
                if (!timeUp && !redealPending && checkPending) {
                    checkPending = false;
                    if (hasMatches()) {
                        // busy keeps the step out of this frame; the next frame finds nothing
                        // animating, clears busy and resolves the new runs. Resolve, collapse and
                        // check thus repeat until the board holds no run.
                        resolvePending = true;
                        busy = true;
                    }
                }
            }
        }

        // Each pending step runs in this order within one frame, even after one set busy.
        if (!busy) {
            // Collapsing is tested before resolving because resolving requests a collapse: in the
            // other order the board would collapse in the same frame, before the matched elements
            // had been seen to fade.
            if (collapsePending) {
                collapsePending = false;
                checkPending = true;
                busy = true;
                collapseBoard();
            }
            if (resolvePending) {
                resolvePending = false;
                collapsePending = true;
                busy = true;
                resolveMatches();
            }
            // Tested before timeUp for the same reason: the fade started below must finish before
            // the new board is dealt. The flag is cleared last, so it stays set if fillBoard
            // throws.
            if (redealPending) {
                fillBoard();
                fadeInterfaceIn();
                redealPending = false;
            }
            if (timeUp) {
                locked = false;
                timeUp = false;
                busy = true;
                // From here until the new deal the clock stands still, because its branch below
                // asks for redealPending to be false.
                redealPending = true;
                for (const std::vector<Match3Cell>& column : grid) {
                    for (Match3Element* element : column) {
                        if (!element)
                            continue;
                        element->scale(0.75f, 0.75f, 1.0f);
                        element->fadeGreen(0.0f, 4.0f);
                        element->fadeBlue(0.0f, 4.0f);
                        element->fadeAlpha(0.0f, 1.0f);
                    }
                }
                if (tarvoui::Object* gui = getInterfaceObject("minigame_gui"))
                    gui->fadeAlpha(0.0f, 1.0f);
            }
        }

        // An exact test for 0, so whatever lowers the health must stop at 0. Locking before
        // onSolved keeps later frames out of this block, so the win is reported once.
        if (enemyHealth == 0) {
            locked = true;
            onSolved();
            if (leftBehind())
                return;
        } else if (!timeUp && !redealPending && timeLimit > 0.0f) {
            // The clock also runs while the board is busy. Clamping makes the test for exactly 0
            // work: 0.01 s left and a step of 0.016 s give 0, not -0.006. The board then fades out
            // once its current animations have ended.
            timeLeft = std::max(0.0f, timeLeft - dt);
            if (timeLeft == 0.0f)
                timeUp = true;
        }
    }
    updateHealthDisplays();
}

void Match3Scene::updateHealthDisplays()
{
    // The bars are the default display; markers replace them when "_match3_health_points" is true.
    if (!markerMode) {
        setBarScale(getInterfaceObject("enemy_bar_progress"), float(enemyHealth) / float(kFullHealth), horizontalBars);
        if (timeLimit > 0.0f)
            setBarScale(getInterfaceObject("player_bar_progress"), timeLeft / timeLimit, horizontalBars);
        return;
    }

    const bool timed = timeLimit > 0.0f;
    // An effect of 0 would divide by zero below and a negative one gives no markers, so such a
    // side is skipped. The time effect matters only in a game with a clock.
    if ((positiveEffect <= 0 || (timed && negativeEffect <= 0)) && !markerWarningShown) {
        markerWarningShown = true;
        yktypes::Log::warn(kLogTag, ystr::format("Match3 scene '%s': health markers need effects above 0 (positive "
                                                 "%d, negative %d); a side with another effect shows no markers",
                                                 getFullName().c_str(), positiveEffect, negativeEffect));
    }
    // A visible marker stands for lost health. With an effect of 250 there are 1000 / 250 = 4
    // markers; at health 400, markers 2 and 3 show (400 is below 500 and 750) and markers 0 and 1
    // do not. Marker 0 never shows, as health does not go below 0.
    if (positiveEffect > 0) {
        const int markers = kFullHealth / positiveEffect;
        for (int i = 0; i < markers; ++i)
            if (tarvoui::Object* marker = getInterfaceObject(ystr::format("enemy_health_%d", i)))
                marker->setVisible(enemyHealth < i * positiveEffect);
    }
    if (timed && negativeEffect > 0) {
        // The whole seconds of the limit; a limit beyond int counts as the largest int.
        const int seconds = timeLimit >= float(INT_MAX) ? INT_MAX : int(timeLimit);
        const int markers = seconds / negativeEffect;
        for (int i = 0; i < markers; ++i)
            if (tarvoui::Object* marker = getInterfaceObject(ystr::format("player_health_%d", i)))
                marker->setVisible(timeLeft < float(i) * float(negativeEffect));
    }
}

// ------------------------------------------------------------------------------------------ winning

void Match3Scene::markSolved()
{
    // A win within the open window neither restarts it nor repeats the sound.
    if (solvedTimer > 0.0f)
        return;
    solvedTimer = kSolvedWindow;
    playSound(kSolvedSound);
}

void Match3Scene::onSolved()
{
    // This test has to come before markSolved, which opens the window and would make it true.
    if (solvedTimer > 0.0f)
        return;
    markSolved();
    // The hook runs in the active scene, which need not be this one. It may release this scene,
    // which is why onUpdate checks for that after the call.
    Scene* scene = activeScene() ? activeScene() : this;
    scene->runScript("OnSolved()", true);
}

// Wins from outside the board. As the scene is locked, onUpdate does not reach its health test, so
// the OnSolved() hook is not run on this way.
void Match3Scene::solve()
{
    markSolved();
    enemyHealth = 0;
    locked = true;
}

bool Match3Scene::onPointerPressed()
{
    // During the solved window the press is dropped and reported as not handled; the base class
    // does not see it.
    return solvedTimer < 0.0f ? Scene::onPointerPressed() : false;
}

bool Match3Scene::onPointerReleased()
{
    return solvedTimer < 0.0f ? Scene::onPointerReleased() : false;
}

} // namespace vornplayer
