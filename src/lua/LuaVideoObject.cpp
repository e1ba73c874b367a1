// The script class object.VideoObject: play, pause and stop an engine video object.

#include <vorn/EngineObjects.h>
#include <vorn/LuaInterface.h>

#include <videoplayer/TheoraTimer.h>
#include <videoplayer/TheoraVideoClip.h>

namespace LuaInterface {

// object.VideoObject.play(object): the clip's timer runs on; without a clip nothing happens.
class play : public LuaCppFunction {
protected:
    void execute() override
    {
        if (TheoraVideoClip* clip = getObjectArg<VornVideoObject>(L, 1)->getClip())
            clip->getTimer()->play();
    }
};

// object.VideoObject.pause(object): the clip's timer holds.
class pause : public LuaCppFunction {
protected:
    void execute() override
    {
        if (TheoraVideoClip* clip = getObjectArg<VornVideoObject>(L, 1)->getClip())
            clip->getTimer()->pause();
    }
};

// object.VideoObject.stop(object): paused, its frames dropped and back at frame 0.
class stop : public LuaCppFunction {
protected:
    void execute() override { getObjectArg<VornVideoObject>(L, 1)->stop(); }
};

} // namespace LuaInterface

namespace {

template <class Function>
int callFunction(lua_State* L)
{
    Function function;
    return function.call(L);
}

} // namespace

void LuaInterface::registerVideoObjectFunctions()
{
    registerFunction(callFunction<play>, "object.VideoObject.play");
    registerFunction(callFunction<pause>, "object.VideoObject.pause");
    registerFunction(callFunction<stop>, "object.VideoObject.stop");
}
