// The script class object.VideoObject: play, pause and stop an engine video object.

#include <vorn/EngineObjects.h>
#include <vorn/LuaInterface.h>

#include <videoplayer/TheoraTimer.h>
#include <videoplayer/TheoraVideoClip.h>

namespace {

using LuaInterface::getObjectArg;

// object.VideoObject.play(object): the clip's timer runs on; without a clip nothing happens.
int play(lua_State* L)
{
    if (TheoraVideoClip* clip = getObjectArg<VornVideoObject>(L, 1)->getClip())
        clip->getTimer()->play();
    return 0;
}

// object.VideoObject.pause(object): the clip's timer holds.
int pause(lua_State* L)
{
    if (TheoraVideoClip* clip = getObjectArg<VornVideoObject>(L, 1)->getClip())
        clip->getTimer()->pause();
    return 0;
}

// object.VideoObject.stop(object): paused, its frames dropped and back at frame 0.
int stop(lua_State* L)
{
    getObjectArg<VornVideoObject>(L, 1)->stop();
    return 0;
}

} // namespace

void LuaInterface::registerVideoObjectFunctions()
{
    registerFunction(guarded<play>, "object.VideoObject.play");
    registerFunction(guarded<pause>, "object.VideoObject.pause");
    registerFunction(guarded<stop>, "object.VideoObject.stop");
}
