#pragma once
// A space: the simulation unit of a system. It owns its emitters and every particle they spawn,
// applies its affectors to the live particles each step, retires dead ones and draws its emitters.

#include <cstdint>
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
    // The work one update may do, in particle steps: a particle aged in a step, or moved in it by one
    // affector. Once an update has used it up, its remaining steps (pre-update steps included) are
    // dropped with their time (with a warning, once per space); the first step of each space's update
    // always runs, so a space is never frozen.
    static constexpr std::int64_t kWorkPerUpdate = 1000000;
    struct WorkBudget {
        std::int64_t left = kWorkPerUpdate;
    };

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

    // Advances the space by `timeDelta` seconds: one step, or as many fixed steps as the time allows,
    // within a budget of its own.
    void update(float timeDelta);
    // The same within a budget shared with other spaces (the system's spaces share one per update).
    void update(float timeDelta, WorkBudget& budget);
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
    class BudgetScope;
    // The body of update: the steps the time asks for, as far as the budget in use allows.
    void advance(float timeDelta);
    // Whether the budget in use allows another step; logs the first cut.
    bool mayStep();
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
    WorkBudget* budget = nullptr;  // the budget of the update in progress
    bool firstStep = false;        // the update in progress has not stepped yet
    bool workCut = false;          // the warning about the used-up budget was logged
};

}  // namespace tarvoparticle
