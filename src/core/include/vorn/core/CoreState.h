#pragma once
// What the game model keeps while the engine lives: the configuration, the variables, the interpreter,
// the session, the scenes, the transitions, the conversation, the colour images, the profile, the
// achievements' delegate, the looping sounds' records and starter, and the script host above it. Each of these is reached through the accessor
// its own header declares (cfgMap(), activeScene(), session() …); this is their one owner.
//
// The state is made on first use: a program prepares the engine (loadCfg, its scene types, its UI
// factory) before systemInit brings it up. Teardown (systemDestroy) destroys it last, and the next use
// makes a fresh one, so each run of the engine starts from nothing that an earlier one left.

#include <cstdint>
#include <memory>

#include <vorn/core/Achievements.h>
#include <vorn/core/ColorImage.h>
#include <vorn/core/Config.h>
#include <vorn/core/DialogManager.h>
#include <vorn/core/LiveState.h>
#include <vorn/core/PlayingLoopSound.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>

struct lua_State;

namespace vorn {

class Profile;
class SceneListener;
class ScriptHost;
class TransitionManager;

struct CoreState {
    CoreState() = default;
    // Waits for the looping sounds' starter, closes an interpreter still open and deletes what the
    // state owns: the steps of a conversation, the transitions and the current profile (unsaved, as at
    // teardown).
    ~CoreState();
    CoreState(const CoreState&) = delete;
    CoreState& operator=(const CoreState&) = delete;

    CfgMap cfgMap;
    VariableDictionary globalVariables;
    lua_State* luaState = nullptr;
    Session session;
    tarvoui::Kept<tarvoui::Object> engineViewport{"the engine"};
    ymap<ystr, TransitionManager*> transitions;
    DialogManager::State dialog;
    yarray<ColorImage*> colorImageList;
    Scene* activeScene = nullptr;
    Scene* previousScene = nullptr;
    ymap<ystr, SceneFactory> sceneFactories;
    ScriptHost* scriptHost = nullptr;
    Profile* currentProfile = nullptr;
    // The delegate of the achievements service set up last; the service does not own it.
    std::unique_ptr<AchievementsDelegate> achievementsDelegate;
    // The clock of the profiles' tick count (setTickClock); null for the system's.
    std::uint32_t (*tickClock)() = nullptr;
    LoopSoundState loopSounds;
    // Who hears of items named and scenes left or entered (addSceneListener).
    yarray<SceneListener*> sceneListeners;
    // Operations of the current profile under way that run the game's script (ProfileBusy): while one
    // runs, no profile can be changed, removed, created or reset. What the innermost one does, for the
    // refusal.
    int profileBusy = 0;
    const char* profileBusyDoing = "";
    // Profile changes under way: while one loads the incoming profile, the outgoing one, still current,
    // cannot be synced, saved or reverted, nor take a diff.
    int profileChanging = 0;
};

// The live state, made when there is none.
inline CoreState& coreState()
{
    return LiveState<CoreState>::get();
}
// Destroys the live state, if any; the next coreState() makes a new one.
inline void destroyCoreState()
{
    LiveState<CoreState>::destroy();
}

} // namespace vorn
