#pragma once
// Affectors change the particles of a space while they live. This is their base, the list of
// affectors that systems and spaces keep, and the base of the affectors placed in a space.

#include <tarvoparticle/particle.h>
#include <tarvoparticle/properties.h>

namespace tarvoparticle {

class Space;

class Affector {
public:
    // An empty name is replaced by "Affector" and the next number, whatever the kind.
    explicit Affector(const ystr& name);
    virtual ~Affector();

    virtual PropertyList getPropertyDescriptions() const;
    // Changes one particle over `timeDelta` seconds; a displacement is added to `movement`, which the
    // space applies after every affector has run.
    virtual void update(Particle& particle, float timeDelta, vtypes::Vector3& movement);
    // Debug drawing; nothing by default.
    virtual void draw();
    // "name" and "randomness"; any other name is a warning and gives the empty text (false to set).
    virtual ystr getProperty(const ystr& property) const;
    virtual bool setProperty(const ystr& property, const ystr& value);

    ystr getName() const { return name; }
    // The factor one update applies: the minimum of "randomness" when both ends are equal, else a
    // random value in [min, max).
    float randomFactor() const { return randomness.min == randomness.max ? randomness.min : randomInRange(); }

    // The space the affector is being applied in, set by the space before every update.
    Space* getSpace() const { return space; }
    void setSpace(Space* value) { space = value; }

protected:
    // min + (max - min) * a random value in [0, 1).
    float randomInRange() const;
    // Logs that the property does not exist.
    void warnUnknown(const ystr& property) const;

    ystr name;
    RangeFloat randomness{1.0f, 1.0f};
    Space* space = nullptr;
};

// Affectors in a system, in insertion order. The container does not own them.
class AffectorContainer {
public:
    virtual ~AffectorContainer();

    // False when the affector is already in the list.
    bool addAffector(Affector* affector);
    // The first affector of that name, or null.
    Affector* getAffector(const ystr& name) const;
    const yarray<Affector*>& getAffectors() const { return affectors; }

protected:
    yarray<Affector*> affectors;
};

namespace Affectors {

// An affector with a position relative to its space and a radius.
class Space : public Affector {
public:
    explicit Space(const ystr& name);

    PropertyList getPropertyDescriptions() const override;
    ystr getProperty(const ystr& property) const override;
    bool setProperty(const ystr& property, const ystr& value) override;

    vtypes::Vector3 getPosition() const { return position; }
    float getRadius() const { return radius; }

protected:
    // The centre in the coordinates of the particles: the position plus that of the current space.
    vtypes::Vector3 centre() const;

    vtypes::Vector3 position;
    float radius = 10.0f;
};

}  // namespace Affectors

}  // namespace tarvoparticle
