// The UI root's scene notifications: each calls the game's hook in the table `ui` when it exists.
// Scene names go into the statements as escaped literals. Resets and changes are passed on to the
// scene listeners (the developer panel's Scene tab forgets the names the old run of the scene
// registered, and shows the new run's).

#include <vorn/ui/UI.h>

#include <vorn/core/LuaHook.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/SceneListener.h>

namespace vorn {

namespace {

ystr activeSceneFullName()
{
    return activeScene() ? activeScene()->getFullName() : ystr();
}

} // namespace

void UI::onSceneResetting()
{
    callHook("ui.OnSceneResetting");
    notifySceneLeaving();
}

void UI::onSceneReset()
{
    callHook("ui.OnSceneReset");
    notifySceneEntered();
}

void UI::onSceneTransitionBegan(const ystr& scene, const ystr& transition, float duration)
{
    callHook("ui.OnSceneTransitionBegan", scene, transition, LuaInterface::spaced(duration));
}

ystr UI::onSceneChanging(const ystr& target)
{
    currentSceneName = activeSceneFullName();
    yarray<ystr> results;
    callHookWithResults("ui.OnSceneChanging", results, target, currentSceneName);
    notifySceneLeaving();
    return results.empty() ? ystr() : results[0];
}

void UI::onSceneChanged()
{
    callHook("ui.OnSceneChanged", activeSceneFullName(), currentSceneName);
    notifySceneEntered();
}

void UI::onSceneTransitionEnded()
{
    callHook("ui.OnSceneTransitionEnded");
}

void UI::onSceneActivating(const ystr& scene)
{
    callHook("ui.OnSceneActivating", scene);
}

void UI::onSceneActivated(const ystr& scene)
{
    callHook("ui.OnSceneActivated", scene);
}

} // namespace vorn
