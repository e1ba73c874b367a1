#pragma once
// The UI root: the one object between the window and the game's scripts. Engine start-up builds it
// (or the application's subclass) and calls init; the window's delegate hands it every frame and
// every input and system event. Almost everything it does ends in a call of a script hook in the
// Lua table `ui`.

#include <yktypes/containers.h>
#include <tarvoui/watch.h>
#include <yktypes/ystr.h>
#include <vtypes/vector2.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/ui/UIMessageBoxManager.h>

namespace tarvo {
class Cursor;
}
namespace tarvoui {
class BaseObject;
class Container;
class Object;
struct EventInfo;
}

namespace vorn {

class Chapter;
class DeveloperOverlay;
class Profile;
class SceneZoomControl;

// The engine's own layers on the UI root, bottom to top, as the bands of their roots
// (tarvoui::BaseObject::band). Every child of the game's is in band 0, below them all, in the z-order
// the game gives it; the boxes lie in the order they were shown, the newest on top. The engine sets
// the band on the objects it makes, before it attaches them: no z-order decides between the bands.
constexpr int kMessageBoxBand = 1;
constexpr int kErrorScreenBand = 2;
constexpr int kOverlayBand = 3;
constexpr int kCursorBand = 4;

class UI : public UIMessageBoxManager, public ScriptHost {
public:
    // Makes the new object the live engine's UI root.
    UI();
    virtual ~UI();
    UI(const UI&) = delete;
    UI& operator=(const UI&) = delete;

    virtual void loadDataset();
    virtual void init();
    virtual bool isDebugMode();
    virtual bool isDeveloperMode();
    virtual bool reservedQuery() { return false; }
    virtual void draw();
    virtual void update(float dt);
    virtual int getUIIdiom();
    virtual bool onPointerPressed(float x, float y, int button);
    virtual void onPointerMoved(float x, float y);
    virtual void onScroll(float dx, float dy);
    virtual bool onPointerReleased(float x, float y, int button);
    virtual void onPointerCanceled(int button);
    // Ends every press held now without a click, as a cancel ends it, but with no hook of the table `ui`
    // (the pointer's own release still comes to those): the scene's presses, the object tree's and the
    // zoom control's. Every modal layer calls it as it comes, so that nothing under it goes on and a
    // release under it reaches nothing of the game's: a message box once it is shown, the error screen
    // before it shows.
    void cancelHeldPresses();
    virtual bool onKeyDown(int key);
    virtual bool onKeyUp(int key);
    virtual void onChar(unsigned int character);
    virtual void onTouch(const yarray<vtypes::Vector2>& touches);
    virtual bool onInputModeChanged(int mode);
    virtual void onLowMemoryWarning();
    virtual void onWindowSizeChanged(float width, float height);
    virtual bool onWindowClose(bool canCancel);
    virtual void onFocusChanged(bool focused);
    virtual void onBeginInGameLoading(const ystr& a, const ystr& b, const ystr& c);
    virtual void onFinishInGameLoading();
    virtual void onBeginLoading(const ystr& chapter);
    virtual void onFinishLoading(const ystr& chapter);
    virtual void onUpdateLoading(float progress, bool redraw);
    virtual ystr getSelectedItem();
    virtual void setSelectedItem(const ystr& item);
    virtual void onAchievementUnlocked(const ystr& id);
    virtual void reservedNotification(const ystr&) {}
    virtual void onUseItemFail(const ystr& item);
    virtual void onItemAdded(const ystr& item);
    virtual void onItemRemoved(const ystr& item);
    virtual void onSceneResetting();
    virtual void onSceneReset();
    virtual void onSceneTransitionBegan(const ystr& scene, const ystr& transition, float duration);
    virtual ystr onSceneChanging(const ystr& target);
    virtual void onSceneChanged();
    virtual void onSceneTransitionEnded();
    virtual void onChapterLoaded(Chapter* chapter);
    virtual void onSceneActivating(const ystr& scene);
    virtual void onSceneActivated(const ystr& scene);
    virtual void onGamePaused();
    virtual void onGameUnpaused();
    virtual void startDialog();
    virtual void endDialog();
    virtual void displayDialogReplies(const yarray<ystr>& replies);
    virtual float displayDialog(const ystr& speaker, const ystr& text);

    // Runs a Lua statement in the global environment. A failure goes to the error screen; with
    // fatal it is logged and shown in a terminating "Scripting Error!" box instead.
    void runLua(const ystr& code, bool fatal = false, const LuaInterface::KeptStatement* kept = nullptr);
    // The same, with every returned value as text in results.
    void runLuaWithResults(const ystr& code, yarray<ystr>& results,
                           const LuaInterface::KeptStatement* kept = nullptr);
    // A line under the log category "ui".
    void log(const ystr& message);
    // Shows a script error or warning on the in-game error screen over everything else; while a
    // screen is up a further message is only logged.
    void showError(const ystr& message);
    // The error screen is up.
    bool isErrorShown();
    // The error screen's buttons: end the program, or remove the screen.
    void onErrorQuitClicked(tarvoui::EventInfo* info);
    void onErrorContinueClicked(tarvoui::EventInfo* info);
    // The per-frame loading step: queues the active scene's textures one a frame, creates its video
    // clips one at a time, reports the progress and finishes the scene switch when all is loaded or
    // the time limit has run out.
    void updateLoading(float dt);
    bool isLoading() const { return loading; }
    // The game's own loading screen (vorn.showLoadingScreen, vorn.updateLoadingScreen): the loading
    // hooks with the progress, drawn at once; with begin the chapter-load begin first, and at progress 1
    // the finish. Without a load under way it begins and finishes one of its own; over the engine's
    // load it only shows, and the engine's loading step still finishes that load. The hook gets the
    // game's number as it is; the load's progress is its float, which decides the finish.
    void showGameLoadingScreen(const ystr& name, double progress, bool begin);
    // The cursor in the root object's space, from the framework's cursor position.
    vtypes::Vector2 getCursorPosition();
    // Takes the window's cursor into the framework and tells ui.updateCursorPosition; outside the pc
    // idiom only while button 1 is held. False when it did not run.
    bool updateCursorPosition();
    // The per-frame cursor update: the position, the game's cursor mode and system cursor, the cursor
    // object rebuilt when either changed, the platform cursor shown only while a system cursor is named.
    void updateCursor();
    float getLoadingProgress() const { return loadingProgress; }

    Chapter* getDataset() const { return dataset; }
    tarvoui::Container* getRootObject() const { return root; }

    int getFrameCount() const { return frameCount; }
    bool isInitialized() const { return initialized; }
    // What the engine's objects read besides: pointer button 1 held, the scene zoom's gesture state.
    bool isLeftPointerPressed() const { return leftPointerPressed; }
    SceneZoomControl* getZoomControl() const { return zoomControl; }
    bool isDraggingScene() const;
    // The overlay's time warp.
    float getTimeFactor() const;
    // The developer overlay the factory made (vorn/ui/DeveloperOverlay.h); it exists for the UI's
    // whole life, or is null without a factory.
    DeveloperOverlay* getOverlay() const { return overlay; }

protected:
    // A drag of the zoomed scene takes over the press of pointer button 1.
    friend class SceneZoomControl;

    int frameCount = 0;
    bool leftPointerPressed = false;
    bool initialized = false;
    bool pressedInScene[16] = {};
    yarray<ystr> pendingEvents;
    int touchCount = 0;
    Chapter* dataset = nullptr;
    tarvoui::Kept<tarvoui::Container> root{"the engine"};
    // The cursor object the game's hook made: watched, so that the cursor update sees that the game
    // has destroyed it itself.
    tarvoui::Watched<tarvoui::Object> cursorObject;
    ystr cursorMode;
    ystr selectedItem;
    ystr currentSceneName;
    ystr systemCursorName;
    bool loading = true;
    // Loads the engine began so far: the loading step tells its own load from one a hook began meanwhile.
    int loadsBegun = 0;
    bool itemUsePending = false;
    float loadingProgress = 0.0f;
    float loadingTimeLeft = 0.0f;
    DeveloperOverlay* overlay = nullptr;
    SceneZoomControl* zoomControl = nullptr;
    ymap<ystr, tarvo::Cursor*> systemCursors;

    // Brings the loading screen the scripts drew onto the display at once.
    void redrawLoadingScreen();
    // A load's state as it begins, with its time limit, and as it ends (progress 0, then 1).
    void startLoadState(float timeLimit);
    void endLoadState();
    // The loading hooks of onBeginLoading, onFinishLoading and onUpdateLoading, without the load's state.
    void runBeginLoadingHooks(const ystr& chapter);
    void runFinishLoadingHooks(const ystr& chapter);
    void runUpdateLoadingHook(const LuaInterface::HookArgument& progress, bool redraw);
    // Loads the cursor of every folder N of "data/ui/cursors" from its file N; folders without a
    // loadable cursor are skipped.
    void createSystemCursors();
    // Deletes the system cursors, after taking any of them off the window.
    void releaseSystemCursors();
    // The press of the button ends without a click: the scene hears its cancel when the press reached
    // it; for button 1, the only one that presses objects, the object tree is offered the cancel and the
    // zoom control lets go.
    void cancelPress(int button);

private:
    // isDebugMode's answer for the profile it was computed for.
    const Profile* debugModeProfile = nullptr;
    bool debugModeKnown = false;
    bool debugMode = false;
    // getUIIdiom's answer and the drawn frame it was asked in.
    int idiomFrame = -1;
    int cachedIdiom = 0;
    // The audio was suspended by a focus loss here (not by someone else), so focus resumes it.
    bool audioSuspendedByUI = false;
    // A window size change without the game's hook was logged once.
    bool windowSizeHookMissingLogged = false;
    // The error screen is ending the held presses before it shows: an error the game's cancel hooks raise
    // meanwhile is only logged, as while the screen is up.
    bool errorScreenComing = false;
    // The error screen's root while it is up.
    tarvoui::Watched<tarvoui::Object> errorScreen;
};

// The live engine's UI root; null before start-up builds it and after teardown.
UI*& ui();


} // namespace vorn
