// The UI root's scene notifications: each calls the game's hook in the table `ui` when it exists.
// Scene names go into the statements as escaped literals. Resets and changes are passed on to the
// scene listeners (the developer panel's Scene tab forgets the names the old run of the scene
// registered, and shows the new run's).

#include <vorn/ui/UI.h>

#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/SceneListener.h>

namespace {

ystr literal(const ystr& text)
{
    return LuaInterface::stringLiteral(text);
}

ystr activeSceneFullName()
{
    return activeScene ? activeScene->getFullName() : ystr();
}

} // namespace

void UI::onSceneResetting()
{
    if (hasHook("ui.OnSceneResetting"))
        runLua("ui.OnSceneResetting()");
    notifySceneLeaving();
}

void UI::onSceneReset()
{
    if (hasHook("ui.OnSceneReset"))
        runLua("ui.OnSceneReset()");
    notifySceneEntered();
}

void UI::onSceneTransitionBegan(const ystr& scene, const ystr& transition, float duration)
{
    if (hasHook("ui.OnSceneTransitionBegan"))
        runLua("ui.OnSceneTransitionBegan(" + literal(scene) + "," + literal(transition) +
               ystr::format(", %f)", duration));
}

ystr UI::onSceneChanging(const ystr& target)
{
    currentSceneName = activeSceneFullName();
    yarray<ystr> results;
    if (hasHook("ui.OnSceneChanging"))
        runLuaWithResults("return ui.OnSceneChanging(" + literal(target) + "," + literal(currentSceneName) + ")",
                          results);
    notifySceneLeaving();
    return results.empty() ? ystr() : results[0];
}

void UI::onSceneChanged()
{
    if (hasHook("ui.OnSceneChanged"))
        runLua("ui.OnSceneChanged(" + literal(activeSceneFullName()) + "," + literal(currentSceneName) + ")");
    notifySceneEntered();
}

void UI::onSceneTransitionEnded()
{
    if (hasHook("ui.OnSceneTransitionEnded"))
        runLua("ui.OnSceneTransitionEnded()");
}

void UI::onSceneActivating(const ystr& scene)
{
    if (hasHook("ui.OnSceneActivating"))
        runLua("ui.OnSceneActivating(" + literal(scene) + ")");
}

void UI::onSceneActivated(const ystr& scene)
{
    if (hasHook("ui.OnSceneActivated"))
        runLua("ui.OnSceneActivated(" + literal(scene) + ")");
}
