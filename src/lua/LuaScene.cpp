// The script namespace scene.

#include <vorn/Chapter.h>
#include <vorn/LuaInterface.h>
#include <vorn/Scene.h>
#include <vorn/Session.h>
#include <yktypes/log.h>

namespace {

// scene._queued_reset(name): resets the scene of that name in the active scene's chapter.
int queuedReset(lua_State* L)
{
    const ystr name = lua_gettop(L) >= 1 ? ystr(LuaInterface::toString(L, 1)) : ystr();
    Chapter* chapter = activeScene ? activeScene->getChapter() : nullptr;
    Scene* scene = nullptr;
    if (chapter) {
        auto it = chapter->getScenes().find(name);
        if (it != chapter->getScenes().end())
            scene = it->second;
    }
    if (!scene) {
        yktypes::Log::write("vorn", "queued_reset: failed to reset scene '" + name + "', scene not found in chapter '" +
                                        (chapter ? chapter->getName() : ystr()) + "'",
                            4);
        return 0;
    }
    scene->reset();
    return 0;
}

// scene._queued_switchScene(name, time, effect): the switch request the queued command makes.
int queuedSwitchScene(lua_State* L)
{
    const ystr name = lua_gettop(L) >= 1 ? ystr(LuaInterface::toString(L, 1)) : ystr();
    const float time = lua_isnumber(L, 2) ? float(lua_tonumber(L, 2)) : 0.0f;
    const ystr effect = lua_gettop(L) >= 3 && !lua_isnil(L, 3) ? ystr(LuaInterface::toString(L, 3)) : ystr();
    ystr failure;
    try {
        switchScene(name, effect, time, "");
        return 0;
    } catch (const yktypes::exception& e) {
        failure = e.getMessage();
    }
    LuaInterface::raiseError(L, "Error while switching scene: " + failure);
}

} // namespace

void LuaInterface::registerSceneFunctions()
{
    registerFunction(guarded<queuedReset>, "scene._queued_reset");
    registerFunction(guarded<queuedSwitchScene>, "scene._queued_switchScene");
}
