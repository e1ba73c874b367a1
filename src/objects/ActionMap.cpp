/*
 * Names each map after its file, without folder or extension, and has load() and unload() set the
 * loaded flag and idle time together.
 */
#include <vorn/ActionMap.h>

#include <yktypes/path.h>
#include <yktypes/stream.h>

ActionMap::ActionMap(const ystr& path)
    : name(yktypes::FileBase::withoutExtension(yktypes::Dir::baseName(path))), path(path)
{
}

ActionMap::~ActionMap() = default;

void ActionMap::load()
{
    loaded = true;
    idleTime = kIdleUnloadTime;
}

void ActionMap::unload()
{
    loaded = false;
    idleTime = 0.0f;
}
