/*
 * Steps a group of emitters and their particles through time. An update is cut into fixed steps or
 * taken whole, and each step ages and moves the particles, lets the emitters spawn, then deletes
 * the dead. A work budget shared by nested updates limits how much one update can do. The space
 * owns its particles and emitters, while each emitter holds pointers to the same particles, so
 * they must leave the emitters' lists before they are deleted.
 */
#include <tarvoparticle/space.h>

#include <cmath>
#include <optional>

#include <tarvo/valuetext.h>
#include <tarvoparticle/emitter.h>
#include <yktypes/log.h>

#include "propertylists.h"

namespace tarvoparticle {

Space::Space(const ystr& name) : SpaceObject(name, "Space") {}

// Emitters, affectors and particles are not taken over, so the copy starts empty and two spaces
// never delete the same objects.
Space::Space(const Space& other)
    : SpaceObject(other),
      AffectorContainer(),
      preUpdate(other.preUpdate),
      fixedTimeStep(other.fixedTimeStep),
      up(other.up),
      preUpdated(other.preUpdated) {}

Space::~Space() {
    for (Emitter* emitter : emitters)
        delete emitter;
    for (Particle* particle : particles)
        delete particle;
}

PropertyList Space::getPropertyDescriptions() const {
    static const PropertyList own{{"pre_update", PropertyDescription::Float},
                                  {"fixed_time_step", PropertyDescription::Float},
                                  {"up", PropertyDescription::Vector3}};
    return extendList(SpaceObject::getPropertyDescriptions(), own);
}

bool Space::setProperty(const ystr& property, const ystr& value) {
    if (property == "pre_update") {
        preUpdate = text::readFloat(value);
        // Only the upper end is limited; zero and negative values are kept and simply make
        // preUpdateOnce do nothing.
        if (preUpdate > kMaxPreUpdate) {
            yktypes::Log::warnf(kLogTag, "Space '%s': pre_update %f cut to %f seconds.", name.c_str(), preUpdate,
                                kMaxPreUpdate);
            preUpdate = kMaxPreUpdate;
        }
        return true;
    }
    if (property == "fixed_time_step") {
        fixedTimeStep = text::readFloat(value);
        return true;
    }
    if (property == "up") {
        up = tarvo::stringToVector3(value);
        return true;
    }
    return SpaceObject::setProperty(property, value);
}

// On success the space takes ownership and deletes the emitter in its destructor. The duplicate
// test prevents a second entry, which would be updated and deleted twice.
bool Space::addEmitter(Emitter* emitter) {
    if (emitters.contains(emitter))
        return false;
    emitters.push_back(emitter);
    emitter->setSpace(this);
    return true;
}

// Puts a budget in use for the length of an update (an affector's callback may throw).
class Space::BudgetScope {
public:
    // Saves the budget and first-step flag in use, so that the destructor can put them back even
    // when an exception ends the update.
    BudgetScope(Space& space, WorkBudget& budget)
        : space(space), outer(space.budget), outerFirstStep(space.firstStep) {
        space.budget = &budget;
        space.firstStep = true;
    }
    ~BudgetScope() {
        space.budget = outer;
        space.firstStep = outerFirstStep;
    }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    Space& space;
    WorkBudget* outer;
    bool outerFirstStep;
};

void Space::update(float timeDelta) {
    if (budget) {  // the pre-update, inside a step of an update
        advance(timeDelta);
        return;
    }
    WorkBudget own;
    update(timeDelta, own);
}

void Space::update(float timeDelta, WorkBudget& shared) {
    BudgetScope scope(*this, shared);
    advance(timeDelta);
}

bool Space::mayStep() {
    if (!budget)
        return true;
    // The first step of an update may run even with nothing left, so a space sharing a spent
    // budget still moves on by one step.
    if (firstStep || budget->left > 0) {
        firstStep = false;
        return true;
    }
    if (!workCut) {
        yktypes::Log::warnf(kLogTag,
                            "Space '%s': an update used up its budget of %lld particle steps; the rest of its "
                            "time is dropped.",
                            name.c_str(), static_cast<long long>(kWorkPerUpdate));
        workCut = true;
    }
    return false;
}

void Space::advance(float timeDelta) {
    if (!enabled)
        return;
    // Without a positive fixed step the whole time goes into a single step.
    if (!(fixedTimeStep > 0.0f)) {
        if (mayStep())
            updateStep(timeDelta);
        return;
    }
    // With a fixed step of 0.25 and 0.6 accumulated, 2.4 steps are due: two run and about 0.1
    // waits for the next update.
    accumulator += timeDelta;
    const float due = accumulator / fixedTimeStep;
    // The range is tested before the cast: a value that is not a number gives 0 steps, and one too
    // large gives -1 as a mark for the branch below.
    int steps = due >= 1.0f ? (due <= static_cast<float>(kMaxStepsPerUpdate) ? static_cast<int>(due) : -1) : 0;
    if (steps < 0) {
        if (!stepsCapped) {
            yktypes::Log::warnf(kLogTag, "Space '%s': more than %d steps of %f seconds in one update; the rest is dropped.",
                                name.c_str(), kMaxStepsPerUpdate, fixedTimeStep);
            stepsCapped = true;
        }
        steps = kMaxStepsPerUpdate;
        accumulator = std::fmod(accumulator, fixedTimeStep);
    } else {
        accumulator -= static_cast<float>(steps) * fixedTimeStep;
    }
    if (!(accumulator >= 0.0f) || std::isinf(accumulator))  // negative, infinite or not a number
        accumulator = 0.0f;
    // The time of all steps has already left the accumulator, so steps refused by mayStep are not
    // made up later.
    for (int i = 0; i < steps && mayStep(); ++i)
        updateStep(fixedTimeStep);
}

void Space::preUpdateOnce() {
    // Set before any stepping, because the updates below lead back to updateStep, which would
    // otherwise start the pre-update again without end.
    preUpdated = true;
    if (!(preUpdate > 0.0f))
        return;
    // A step called on its own (not through update) still keeps its pre-update within a budget.
    WorkBudget own;
    std::optional<BudgetScope> scope;
    if (!budget)
        scope.emplace(*this, own);
    const int steps = static_cast<int>(preUpdate * 10.0f);
    for (int i = 0; i < steps; ++i)
        update(0.05f);
    if (preUpdate != static_cast<float>(steps)) {
        const float rest = std::fmod(preUpdate, 0.05f);
        if (rest > 0.0f)
            update(rest);
    }
}

void Space::moveParticle(Particle& particle, float timeDelta) {
    vtypes::Vector3 movement;
    for (Affector* affector : affectors) {
        affector->setSpace(this);
        affector->update(particle, timeDelta, movement);
    }
    particle.position += movement + particle.direction * timeDelta;
}

// The budget pays one unit per particle plus one per affector on it: 100 particles and two
// affectors cost 300.
void Space::updateStep(float timeDelta) {
    if (!preUpdated)
        preUpdateOnce();
    for (Particle* particle : particles) {
        // The timer advances first, so a particle that dies in this step is no longer moved.
        particle->timer += timeDelta;
        if (particle->isAlive())
            moveParticle(*particle, timeDelta);
    }
    // Emitters run after the movement, so a new particle moves only by its own time offset and not
    // by the whole step as well.
    for (Emitter* emitter : emitters)
        emitter->update(timeDelta);
    // Counted before the dead leave: a particle spawned dead in this step was moved all the same.
    if (budget)
        budget->left -= static_cast<std::int64_t>(particles.size()) * static_cast<std::int64_t>(1 + affectors.size());
    retireDead();
}

void Space::retireDead() {
    if (particles.empty() || particles.front()->isAlive())
        return;
    // A particle spawned dead in this step may be deleted below while its emitter still lists it:
    // every emitter first forgets its dead front particles, which include every particle deleted here.
    for (Emitter* emitter : emitters)
        emitter->dropDeadParticles();
    while (!particles.empty() && !particles.front()->isAlive()) {
        delete particles.front();
        particles.pop_front();
    }
}

void Space::addNewParticle(Particle* particle, float timeOffset) {
    // Listed before it is moved, so that the space still owns and later deletes it if an affector
    // throws.
    particles.push_back(particle);
    moveParticle(*particle, timeOffset);
}

void Space::reset() {
    // The emitters hold dangling pointers from here until their own reset clears them, so nothing
    // may read their lists in between.
    for (Particle* particle : particles)
        delete particle;
    particles.clear();
    preUpdated = false;
    for (Emitter* emitter : emitters)
        emitter->reset();
}

void Space::draw(const tarvo::Color& colour, const vtypes::Vector2& offset) {
    if (!visible || colour.a == 0)
        return;
    // White would leave colours unchanged, so the untinted path saves a multiplication per
    // particle.
    const bool white = colour == tarvo::Color(255, 255, 255, 255);
    for (Emitter* emitter : emitters) {
        if (white)
            emitter->draw(offset);
        else
            emitter->draw(offset, colour);
    }
}

}  // namespace tarvoparticle
