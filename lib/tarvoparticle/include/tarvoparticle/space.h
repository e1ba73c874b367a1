#pragma once
// A space: the simulation unit of a system. It owns its emitters and every particle they spawn,
// applies its affectors to the live particles each step, retires dead ones and draws its emitters.

#include <deque>

#include <tarvoparticle/activeobject.h>
#include <tarvoparticle/affector.h>
#include <vtypes/vector2.h>

namespace tarvoparticle {

class Emitter;
class System;

class Space : public SpaceObject, public AffectorContainer {
public:
    // However small fixed_time_step is, one update runs at most this many steps; the rest of the
    // time is dropped (with a warning, once per space).
    static constexpr int kMaxStepsPerUpdate = 100;
    // The longest pre_update simulated, in seconds; a longer one is cut (with a warning).
    static constexpr float kMaxPreUpdate = 10.0f;

    // An empty name is replaced by "Space" and the next number.
    explicit Space(const ystr& name);
    // Properties only: no system, affectors, emitters or particles.
    Space(const Space& other);
    Space& operator=(const Space&) = delete;
    ~Space() override;

    PropertyList getPropertyDescriptions() const override;
    // "pre_update", "fixed_time_step" and "up"; other names go to SpaceObject.
    bool setProperty(const ystr& property, const ystr& value);

    // False when the emitter is already in the space; the space owns it from now on.
    bool addEmitter(Emitter* emitter);
    yarray<Emitter*> getEmitters() const { return emitters; }

    // Advances the space by `timeDelta` seconds: one step, or as many fixed steps as the time allows.
    void update(float timeDelta);
    // One simulation step.
    void updateStep(float timeDelta);
    // Takes over a particle its emitter just created `timeOffset` seconds into the step.
    void addNewParticle(Particle* particle, float timeOffset);
    // Deletes every particle and starts the space and its emitters again.
    void reset();
    // Draws every emitter, tinted unless the colour is opaque white.
    void draw(const tarvo::Color& colour, const vtypes::Vector2& offset);

    System* getSystem() const { return system; }
    void setSystem(System* value) { system = value; }
    const std::deque<Particle*>& getParticles() const { return particles; }
    float getPreUpdate() const { return preUpdate; }
    float getFixedTimeStep() const { return fixedTimeStep; }
    vtypes::Vector3 getUp() const { return up; }
    bool isPreUpdated() const { return preUpdated; }

private:
    void preUpdateOnce();
    void moveParticle(Particle& particle, float timeDelta);
    void retireDead();

    float preUpdate = 0.0f;
    float fixedTimeStep = 0.0f;
    vtypes::Vector3 up{0.0f, 1.0f, 0.0f};
    System* system = nullptr;
    yarray<Emitter*> emitters;
    std::deque<Particle*> particles;
    bool preUpdated = false;
    float accumulator = 0.0f;
    bool stepsCapped = false;  // the warning about capped steps was logged
};

}  // namespace tarvoparticle
