#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>

#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/ColorImage.h>
#include <vorn/core/CoreState.h>
#include <vorn/core/DialogManager.h>
#include <vorn/core/Engine.h>
#include <vorn/core/ErrorLine.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/PlayingLoopSound.h>
#include <vorn/core/Profile.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Transitions.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

#include <cmath>

namespace vorn {

namespace {

void logSession(const ystr& message)
{
    yktypes::Log::write("vorn", message, yktypes::Log::INFO);
}

bool sameText(const ystr& a, const ystr& b)
{
    return static_cast<const std::string&>(a) == static_cast<const std::string&>(b);
}

// Whether a switch request is the one the running transition was started for and has not switched
// yet: the same scene (a bare name in the active scene's chapter), effect and time.
bool isRequestUnderway(const TransitionManager& running, const ystr& name, const ystr& transitionName, float duration)
{
    if (running.hasSwitched() || running.getDuration() != duration)
        return false;
    const auto found = transitions().find(transitionName);
    if (found == transitions().end() || found->second != &running)
        return false;
    if (name.find('.') != std::string::npos)
        return sameText(running.getTargetScene(), name);
    return activeScene() && activeScene()->getChapter() &&
           sameText(running.getTargetScene(), activeScene()->getChapter()->getName() + "." + name);
}

void tickAutosaveClock(float dt)
{
    session().syncClock += dt;
    if (session().syncClock <= 1.0f)
        return;
    session().syncClock -= 1.0f;
    ++session().autosaveSeconds;
    if (session().paused || !currentProfile())
        return;
    currentProfile()->syncIfAllowed();
    if (session().autosaveSeconds > 120) {
        if (currentProfile()->saveToFile()) {
            logSession("Game state autosaved");
            session().autosaveSeconds = 0;
        } else {
            session().autosaveSeconds = 10;
        }
    }
}

} // namespace

void updateSession(float dt)
{
    takeAskedProfileSync();
    if (!engineViewport())
        return;
    runQueuedLuaStatements();
    if (activeScene())
        activeScene()->update(dt);
    DialogManager::update(dt);
    if (session().pendingTransition && !session().pendingTransition->update(dt)) {
        session().pendingTransition = nullptr;
        // The switch is over: what it and the new scene's hooks did counts from here.
        syncProfileAtWholeMoment();
    }
    if (qoz::manager)
        qoz::manager->update(dt);
    PlayingLoopSound::updateAll(dt);
    ColorImage::updateAll(dt);
    tickAutosaveClock(dt);
}

void setSessionPaused(bool paused)
{
    if (paused == session().paused) {
        if (scriptHost() && scriptHost()->isDebugMode())
            logSession(paused ? "Warning: Trying to pause an already paused Session."
                              : "Warning: Trying to unpause an already unpaused Session.");
        return;
    }
    session().paused = paused;
    logSession(paused ? "Session paused" : "Session unpaused");
    // Paused by the engine (a message box), the sync is taken here, before the game's ui.OnGamePaused;
    // by a script, once its statement has run.
    if (paused)
        askProfileSync(SyncPassPause);
    if (scriptHost()) {
        if (paused)
            scriptHost()->onGamePaused();
        else
            scriptHost()->onGameUnpaused();
    }
}

void lockScene()
{
    if (session().sceneLocked) {
        logSession("Scene Locked (was previously locked)");
        return;
    }
    if (scriptHost() && scriptHost()->getSelectedItem().toBool())
        scriptHost()->setSelectedItem("");
    session().sceneLocked = true;
    logSession("Scene Locked");
}

void unlockScene()
{
    if (session().sceneLocked) {
        session().sceneLocked = false;
        logSession("Scene Unlocked");
    } else {
        logSession("Scene Unlocked (wasn't previously unlocked)");
    }
}

void queueLuaStatement(const ystr& statement)
{
    yarray<ystr>& queue = session().queuedLuaStatements;
    // Compared with the entry queued last: a request repeated at once (two resets in one frame) runs
    // once, while a reset, a switch and the reset again all run.
    if (queue.empty() || !sameText(queue.back(), statement))
        queue.push_back(statement);
}

void runQueuedLuaStatements()
{
    yarray<ystr>& queue = session().queuedLuaStatements;
    // The statement's turn ends with it, whatever way it ends.
    struct Turn {
        ~Turn()
        {
            session().queuedCommandTurn = 0;
            session().runningSwitchRequest.clear();
        }
    };
    int run = 0;
    while (!queue.empty()) {
        // A switch or reset asked for while a scene loads waits for the load's end; done now, the end
        // of that load would finish (or clear the fade of) this one instead of its own.
        if (isSceneLoadUnderway())
            return;
        if (run == maxQueuedStatementsPerStep) {
            yktypes::Log::warn("vorn", ystr::format("%d queued Lua statements ran in one frame; the remaining %d "
                                                    "wait for the next frame",
                                                    run, int(queue.size())));
            return;
        }
        const ystr statement = queue.front();
        queue.erase(queue.begin());
        ++run;
        const Turn turn;
        auto request = session().switchRequests.find(statement);
        if (request != session().switchRequests.end()) {
            session().runningSwitchRequest = request->second;
            session().switchRequests.erase(request);
        }
        // The statement runs as one call of game code: its own level is one deeper than this.
        session().queuedCommandTurn = LuaInterface::callLevel() + 1;
        if (activeScene())
            activeScene()->runScript(statement, false);
        else if (scriptHost())
            scriptHost()->runLua(statement, false);
    }
}

bool isSceneLoadUnderway()
{
    return scriptHost() && scriptHost()->isLoading() && activeScene();
}

bool takeQueuedCommandTurn()
{
    // Asked from a registered function's body, one level deeper than the code that called it: the turn
    // is the statement's own code's. Game code that an engine function reaches from inside the statement
    // (a hook it runs, a metamethod, a finalizer, an error handler) is deeper still: the turn stays with
    // the statement, which has it again when the engine function returns.
    if (session().queuedCommandTurn == 0 || session().queuedCommandTurn != LuaInterface::callLevel() - 1)
        return false;
    session().queuedCommandTurn = 0;
    return true;
}

void queueSwitchStatement(const ystr& statement, const ystr& request)
{
    queueLuaStatement(statement);
    if (!request.empty())
        session().switchRequests.emplace(statement, request);
}

ystr switchStatement(const ystr& name, double seconds, const ystr& effect)
{
    return "scene._queued_switchScene(" + LuaInterface::stringLiteral(name) + ", " +
           (std::isfinite(seconds) ? ystr::format("%.17g", seconds) : ystr("0")) + ", " +
           LuaInterface::stringLiteral(effect) + ")";
}

void syncProfileAtWholeMoment(unsigned passing)
{
    if (currentProfile() && coreState().profileBusy == 0)
        currentProfile()->syncIfAllowed(passing);
}

void askProfileSync(unsigned passing)
{
    session().profileSyncAsked = true;
    session().profileSyncPasses |= passing;
    takeAskedProfileSync();
}

void takeAskedProfileSync(bool failed)
{
    // Also called as game code returns where no engine runs (a bare interpreter): nothing is made then.
    CoreState* state = LiveState<CoreState>::find();
    if (!state || !state->session.profileSyncAsked || LuaInterface::callLevel() != 0)
        return;
    const unsigned passing = state->session.profileSyncPasses;
    state->session.profileSyncAsked = false;
    state->session.profileSyncPasses = 0;
    // Half a statement, half a switch: the sync taken before it holds.
    if (failed || isSceneChangeUnderway() || isSceneLoadUnderway())
        return;
    try {
        syncProfileAtWholeMoment(passing);
    } catch (const yktypes::exception& e) {
        yktypes::Log::warn("vorn", "The profile could not be synced: " + e.getMessage());
    }
}

void switchScene(const ystr& name, const ystr& transitionName, float duration, const ystr& data, const ystr& request)
{
    // The moment before the switch, in a scene the player is in (none at start-up, nor after a switch
    // that failed half way): a save refused while the switch runs holds it.
    if (activeScene() && !isSceneChangeUnderway() && !isSceneLoadUnderway())
        syncProfileAtWholeMoment();
    if (isSceneChangeUnderway() || isSceneLoadUnderway()) {
        queueSwitchStatement(switchStatement(name, duration, transitionName), request);
        return;
    }
    // The same request again before the switch it asks for has run: the transition under way answers
    // it. Started over, a request repeated every few frames (an event raised again and again) would
    // keep the switch from ever taking place, and the boxes waiting for it from ever showing.
    if (const TransitionManager* running = session().pendingTransition;
        running && isRequestUnderway(*running, name, transitionName, duration))
        return;
    const SceneChangeScope changing;
    // A fade cut short hands its overlay's alpha to the transition this request starts, which takes it; a
    // request refused below starts none, and the alpha must not darken a later one.
    struct ForgetCutShortAlpha {
        ~ForgetCutShortAlpha() { session().abandonedFadeAlpha = 0; }
    } const forgetCutShortAlpha;
    if (TransitionManager* running = session().pendingTransition) {
        session().pendingTransition = nullptr;
        running->abandon();
    }

    ystr fullName;
    if (name.find('.') == std::string::npos) {
        // Without an active scene there is no chapter to take the name from.
        if (!activeScene())
            throw yktypes::exception("Can't switch to '" + name +
                                         "', active_scene is null therefore scene name must have a chapter prefix",
                                     "Session", gameErrorLine(203));
        Chapter* chapter = activeScene()->getChapter();
        if (chapter->getScenes().find(name) == chapter->getScenes().end())
            throw yktypes::exception("Can't switch to '" + name + "', scene not found in chapter '" +
                                         chapter->getName() + "'",
                                     "Session", gameErrorLine(205));
        fullName = chapter->getName() + "." + name;
    } else {
        if (name.startsWith("ui."))
            throw yktypes::exception(
                ystr::format("Unable to switch scene to UI chapter (%s), not permitted.", name.c_str()), "Session",
                gameErrorLine(211));
        fullName = name;
    }

    auto found = transitions().find(transitionName);
    if (found == transitions().end() || !found->second)
        throw tarvoui::_GenericException("Transition effect '" + transitionName + "' not found!", "Session",
                                         gameErrorLine(215));
    TransitionManager* transition = found->second;
    transition->setRequest(request);
    transition->start(fullName, duration, data);
    if (transition->update(0.0f))
        session().pendingTransition = transition;
}

ystr getActiveSceneName()
{
    return activeScene() ? activeScene()->getName() : ystr();
}

ystr getActiveChapterName()
{
    return activeScene() && activeScene()->getChapter() ? activeScene()->getChapter()->getName() : ystr();
}

vtypes::Vector2 getSceneCursorPosition()
{
    const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
    const tarvoui::Object* space = activeScene() && activeScene()->getRootObject()
                                       ? static_cast<const tarvoui::Object*>(activeScene()->getRootObject())
                                       : static_cast<const tarvoui::Object*>(engineViewport());
    return space ? space->transformToLocalSpace(cursor, nullptr) : cursor;
}

} // namespace vorn
