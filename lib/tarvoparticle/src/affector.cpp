/*
 * Supplies what affectors share: a name, a randomness range with a draw from it, and the last stop
 * for property names that no derived kind took. It also holds the container that keeps affectors
 * in the order they were added, and the base for kinds that act around a centre within a radius.
 */
#include <tarvoparticle/affector.h>

#include <tarvo/valuetext.h>
#include <tarvoparticle/space.h>
#include <yktypes/log.h>
#include <yktypes/random.h>

#include "propertylists.h"

namespace tarvoparticle {

Affector::Affector(const ystr& name) : name(name.empty() ? tarvo::generateName("Affector") : name) {}

Affector::~Affector() = default;

PropertyList Affector::getPropertyDescriptions() const {
    static const PropertyList own{{"name", PropertyDescription::String},
                                  {"randomness", PropertyDescription::RangeFloat}};
    return own;
}

// Does nothing, so a kind without an effect on particles needs no override.
void Affector::update(Particle&, float, vtypes::Vector3&) {}

void Affector::draw() {}

ystr Affector::getProperty(const ystr& property) const {
    if (property == "name")
        return name;
    if (property == "randomness")
        return text::writeRange(randomness);
    warnUnknown(property);
    return ystr();
}

bool Affector::setProperty(const ystr& property, const ystr& value) {
    if (property == "name") {
        name = value;
        return true;
    }
    if (property == "randomness") {
        randomness = text::readRangeFloat(value);
        return true;
    }
    warnUnknown(property);
    return false;
}

// Draws anew on each call. With a range of 0.5 to 1.5, a draw of 16384 gives 0.5 + 1.0 * 16384 /
// 32768 = 1.0; equal ends give that value whatever is drawn.
float Affector::randomInRange() const {
    return randomness.min + (randomness.max - randomness.min) * static_cast<float>(yktypes::randomInt()) / 32768.0f;
}

void Affector::warnUnknown(const ystr& property) const {
    yktypes::Log::warnf(kLogTag, "Affector property '%s' does not exist in '%s'!", property.c_str(), name.c_str());
}

AffectorContainer::~AffectorContainer() = default;

bool AffectorContainer::addAffector(Affector* affector) {
    // Compares pointers, not names: two affectors of the same name can both be added, and
    // getAffector then finds the earlier one.
    if (affectors.contains(affector))
        return false;
    affectors.push_back(affector);
    return true;
}

Affector* AffectorContainer::getAffector(const ystr& name) const {
    // The casts select std::string's comparison, which is exact and case-sensitive.
    for (Affector* affector : affectors)
        if (static_cast<const std::string&>(affector->getName()) == static_cast<const std::string&>(name))
            return affector;
    return nullptr;
}

namespace Affectors {

Space::Space(const ystr& name) : Affector(name) {}

PropertyList Space::getPropertyDescriptions() const {
    static const PropertyList own{{"position", PropertyDescription::Vector3}, {"radius", PropertyDescription::Float}};
    return extendList(Affector::getPropertyDescriptions(), own);
}

ystr Space::getProperty(const ystr& property) const {
    if (property == "position")
        return tarvo::vector3ToString(position);
    if (property == "radius")
        return text::writeFloat(radius);
    return Affector::getProperty(property);
}

bool Space::setProperty(const ystr& property, const ystr& value) {
    if (property == "position") {
        position = tarvo::stringToVector3(value);
        return true;
    }
    if (property == "radius") {
        radius = text::readFloat(value);
        return true;
    }
    return Affector::setProperty(property, value);
}

// The position is an offset from the space once one is set: (1, 0, 0) in a space at (10, 5, 0)
// gives (11, 5, 0). It is worked out on each call, so the centre follows a space that moves.
vtypes::Vector3 Space::centre() const {
    return space ? position + space->getPosition() : position;
}

}  // namespace Affectors

}  // namespace tarvoparticle
