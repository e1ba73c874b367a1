#pragma once
// Looping sounds: an invisible object ("LoopSound") that keeps a looping sound playing while it lives
// in an object tree.
//
// The object owns no player. It holds a share in a PlayingLoopSound record of the engine-wide list
// (vorn/core/PlayingLoopSound.h): when the object dies its record fades the sound out and is destroyed
// once silent; a new object asking for the same sound meanwhile takes the record over and fades it back
// in.

#include <tarvoui/object.h>
#include <vorn/core/PlayingLoopSound.h>
#include <yktypes/ystr.h>

namespace vorn {

class LoopSound : public tarvoui::Object, public LoopSoundOwner {
public:
    LoopSound(const ystr& name, vtypes::Rectangle rect);
    ~LoopSound() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    void notifyEvent(const ystr& type, tarvoui::EventInfo* args) override;
    ystr getClassName() const override { return "LoopSound"; }
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    // Starts the sound on the first update outside the loading screen and follows the pause; children of
    // a LoopSound are not updated.
    void update(float timeDelta) override;

    // The object's list: Object's, then "sound", "fadeTime", "fadeInTime", "fadeOutTime", "pausable", "gain".
    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    // The "sound" property as set.
    const ystr& getSoundName() const { return sound; }
    // A name without "." belongs to the object's dataset ("<dataset>.<name>"); a dotted one is kept.
    ystr getQualifiedSoundName() const;
    // With a sound name: becomes active; returns whether there is a name.
    bool enable();
    void disable();

    PlayingLoopSound* getEntry() const { return entry; }
    bool isActive() const { return active; }
    void forgetLoopSoundRecord() override { entry = nullptr; }

    bool needsStart = true;
    // The record in use; the record clears it before it is destroyed without this object.
    PlayingLoopSound* entry = nullptr;
    bool pausable = false;
    bool active = false;
    ystr sound;
    float fadeInTime = 0.5f;
    float fadeOutTime = 0.5f;
    float gain = 1.0f;
};

} // namespace vorn
