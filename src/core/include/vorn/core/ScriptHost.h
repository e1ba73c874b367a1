#pragma once
// What the game model and the engine's objects ask of the interface above them: running a statement of
// the game's scripts, showing an error, telling the game's `ui` hooks what happened (a scene activated,
// an item added, a dialog line to show, the loading progress ...), and the interface's state they follow
// (the idiom, the pointer, the loading step, the selected item). The UI root implements it; the layers
// below it call it through scriptHost and need no header of the interface.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <vorn/core/LuaHook.h>

namespace tarvoui {
class Container;
}

namespace vorn {

class Chapter;

// Idioms of getUIIdiom.
enum UIIdiom : int { UIIdiomPc = 1, UIIdiomMobile = 2, UIIdiomTablet = 3, UIIdiomGamepad = 4 };

class ScriptHost {
public:
    // Runs a Lua statement in the global environment (kept compiled when `kept` is given, see
    // LuaInterface::execute). A failure goes to the error screen; with fatal it is logged and shown in a
    // terminating "Scripting Error!" box instead.
    virtual void runLua(const ystr& code, bool fatal = false, const LuaInterface::KeptStatement* kept = nullptr) = 0;
    // The same, with every returned value as text in results.
    virtual void runLuaWithResults(const ystr& code, yarray<ystr>& results,
                                   const LuaInterface::KeptStatement* kept = nullptr) = 0;
    // The hook (a dotted name such as "ui.OnSceneChanged") is a Lua function, with an interpreter
    // running; read raw (LuaInterface::isHookFunction).
    static bool hasHook(const char* name);
    // Calls the hook when it exists, with its statement built by LuaInterface::hookCall (kept
    // compiled): runs it like runLua, or "return <statement>" like runLuaWithResults. False, with
    // nothing run, when the hook does not exist.
    template <class... Args>
    bool callHook(const char* hook, const Args&... arguments)
    {
        if (!hasHook(hook))
            return false;
        const LuaInterface::HookCall call = LuaInterface::hookCall(hook, {LuaInterface::HookArgument(arguments)...});
        runLua(call.statement, false, call.keptStatement());
        return true;
    }
    template <class... Args>
    bool callHookWithResults(const char* hook, yarray<ystr>& results, const Args&... arguments)
    {
        if (!hasHook(hook))
            return false;
        const LuaInterface::HookCall call =
            LuaInterface::hookCall(hook, {LuaInterface::HookArgument(arguments)...}, "return ");
        runLuaWithResults(call.statement, results, call.keptStatement());
        return true;
    }
    // Shows a script error or warning on the in-game error screen.
    virtual void showError(const ystr& message) = 0;
    // A line under the log category "ui".
    virtual void log(const ystr& message) = 0;

    virtual bool isDebugMode() = 0;
    virtual bool isDeveloperMode() = 0;
    // The interface's dataset ("ui") and the root of its object tree.
    virtual Chapter* getDataset() const = 0;
    virtual tarvoui::Container* getRootObject() const = 0;

    virtual ystr getSelectedItem() = 0;
    virtual void setSelectedItem(const ystr& item) = 0;

    virtual int getUIIdiom() = 0;
    // Pointer button 1 is held.
    virtual bool isLeftPointerPressed() const = 0;
    // The loading step of a scene switch is running.
    virtual bool isLoading() const = 0;
    // The zoomed scene follows a drag of the pointer (the press is the drag's).
    virtual bool isDraggingScene() const = 0;
    // The developer overlay's time warp (1 without one), which videos with a sound track follow.
    virtual float getTimeFactor() const = 0;

    // ---- notifications ----
    virtual void onBeginInGameLoading(const ystr& a, const ystr& b, const ystr& c) = 0;
    virtual void onBeginLoading(const ystr& chapter) = 0;
    virtual void onUpdateLoading(float progress, bool redraw) = 0;
    virtual void onAchievementUnlocked(const ystr& id) = 0;
    virtual void onUseItemFail(const ystr& item) = 0;
    virtual void onItemAdded(const ystr& item) = 0;
    virtual void onItemRemoved(const ystr& item) = 0;
    virtual void onSceneResetting() = 0;
    virtual void onSceneReset() = 0;
    virtual void onSceneTransitionBegan(const ystr& scene, const ystr& transition, float duration) = 0;
    // The scene to go to in place of target (target itself when the hook gives none).
    virtual ystr onSceneChanging(const ystr& target) = 0;
    virtual void onSceneChanged() = 0;
    virtual void onSceneTransitionEnded() = 0;
    virtual void onChapterLoaded(Chapter* chapter) = 0;
    virtual void onSceneActivating(const ystr& scene) = 0;
    virtual void onSceneActivated(const ystr& scene) = 0;
    virtual void onGamePaused() = 0;
    virtual void onGameUnpaused() = 0;
    virtual void startDialog() = 0;
    virtual void endDialog() = 0;
    virtual void displayDialogReplies(const yarray<ystr>& replies) = 0;
    // Shows a dialog line; the seconds it stays.
    virtual float displayDialog(const ystr& speaker, const ystr& text) = 0;

protected:
    ScriptHost() = default;
    virtual ~ScriptHost() = default;
};

// The UI root while it exists (it sets this itself); null before start-up builds it and after teardown.
ScriptHost*& scriptHost();

} // namespace vorn
