#pragma once
// Script callbacks bound to UI objects and timers: a piece of Lua text, or a Lua function with its
// arguments, run when the bound event fires. Script errors never leave them: a text's errors are shown
// by the scene or the UI root that runs it, a function's call error on the error screen.

#include <functional>

#include <tarvoui/event.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace vorn {

class Scene;

namespace LuaInterface {

// Runs Lua text. Every "%s" in it becomes the name of the object the event fired on, as a
// double-quoted literal; without an object the text runs unchanged.
class LuaCallbackEvent : public tarvoui::Event {
public:
    // The text runs in the scene's environment, or in the global one when scene is null.
    LuaCallbackEvent(const ystr& code, Scene* scene) : code(code), scene(scene) {}
    void execute(tarvoui::EventInfo* info) override;

    // Asked first whenever the event fires, before any Lua: false and the text does not run.
    std::function<bool()> onStart;
    ystr code;
    Scene* scene;
};

// Calls a Lua function with stored arguments under debug.traceback. The function and the arguments
// are kept as references in the Lua registry, owned by the event and released by its destructor.
class LuaFunctionCallbackEvent : public tarvoui::Event {
public:
    // functionRef and argumentRefs are registry references (luaL_ref); the event takes them over.
    LuaFunctionCallbackEvent(int functionRef, const yarray<int>& argumentRefs)
        : functionRef(functionRef), argumentRefs(argumentRefs)
    {
    }
    ~LuaFunctionCallbackEvent() override;
    LuaFunctionCallbackEvent(const LuaFunctionCallbackEvent&) = delete;
    LuaFunctionCallbackEvent& operator=(const LuaFunctionCallbackEvent&) = delete;
    void execute(tarvoui::EventInfo* info) override;

    // Asked first whenever the event fires, before any Lua: tells whoever bound it that its call
    // begins, and false skips everything below.
    std::function<bool()> onStart;
    // Lua text run before and after the call when not empty.
    ystr preCode;
    ystr extraCode;
    // Run last, after the extra code.
    std::function<void()> onFinish;
    int functionRef;
    yarray<int> argumentRefs;
};

} // namespace LuaInterface

} // namespace vorn
