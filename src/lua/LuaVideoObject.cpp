// The script class object.VideoObject: play, pause and stop an engine video object.

#include <vorn/lua/LuaInterface.h>
#include <vorn/objects/EngineObjects.h>

#include <videoplayer/TheoraTimer.h>
#include <videoplayer/TheoraVideoClip.h>

namespace vorn {

namespace {
namespace luavideoobject {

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

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"object.VideoObject.play", play, anyArguments("object"), "plays a video object's clip"},
    {"object.VideoObject.pause", pause, anyArguments("object"), "pauses a video object's clip"},
    {"object.VideoObject.stop", stop, anyArguments("object"), "stops a video object's clip at its first frame"},
};

} // namespace luavideoobject
} // namespace

void LuaInterface::registerVideoObjectFunctions()
{
    registerFunctions(luavideoobject::scriptFunctions);
}

} // namespace vorn
