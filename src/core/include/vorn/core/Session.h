#pragma once
// The session: the game-wide state between start-up and teardown (paused, scene locked, the Lua
// statements waiting for the next frame, the transition still running, the autosave clock) and the
// per-frame step that advances everything that is not an object of a tree.

#include <yktypes/containers.h>
#include <tarvoui/watch.h>
#include <yktypes/ystr.h>
#include <vtypes/vector2.h>

namespace tarvoui {
class Object;
}

namespace vorn {

class TransitionManager;

struct Session {
    bool paused = false;
    bool sceneLocked = false;
    yarray<ystr> queuedLuaStatements;
    TransitionManager* pendingTransition = nullptr;
    float syncClock = 0.0f;
    int autosaveSeconds = 0;
    // A scene switch failed and left no scene active; sceneBeforeFailedSwitch is the full name of the
    // scene the game was in before it ("" when there was none), where dismissing the error goes back to.
    bool switchFailed = false;
    ystr sceneBeforeFailedSwitch;
    // Scene switches and resets whose hooks and scripts are running now (see SceneChangeScope).
    int sceneChangesUnderway = 0;
    // Where scripts asked for the switches waiting in queuedLuaStatements: the request's
    // callerTraceback by the statement queued (the first request of a repeated one), and that of the
    // statement running now ("" for none).
    ymap<ystr, ystr> switchRequests;
    ystr runningSwitchRequest;
    // While the queue runs a statement, the level its code runs at (LuaInterface::callLevel), until a
    // queued function (scene._queued_switchScene, scene._queued_reset) called by code at that level
    // takes it; 0 for none. Only the statement the queue runs switches or resets at once, and only at
    // its own level.
    int queuedCommandTurn = 0;
    // The alpha of the overlay of a fade that a new switch request cut short, for the fade that request
    // starts; the next transition's start, whichever it is, takes it.
    unsigned char abandonedFadeAlpha = 0;
    // A sync of the profile that the game code running now asked for (askProfileSync), taken once that
    // code has run; profileSyncPasses: the dialog and the pause it passes over (SyncPass).
    bool profileSyncAsked = false;
    unsigned profileSyncPasses = 0;
};

// The live engine's session.
Session& session();

// The engine's viewport object (the objects layer's "VornViewport"), which the scenes' roots are
// attached to; nothing of the session step runs before it exists.
tarvoui::Kept<tarvoui::Object>& engineViewport();

// One step runs at most this many queued statements; the rest wait for the next frame.
constexpr int maxQueuedStatementsPerStep = 1000;

// The frame step: queued statements, the active scene, the dialog sequence, the running transition,
// the audio, the looping sounds, the colour images and the autosave clock, in this order.
void updateSession(float dt);
// Pauses or unpauses the game and tells the UI; a repeated call only warns, in debug mode.
void setSessionPaused(bool paused);
void lockScene();
void unlockScene();
// Appends a statement for the next session step unless it equals the one queued last.
void queueLuaStatement(const ystr& statement);
// Runs the queued statements, the ones they queue included, up to maxQueuedStatementsPerStep. While a
// scene loads the rest wait for the load's end: the loading step finishes the switch it belongs to.
void runQueuedLuaStatements();
// A switch's loading step runs: the UI is loading and has a scene to load.
bool isSceneLoadUnderway();
// True, once, for the statement the queue runs now, asked from the body of a queued function its own
// code called: the queued functions act at once only for it. Anything else that calls them (a scene's
// script, a hook, handler or listener that an engine function runs, a metamethod, finalizer or error
// handler run inside one, even where the statement itself reached it) has them queue themselves.
bool takeQueuedCommandTurn();
// Marks a scene switch or reset as under way while it runs its hooks and scripts. A switch or reset
// that they ask for meanwhile waits in the queued statements for the session step: done at once, it
// would unload the scene (or its chapter) that the running one is still working on.
class SceneChangeScope {
public:
    SceneChangeScope() { ++session().sceneChangesUnderway; }
    ~SceneChangeScope() { --session().sceneChangesUnderway; }
    SceneChangeScope(const SceneChangeScope&) = delete;
    SceneChangeScope& operator=(const SceneChangeScope&) = delete;
};
inline bool isSceneChangeUnderway()
{
    return session().sceneChangesUnderway > 0;
}
// A whole moment: a state in which the profile takes no sync (a scene switch, a dialog, a pause) is
// about to begin, or has just ended, and no statement of the game is half run. The current profile
// syncs when it may (Profile::syncIfAllowed with `passing`, which asks ui.canSaveGame), so that a save
// refused during such a state (a close that cannot wait) still holds what the player did up to then.
// Nothing while the profile is busy: a save asking ui.canSaveGame or a change loading the incoming
// profile is no whole moment.
void syncProfileAtWholeMoment(unsigned passing = 0);
// Asks for the sync of a whole moment as a dialog begins or ends or the game pauses, which game code
// asks for in the middle of a statement (dialog.start, a reply's dialog.stop, vorn.pause). With no
// game code running, the sync is taken at once; otherwise once the outermost call of game code that
// runs now has returned, so that it holds that statement whole: nothing of a statement that raised.
// `passing` (SyncPass): the dialog or the pause the asker begins, which the sync then passes over; a
// lock, a transition, and a dialog or a pause that held before still hold it back.
void askProfileSync(unsigned passing);
// Takes the sync asked for, when there is one and no game code runs: as a call of game code returns
// (LuaInterface::protectedCall, with `failed` when it raised) and before the session's step. A
// statement that raised, a profile busy or a scene switch or load under way drops it.
void takeAskedProfileSync(bool failed = false);
// Starts a switch to the scene (a bare name belongs to the active scene's chapter) through the named
// transition; raises for names it cannot take. The data text is accepted and not used. Asked for while
// a scene change is under way or a scene loads, the request is queued as the statement
// scene._queued_switchScene and checked when that runs. request: where a script asked for it
// (TransitionManager::setRequest).
void switchScene(const ystr& name, const ystr& transitionName, float duration, const ystr& data,
                 const ystr& request = ystr());
// Queues the statement of a switch (scene._queued_switchScene) that a script asked for at request.
void queueSwitchStatement(const ystr& statement, const ystr& request);
// The statement scene._queued_switchScene(name, seconds, effect); seconds that are not finite read 0.
ystr switchStatement(const ystr& name, double seconds, const ystr& effect);
// The active scene's name without its chapter, and its chapter's name; "" without an active scene.
ystr getActiveSceneName();
ystr getActiveChapterName();
// The cursor in the local space of the active scene's root object, or of the engine's viewport object
// when no scene is active (the window position when neither exists).
vtypes::Vector2 getSceneCursorPosition();

} // namespace vorn
