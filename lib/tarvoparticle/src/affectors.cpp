/*
 * Implements the untimed affector kinds, which act on a particle in three ways. ColorChanger,
 * Scaler and Resizer overwrite one field from the particle's life ratio; Rotator and LinearForce
 * add to a field, so their effect builds up over the steps; ForceField, Attractor and Revolutor
 * leave the particle alone and add to the movement passed in, which lets several of them combine.
 * Properties are handled by the kind that declares them, and other names go on to its base class.
 * CallbackAffector hands the update to a function and keeps property names its base does not know.
 */
#include <tarvoparticle/affectors.h>

#include <cmath>

#include <tarvo/rendersystem.h>
#include <tarvo/valuetext.h>
#include <tarvoparticle/space.h>
#include <vtypes/matrix.h>

#include "debugcircles.h"
#include "propertylists.h"

namespace tarvoparticle::Affectors {

namespace {

// Range tests compare this with the squared radius, so the square root is taken only for particles
// that are in range.
float lengthSquared(const vtypes::Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

}  // namespace

// ColorChanger

ColorChanger::ColorChanger(const ystr& name) : Affector(name) {}

// Has the signature of AffectorFactory, so it can be registered as one. The object is newly
// allocated and the caller has to take it over.
Affector* ColorChanger::create(const ystr& name) { return new ColorChanger(name); }

PropertyList ColorChanger::getPropertyDescriptions() const {
    static const PropertyList own{{"start_color", PropertyDescription::Color}, {"end_color", PropertyDescription::Color}};
    return extendList(Affector::getPropertyDescriptions(), own);
}

// Replaces the colour, so of several affectors that set it the last one to run wins. At 0.5 s of a
// 2 s life the ratio is 0.25, which mixes 75% of the start colour with 25% of the end colour. The
// ratio stays within 0..1, so the mix never goes past either end.
void ColorChanger::update(Particle& particle, float, vtypes::Vector3&) {
    const float ratio = lifeRatio(particle);
    particle.colour = startColor * (1.0f - ratio) + endColor * ratio;
}

ystr ColorChanger::getProperty(const ystr& property) const {
    if (property == "start_color")
        return startColor.hex();
    if (property == "end_color")
        return endColor.hex();
    return Affector::getProperty(property);
}

bool ColorChanger::setProperty(const ystr& property, const ystr& value) {
    if (property == "start_color") {
        // A malformed colour throws before the assignment, so the previous one is kept.
        startColor = text::readColor(value);
        return true;
    }
    if (property == "end_color") {
        endColor = text::readColor(value);
        return true;
    }
    return Affector::setProperty(property, value);
}

// Scaler

Scaler::Scaler(const ystr& name) : Affector(name) {}

Affector* Scaler::create(const ystr& name) { return new Scaler(name); }

PropertyList Scaler::getPropertyDescriptions() const {
    static const PropertyList own{{"start_scale", PropertyDescription::Float}, {"end_scale", PropertyDescription::Float}};
    return extendList(Affector::getPropertyDescriptions(), own);
}

// Depends on the particle's age alone, not on the step length, so the step size does not alter the
// curve. From 1 to 3, a ratio of 0.25 gives 0.75 + 0.75 = 1.5.
void Scaler::update(Particle& particle, float, vtypes::Vector3&) {
    const float ratio = lifeRatio(particle);
    particle.scale = startScale * (1.0f - ratio) + endScale * ratio;
}

ystr Scaler::getProperty(const ystr& property) const {
    if (property == "start_scale")
        return text::writeFloat(startScale);
    if (property == "end_scale")
        return text::writeFloat(endScale);
    return Affector::getProperty(property);
}

bool Scaler::setProperty(const ystr& property, const ystr& value) {
    if (property == "start_scale") {
        startScale = text::readFloat(value);
        return true;
    }
    if (property == "end_scale") {
        endScale = text::readFloat(value);
        return true;
    }
    return Affector::setProperty(property, value);
}

// Resizer

Resizer::Resizer(const ystr& name) : Affector(name) {}

Affector* Resizer::create(const ystr& name) { return new Resizer(name); }

PropertyList Resizer::getPropertyDescriptions() const {
    static const PropertyList own{{"start_size", PropertyDescription::Vector2}, {"end_size", PropertyDescription::Vector2}};
    return extendList(Affector::getPropertyDescriptions(), own);
}

// Width and height share one ratio but have their own ends: from (1, 2) to (3, 2), half a life
// gives (2, 2).
void Resizer::update(Particle& particle, float, vtypes::Vector3&) {
    const float ratio = lifeRatio(particle);
    particle.size = startSize * (1.0f - ratio) + endSize * ratio;
}

ystr Resizer::getProperty(const ystr& property) const {
    if (property == "start_size")
        return tarvo::vector2ToString(startSize);
    if (property == "end_size")
        return tarvo::vector2ToString(endSize);
    return Affector::getProperty(property);
}

bool Resizer::setProperty(const ystr& property, const ystr& value) {
    if (property == "start_size") {
        startSize = tarvo::stringToVector2(value);
        return true;
    }
    if (property == "end_size") {
        endSize = tarvo::stringToVector2(value);
        return true;
    }
    return Affector::setProperty(property, value);
}

// Rotator

Rotator::Rotator(const ystr& name) : Affector(name) {}

Affector* Rotator::create(const ystr& name) { return new Rotator(name); }

PropertyList Rotator::getPropertyDescriptions() const {
    static const PropertyList own{{"rotation_speed", PropertyDescription::Float}};
    return extendList(Affector::getPropertyDescriptions(), own);
}

// Adds to the angle, so the emitter's or another affector's starting angle is kept. A speed of 90
// with a factor of 1 turns the particle 9 degrees in a 0.1 s step. The sum is not wrapped at 360.
void Rotator::update(Particle& particle, float timeDelta, vtypes::Vector3&) {
    particle.angle += rotationSpeed * randomFactor() * timeDelta;
}

ystr Rotator::getProperty(const ystr& property) const {
    if (property == "rotation_speed")
        return text::writeFloat(rotationSpeed);
    return Affector::getProperty(property);
}

bool Rotator::setProperty(const ystr& property, const ystr& value) {
    if (property == "rotation_speed") {
        rotationSpeed = text::readFloat(value);
        return true;
    }
    return Affector::setProperty(property, value);
}

// LinearForce

LinearForce::LinearForce(const ystr& name) : Affector(name) {}

Affector* LinearForce::create(const ystr& name) { return new LinearForce(name); }

PropertyList LinearForce::getPropertyDescriptions() const {
    static const PropertyList own{{"direction", PropertyDescription::Vector3}};
    return extendList(Affector::getPropertyDescriptions(), own);
}

// Works as an acceleration: it changes the particle's velocity, so the gain remains in later
// steps. A direction of (0, -10, 0) with a factor of 1 takes 1 unit per second off the vertical
// velocity in a 0.1 s step. The movement argument is not used.
void LinearForce::update(Particle& particle, float timeDelta, vtypes::Vector3&) {
    particle.direction += direction * (randomFactor() * timeDelta);
}

ystr LinearForce::getProperty(const ystr& property) const {
    if (property == "direction")
        return tarvo::vector3ToString(direction);
    return Affector::getProperty(property);
}

bool LinearForce::setProperty(const ystr& property, const ystr& value) {
    if (property == "direction") {
        direction = tarvo::stringToVector3(value);
        return true;
    }
    return Affector::setProperty(property, value);
}

// ForceField

ForceField::ForceField(const ystr& name) : Space(name) {}

Affector* ForceField::create(const ystr& name) { return new ForceField(name); }

PropertyList ForceField::getPropertyDescriptions() const {
    static const PropertyList own{{"direction", PropertyDescription::Vector3}};
    // Space here is the affector base with position and radius, not the simulation space; the
    // nearer namespace decides.
    return extendList(Space::getPropertyDescriptions(), own);
}

// Pushes along a fixed direction, strongest at the centre. Only the movement of this step changes,
// not the velocity, so the push ends as soon as the particle is out of range.
void ForceField::update(Particle& particle, float timeDelta, vtypes::Vector3& movement) {
    const vtypes::Vector3 d = centre() - particle.position;
    const float q = lengthSquared(d);
    if (q > radius * radius)
        return;
    // Falls linearly from 1 at the centre to 0 at the radius. It is multiplied in twice below, so
    // the push falls with its square: at distance 5 of radius 10, f is 0.5 and a quarter of the
    // direction is applied per second, before the random factor.
    const float f = (radius - std::sqrt(q)) / radius;
    movement += direction * (f * randomFactor() * f * timeDelta);
}

// Draws three circles around the centre and a line along the direction. The circle points must
// have been filled by init() beforehand. The vertex arrays are shared by all force fields and
// rewritten here, so they have to be filled again for each one before rendering.
void ForceField::draw() {
    if (!tarvo::renderSystem)
        return;
    using namespace debugcircles;
    // The circles are scaled by the strength of the push, not by the radius of the field.
    const float length = std::sqrt(lengthSquared(direction));
    const vtypes::Vector3 c = centre();
    // Sets only the coordinates; the vertices keep the colour they already have.
    const auto place = [](tarvo::ColoredVertex& vertex, const vtypes::Vector3& p) {
        vertex.x = p.x;
        vertex.y = p.y;
        vertex.z = p.z;
    };
    for (int i = 0; i < kPoints; ++i) {
        place(xyVertices[i], c + xy[i] * length);
        place(yzVertices[i], c + yz[i] * length);
        place(xzVertices[i], c + xz[i] * length);
    }
    place(lineVertices[0], c);
    place(lineVertices[1], c + direction);
    // One call per circle, since a single line strip would also join the end of one circle to the
    // start of the next.
    tarvo::renderSystem->renderColored(tarvo::RenderOperation::LineStrip, xyVertices, kPoints);
    tarvo::renderSystem->renderColored(tarvo::RenderOperation::LineStrip, yzVertices, kPoints);
    tarvo::renderSystem->renderColored(tarvo::RenderOperation::LineStrip, xzVertices, kPoints);
    tarvo::renderSystem->renderColored(tarvo::RenderOperation::LineStrip, lineVertices, 2);
}

ystr ForceField::getProperty(const ystr& property) const {
    if (property == "direction")
        return tarvo::vector3ToString(direction);
    return Space::getProperty(property);
}

bool ForceField::setProperty(const ystr& property, const ystr& value) {
    if (property == "direction") {
        direction = tarvo::stringToVector3(value);
        return true;
    }
    return Space::setProperty(property, value);
}

// Attractor

Attractor::Attractor(const ystr& name) : Space(name) {}

Affector* Attractor::create(const ystr& name) { return new Attractor(name); }

PropertyList Attractor::getPropertyDescriptions() const {
    static const PropertyList own{{"force", PropertyDescription::Float}, {"exponent", PropertyDescription::Float}};
    return extendList(Space::getPropertyDescriptions(), own);
}

// Moves the particle along the line to the centre. The offset points from the particle to the
// centre, so a positive force attracts and a negative one repels.
void Attractor::update(Particle& particle, float timeDelta, vtypes::Vector3& movement) {
    const vtypes::Vector3 d = centre() - particle.position;
    const float q = lengthSquared(d);
    // Closer than about 0.14 units (the root of 0.02) nothing happens, which keeps the division by
    // the length below away from zero. A radius of 0 also ends here, before it is divided by.
    if (q <= 0.02f || q > radius * radius)
        return;
    const float length = std::sqrt(q);
    float f = (radius - length) / radius;
    // The exponent shapes the fall-off: at half the radius, 1 leaves 0.5, 2 gives 0.25, and 0
    // gives 1, the full force anywhere in range.
    if (exponent == 2.0f)
        f = f * f;  // the common case, exact, without a call into the maths library
    else if (exponent != 1.0f)
        f = std::pow(f, exponent);
    const float inverse = 1.0f / length;  // d normalised, as Vector3::normalized computes it
    // The unit vector carries only the direction, so distance counts through f alone. A force of
    // 20 with f 0.25, a factor of 1 and a 0.1 s step moves the particle 0.5 units.
    movement += vtypes::Vector3(d.x * inverse, d.y * inverse, d.z * inverse) * (force * randomFactor() * f * timeDelta);
}

ystr Attractor::getProperty(const ystr& property) const {
    if (property == "force")
        return text::writeFloat(force);
    if (property == "exponent")
        return text::writeFloat(exponent);
    return Space::getProperty(property);
}

bool Attractor::setProperty(const ystr& property, const ystr& value) {
    if (property == "force") {
        force = text::readFloat(value);
        return true;
    }
    if (property == "exponent") {
        exponent = text::readFloat(value);
        return true;
    }
    return Space::setProperty(property, value);
}

// Revolutor

Revolutor::Revolutor(const ystr& name) : Space(name) {}

Affector* Revolutor::create(const ystr& name) { return new Revolutor(name); }

PropertyList Revolutor::getPropertyDescriptions() const {
    static const PropertyList own{{"axis", PropertyDescription::Vector3},
                                  {"evolution_speed", PropertyDescription::Float},
                                  {"clockwise", PropertyDescription::Bool}};
    return extendList(Space::getPropertyDescriptions(), own);
}

// Turns the particle about an axis through the centre, faster the nearer it is, and adds the
// resulting shift to the movement.
void Revolutor::update(Particle& particle, float timeDelta, vtypes::Vector3& movement) {
    const vtypes::Vector3 c = centre();
    const vtypes::Vector3 rel = particle.position - c;
    const float q = lengthSquared(rel);
    // Written as a negated "less than" so that a NaN distance also leaves here, as does a radius
    // of 0, before the division below.
    if (!(q < radius * radius))
        return;
    // The speed counts turns per second at the centre. At half the radius, a speed of 1 with a
    // factor of 1 gives 0.5 * 360 * 0.1 = 18 degrees in a 0.1 s step; the sign of degreesPerTurn
    // sets the sense.
    const float degrees = (1.0f - std::sqrt(q) / radius) * randomFactor() * evolutionSpeed * degreesPerTurn * timeDelta;
    vtypes::Matrix3 rotation;
    rotation.setRotation3D(axis.x, axis.y, axis.z, degrees);
    // Adds the difference between the turned and the present position, since movement is a
    // displacement and may already hold other affectors' shares.
    movement += (c + rotation * rel) - particle.position;
}

ystr Revolutor::getProperty(const ystr& property) const {
    if (property == "axis")
        return tarvo::vector3ToString(axis);
    if (property == "evolution_speed")
        return text::writeFloat(evolutionSpeed);
    // There is no separate flag: the sign of degreesPerTurn is the setting, so both property
    // methods must agree on it.
    if (property == "clockwise")
        return degreesPerTurn < 0.0f ? "1" : "0";
    return Space::getProperty(property);
}

bool Revolutor::setProperty(const ystr& property, const ystr& value) {
    if (property == "axis") {
        axis = tarvo::stringToVector3(value);
        return true;
    }
    if (property == "evolution_speed") {
        evolutionSpeed = text::readFloat(value);
        return true;
    }
    if (property == "clockwise") {
        degreesPerTurn = value.toBool() ? -360.0f : 360.0f;
        return true;
    }
    return Space::setProperty(property, value);
}

// CallbackAffector

CallbackAffector::CallbackAffector(const ystr& name) : Affector(name) {}

Affector* CallbackAffector::create(const ystr& name) { return new CallbackAffector(name); }

PropertyList CallbackAffector::getPropertyDescriptions() const { return Affector::getPropertyDescriptions(); }

void CallbackAffector::update(Particle& particle, float timeDelta, vtypes::Vector3& movement) {
    // Without a callback the affector has no effect. The callback gets pointers to the particle
    // and the movement, so it can change either.
    if (updateCallback)
        updateCallback(this, &particle, timeDelta, &movement);
}

ystr CallbackAffector::getProperty(const ystr& property) const {
    // Custom values are looked up first; a name found neither here nor in the base gives an empty
    // text and a warning.
    const auto it = customProperties.find(property);
    if (it != customProperties.end())
        return it->second;
    return Affector::getProperty(property);
}

bool CallbackAffector::setProperty(const ystr& property, const ystr& value) {
    // The base is tried first, so "name" and "randomness" change the affector itself. Another name
    // is stored as plain text after the base has logged its warning, replacing an earlier value.
    // The result is therefore true for unknown names too, unlike in the other kinds.
    if (!Affector::setProperty(property, value))
        customProperties[property] = value;
    return true;
}

}  // namespace tarvoparticle::Affectors
