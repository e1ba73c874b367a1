/*
 * Adapts video playback to the engine and lists the object types it offers. A video keeps the
 * speed its script asked for apart from the speed it plays at, which also includes the host's time
 * factor, and it stops with the session when it sits under a pausable object. The table at the end
 * pairs class names with the functions that create them.
 */
#include <vorn/objects/EngineObjects.h>

#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>
#include <vorn/objects/ActionMapObject.h>
#include <vorn/objects/InventoryPane.h>
#include <vorn/objects/LineObject.h>
#include <vorn/objects/LoopSound.h>


#include <videoplayer/TheoraTimer.h>
#include <videoplayer/TheoraVideoClip.h>

namespace vorn {

namespace {

// The debug overlay's time warp, which a video with a sound track follows through its speed.
float debugTimeFactor()
{
    return scriptHost() ? scriptHost()->getTimeFactor() : 1.0f;
}

} // namespace

void collectVideoObjects(tarvoui::Object* object, yarray<VornVideoObject*>& list)
{
    tarvoui::collectObjectsOfType(object, list);
}

tarvoui::Object* VornVideoObject::create(const ystr& name, vtypes::Rectangle rect)
{
    return new VornVideoObject(name, rect);
}

ystr VornVideoObject::getClassName() const
{
    return "VideoObject";
}

ystr VornVideoObject::getProperty(const ystr& name) const
{
    if (name == "speed")
        return ystr::format("%f", speed);
    return VideoObject::getProperty(name);
}

bool VornVideoObject::setProperty(const ystr& name, const ystr& value)
{
    if (name != "speed")
        return VideoObject::setProperty(name, value);
    // The unscaled value is kept, so reading the property gives back what was set: with 0.5 and a
    // time factor of 2 the video runs at 1.0, yet the property still reads 0.5.
    speed = value.toFloat();
    // Sets the clip timer's speed too when there is a clip.
    setSpeed(scaledSpeed(speed));
    return true;
}

float VornVideoObject::scaledSpeed(float value)
{
    return getPlayer() ? value * debugTimeFactor() : value;
}

void VornVideoObject::update(float timeDelta)
{
    VideoObject::update(timeDelta);
    if (!getPlayer())
        return;
    // Worked out anew on each update because the time factor can change while the video plays. The
    // timer is touched only when its speed really differs.
    const float scaled = speed * debugTimeFactor();
    VideoObject::speed = scaled;
    if (TheoraVideoClip* clip = getClip(); clip && clip->getTimer()->getSpeed() != scaled)
        clip->getTimer()->setSpeed(scaled);
}

bool VornVideoObject::isPaused()
{
    // The search up the tree runs once: -1 means not yet looked, then 0 or 1 is kept. The object
    // must therefore be in its final place before the first call, as a later move is not noticed.
    if (pausableAncestor == -1) {
        pausableAncestor = 0;
        for (tarvoui::Object* parent = getParent(); parent; parent = parent->getParent()) {
            if (dynamic_cast<PausableObject*>(parent)) {
                pausableAncestor = 1;
                break;
            }
        }
    }
    if (pausableAncestor == 1 && session().paused)
        return true;
    return VideoObject::isPaused();
}

tarvoui::Object* VornImageBox::create(const ystr& name, vtypes::Rectangle rect)
{
    return new VornImageBox(name, rect);
}

// The size is fixed in the declaration, so a new type needs the count changed along with its row.
const EngineObjectType engineObjectTypes[11] = {
    {"PausableObject", &PausableObject::create},
    {"LineObject", &LineObject::create},
    {"LoopSound", &LoopSound::create},
    {"DraggableContainer", &DraggableContainer::create},
    {"HiddenObject", &HiddenObject::create},
    {"ItemReceiver", &ItemReceiver::create},
    {"InventoryPane", &InventoryPane::create},
    {"ActionMap", &ActionMapObject::create},
    {"DelayedCall", &DelayedCall::create},
    {"ObjectDestructor", &ObjectDestructor::create},
    {"SceneSwitchDestructor", &SceneSwitchDestructor::create},
};

} // namespace vorn
