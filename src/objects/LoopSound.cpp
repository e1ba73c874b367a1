/*
 * Ties a looping sound to the lifetime of an object. Attaching the object or naming a sound only
 * marks it active; update does the actual start, once script loading is over, by acquiring a
 * PlayingLoopSound entry and playing it with the fade-in time. Later updates steer the entry's
 * target gain, so a pausable sound goes silent while the session is paused. The destructor gives
 * the entry back with the fade-out time.
 */
#include <vorn/objects/LoopSound.h>

#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>
#include <yktypes/exceptions.h>

namespace vorn {

using tarvoui::PropertyDescription;
using tarvoui::PropertyDescriptions;
namespace text = tarvoui::propertytext;

LoopSound::LoopSound(const ystr& name, vtypes::Rectangle rect) : tarvoui::Object(name, rect) {}

LoopSound::~LoopSound()
{
    if (entry)
        PlayingLoopSound::release(entry, fadeOutTime);
}

tarvoui::Object* LoopSound::create(const ystr& name, vtypes::Rectangle rect)
{
    return new LoopSound(name, rect);
}

const PropertyDescriptions& LoopSound::propertyDescriptions()
{
    static const PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        tarvoui::Object::propertyDescriptions(), {{"sound", PropertyDescription::String},
                                                  {"fadeTime", PropertyDescription::Float},
                                                  {"fadeInTime", PropertyDescription::Float},
                                                  {"fadeOutTime", PropertyDescription::Float},
                                                  {"pausable", PropertyDescription::Bool},
                                                  {"gain", PropertyDescription::Float}});
    return list;
}

PropertyDescriptions LoopSound::getPropertyDescriptions() const
{
    return propertyDescriptions();
}

ystr LoopSound::getProperty(const ystr& name) const
{
    if (name == "sound")
        return sound;
    // One name stands for both fades: writing it sets the two alike, reading it gives their mean,
    // so fades of 1 and 3 read as 2.
    if (name == "fadeTime")
        return text::fromFloat((fadeInTime + fadeOutTime) * 0.5f);
    if (name == "fadeInTime")
        return text::fromFloat(fadeInTime);
    if (name == "fadeOutTime")
        return text::fromFloat(fadeOutTime);
    if (name == "pausable")
        return text::fromBool(pausable);
    if (name == "gain")
        return text::fromFloat(gain);
    // Can be read here but is not in the property list, and it is empty until an entry has been
    // acquired.
    if (name == "category")
        return entry ? entry->getCategory() : ystr();
    return tarvoui::Object::getProperty(name);
}

bool LoopSound::setProperty(const ystr& name, const ystr& value)
{
    if (name == "sound") {
        // disable ignores an empty name, so it has to run while the old one is still in place.
        // Without a parent the object waits for AttachedToObject to enable it.
        if (!sound.empty())
            disable();
        sound = value;
        if (getParent())
            enable();
    } else if (name == "fadeTime") {
        fadeInTime = fadeOutTime = text::toFloat(value);
    } else if (name == "fadeInTime") {
        fadeInTime = text::toFloat(value);
    } else if (name == "fadeOutTime") {
        fadeOutTime = text::toFloat(value);
    } else if (name == "pausable") {
        pausable = text::toBool(value);
    } else if (name == "gain") {
        gain = text::toFloat(value);
        // A pause holding the sound silent keeps it so; the new gain applies when the pause ends.
        if (entry && !(pausable && session().paused))
            entry->setTarget(gain, 2.0f);
    } else {
        return tarvoui::Object::setProperty(name, value);
    }
    return true;
}

void LoopSound::notifyEvent(const ystr& type, tarvoui::EventInfo*)
{
    if (type == tarvoui::Event::AttachedToObject)
        enable();
}

// A name with a dot is taken as complete. Otherwise the dataset's name goes in front: "rain" in
// dataset "harbor" becomes "harbor.rain", and without a dataset it stays "rain".
ystr LoopSound::getQualifiedSoundName() const
{
    if (sound.find('.') != ystr::npos)
        return sound;
    tarvoui::Dataset* owner = getDataset();
    return owner ? owner->getName() + "." + sound : sound;
}

bool LoopSound::enable()
{
    if (sound.empty())
        return false;
    active = true;
    return true;
}

void LoopSound::disable()
{
    if (!sound.empty())
        active = false;
}

void LoopSound::update(float)
{
    if (needsStart) {
        if (!active)
            return;
        if (scriptHost() && scriptHost()->isLoading())
            return;
        // Cleared before the attempt, so a sound that fails to start is not tried again, with a
        // new error, on every update.
        needsStart = false;
        try {
            entry = PlayingLoopSound::acquire(getQualifiedSoundName(), this);
            entry->play(fadeInTime, gain);
        } catch (const yktypes::exception& e) {
            // The object stays silent; the game goes on with the error on the error screen.
            if (entry) {
                // play can throw after acquire has succeeded. The entry is then returned at once
                // and nulled, so the destructor does not release it a second time.
                PlayingLoopSound::release(entry, 0.0f);
                entry = nullptr;
            }
            if (scriptHost())
                scriptHost()->showError(e.getMessage());
            return;
        }
    }
    // Also reached in the update that starts the sound, so one started during a pause is turned to
    // silence straight away. The target is set only when it differs, not on every frame.
    if (active && pausable && entry) {
        const float wanted = session().paused ? 0.0f : PlayingLoopSound::clampGain(gain);
        if (entry->targetGain != wanted)
            entry->setTarget(wanted, 2.0f);
    }
}

} // namespace vorn
