/*
 * Hands out the engine's shared state through free functions that each return a reference into
 * what coreState() returns. Callers therefore read and change the same members, with no copy to
 * write back. The destructor releases what needs explicit teardown, in a fixed order.
 */
#include <vorn/core/CoreState.h>

#include <vorn/core/Engine.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Profile.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Transitions.h>

namespace vorn {

CoreState::~CoreState()
{
    // The accessors still reach this state while it takes itself apart.
    PlayingLoopSound::stopStarter();
    destroyLua();
    // Steps still queued are deleted here; a DialogItem_Execute checks luaState() first and leaves
    // its registry references alone when that is null.
    DialogManager::clearSequence();
    for (auto& entry : transitions)
        delete entry.second;
    discardCurrentProfile();
}

CfgMap& cfgMap()
{
    return coreState().cfgMap;
}

VariableDictionary& globalVariables()
{
    return coreState().globalVariables;
}

// The reference is to the pointer itself, so assigning through it changes the state for every
// caller.
lua_State*& luaState()
{
    return coreState().luaState;
}

Session& session()
{
    return coreState().session;
}

tarvoui::Kept<tarvoui::Object>& engineViewport()
{
    return coreState().engineViewport;
}

ymap<ystr, TransitionManager*>& transitions()
{
    return coreState().transitions;
}

DialogManager::State& DialogManager::state()
{
    return coreState().dialog;
}

yarray<ColorImage*>& colorImageList()
{
    return coreState().colorImageList;
}

Scene*& activeScene()
{
    return coreState().activeScene;
}

Scene*& previousScene()
{
    return coreState().previousScene;
}

ymap<ystr, SceneFactory>& sceneFactories()
{
    return coreState().sceneFactories;
}

ScriptHost*& scriptHost()
{
    return coreState().scriptHost;
}

Profile*& currentProfile()
{
    return coreState().currentProfile;
}

yarray<PlayingLoopSound*>& loopSoundList()
{
    return coreState().loopSounds.list;
}

yarray<qoz::Player*>& loopSoundStartQueue()
{
    return coreState().loopSounds.startQueue;
}

yktypes::Mutex& loopSoundStartMutex()
{
    return coreState().loopSounds.startMutex;
}

yktypes::Thread& loopSoundStarterThread()
{
    return coreState().loopSounds.starterThread;
}

} // namespace vorn
