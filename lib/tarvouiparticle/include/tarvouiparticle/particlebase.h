#pragma once
// The UI objects that own a particle system loaded from a particle file.
//
// ParticleBase keeps the file name ("filename", relative to the dataset's particle folder, or "filepath",
// relative to the dataset's folder) and the loaded system. Particle runs and draws its whole system;
// ParticleSystem only owns it, and ParticleSpace objects bound to it run and draw its spaces.

#include <tarvoparticle/system.h>
#include <tarvoui/object.h>

namespace tarvoparticle {
class Emitter;
}

namespace tarvouiparticle {

class ParticleSpace;

// Sizes the emitters so that the first one's emission area is w x h and the others keep their size
// relative to it; an axis of 0 or less is left alone.
void resizeEmitters(const yarray<tarvoparticle::Emitter*>& emitters, float w, float h);

class ParticleBase : public tarvoui::Object {
public:
    ParticleBase(const ystr& name, vtypes::Rectangle rect);
    ~ParticleBase() override;

    // "Resized" resizes the emitters; "SettingsChanged" (sent when the file name changes) loads the
    // file, or stops the system when both names are empty.
    void notifyEvent(const ystr& type, tarvoui::EventInfo* args) override;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    // Writing "filename" or "filepath" empties the other and loads the file at once when no system is
    // loaded; errors of the load propagate. A new name while a system is loaded keeps that system.
    bool setProperty(const ystr& name, const ystr& value) override;

    // Deletes the system.
    virtual void stopSystem();
    // Starts every space of the system again.
    virtual void resetSystem();
    // Loads the file unless a system is loaded.
    virtual void loadSystem();
    virtual void resizeSystem();

    // ParticleBase's own entries, after Object's.
    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    tarvoparticle::System* getSystem() const { return system; }
    const ystr& getFilename() const { return filename; }
    const ystr& getFilepath() const { return filepath; }
    bool isAlwaysEnabled() const { return alwaysEnabled; }

protected:
    ystr filename;
    ystr filepath;
    bool alwaysEnabled = false;
    tarvoparticle::System* system = nullptr;
};

// Runs and draws its whole system, centred on the object's rectangle.
class Particle : public ParticleBase {
public:
    Particle(const ystr& name, vtypes::Rectangle rect);
    ~Particle() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    ystr getClassName() const override;
    void update(float timeDelta) override;
    void drawContent() override;
};

// Owns a system that ParticleSpace objects show; it neither runs nor draws it itself.
class ParticleSystem : public ParticleBase {
public:
    ParticleSystem(const ystr& name, vtypes::Rectangle rect);
    // Unbinds the space objects and their emitter objects, and lets the space objects go.
    ~ParticleSystem() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    ystr getClassName() const override;
    // Both unbind the spaces and emitters first; the bound objects find them again by name.
    void stopSystem() override;
    void resetSystem() override;

    const yarray<ParticleSpace*>& getSpaceObjects() const { return spaceObjects; }

private:
    friend class ParticleSpace;
    void unbindSpaceObjects();

    yarray<ParticleSpace*> spaceObjects;  // not owned
};

}  // namespace tarvouiparticle
