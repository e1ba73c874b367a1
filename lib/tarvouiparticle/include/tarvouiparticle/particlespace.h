#pragma once
// Objects that show parts of a ParticleSystem object's system elsewhere in the tree: a ParticleSpace
// runs and draws one space ("system_object" names the ParticleSystem object, "space" the space), a
// ParticleEmitter makes one emitter follow its place, turn and scale relative to a ParticleSpace
// ("space_object" and "emitter"). Both find their parts by name on each update and bind again when a
// name changes or a part went away.

#include <tarvoui/object.h>
#include <vtypes/vector2.h>
#include <vtypes/vector3.h>

namespace tarvoparticle {
class Emitter;
class Space;
}  // namespace tarvoparticle

namespace tarvouiparticle {

class ParticleEmitter;
class ParticleSystem;

class ParticleSpace : public tarvoui::Object {
public:
    ParticleSpace(const ystr& name, vtypes::Rectangle rect);
    ~ParticleSpace() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    void notifyEvent(const ystr& type, tarvoui::EventInfo* args) override;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;
    void drawContent() override;

    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    ParticleSystem* getSystemObject() const { return systemObject; }
    tarvoparticle::Space* getBoundSpace() const { return boundSpace; }
    const yarray<ParticleEmitter*>& getEmitterObjects() const { return emitterObjects; }

private:
    friend class ParticleEmitter;
    friend class ParticleSystem;

    void bindSystemObject();
    void bindSpace();
    // Leaves the system object's list and forgets the space and the emitters bound through it.
    void dropSystemObject();
    // Forgets the bound space and the emitters of the emitter objects.
    void unbindSpace();

    ParticleSystem* systemObject = nullptr;
    tarvoparticle::Space* boundSpace = nullptr;
    ystr systemObjectName;
    ystr spaceName;
    yarray<ParticleEmitter*> emitterObjects;  // not owned
};

class ParticleEmitter : public tarvoui::Object {
public:
    ParticleEmitter(const ystr& name, vtypes::Rectangle rect);
    ~ParticleEmitter() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    // "EnabledChanged" passes the enabled state on to the bound emitter at once.
    void notifyEvent(const ystr& type, tarvoui::EventInfo* args) override;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;
    // Moves, turns and scales the emitter after this object; draws nothing.
    void drawContent() override;

    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    ParticleSpace* getSpaceObject() const { return spaceObject; }
    tarvoparticle::Emitter* getBoundEmitter() const { return boundEmitter; }

private:
    friend class ParticleSpace;

    void bindSpaceObject();
    void bindEmitter();
    void dropSpaceObject();
    void syncEmitter();
    void applyEnabled();

    ParticleSpace* spaceObject = nullptr;
    tarvoparticle::Emitter* boundEmitter = nullptr;
    ystr spaceObjectName;
    ystr emitterName;
    // The placement of the object and the emitter's values when it was bound.
    vtypes::Vector2 bindCenter;
    float bindAngle = 0.0f;
    vtypes::Vector3 bindPosition;
    vtypes::Vector3 bindDirectionMin;
    vtypes::Vector3 bindDirectionMax;
    vtypes::Vector2 bindSizeMin;
    vtypes::Vector2 bindSizeMax;
};

}  // namespace tarvouiparticle
