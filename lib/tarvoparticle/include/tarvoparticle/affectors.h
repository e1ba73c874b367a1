#pragma once
// The affector kinds, each made by its factory type name ("ColorChanger", "Scaler", ...).

#include <functional>

#include <tarvoparticle/affector.h>
#include <yktypes/containers.h>

namespace tarvoparticle::Affectors {

// Fades the colour from start_color to end_color over the particle's life.
class ColorChanger : public Affector {
public:
    explicit ColorChanger(const ystr& name);
    static Affector* create(const ystr& name);

    PropertyList getPropertyDescriptions() const override;
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;
    ystr getProperty(const ystr& property) const override;
    bool setProperty(const ystr& property, const ystr& value) override;

private:
    tarvo::Color startColor{255, 255, 255, 255};
    tarvo::Color endColor{255, 255, 255, 0};
};

// Scales from start_scale to end_scale over the particle's life.
class Scaler : public Affector {
public:
    explicit Scaler(const ystr& name);
    static Affector* create(const ystr& name);

    PropertyList getPropertyDescriptions() const override;
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;
    ystr getProperty(const ystr& property) const override;
    bool setProperty(const ystr& property, const ystr& value) override;

private:
    float startScale = 1.0f;
    float endScale = 0.0f;
};

// Resizes from start_size to end_size over the particle's life.
class Resizer : public Affector {
public:
    explicit Resizer(const ystr& name);
    static Affector* create(const ystr& name);

    PropertyList getPropertyDescriptions() const override;
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;
    ystr getProperty(const ystr& property) const override;
    bool setProperty(const ystr& property, const ystr& value) override;

private:
    vtypes::Vector2 startSize{1.0f, 1.0f};
    vtypes::Vector2 endSize{0.0f, 0.0f};
};

// Turns the particle at rotation_speed degrees per second.
class Rotator : public Affector {
public:
    explicit Rotator(const ystr& name);
    static Affector* create(const ystr& name);

    PropertyList getPropertyDescriptions() const override;
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;
    ystr getProperty(const ystr& property) const override;
    bool setProperty(const ystr& property, const ystr& value) override;

private:
    float rotationSpeed = 1.0f;
};

// Accelerates the particle along a direction (its velocity grows).
class LinearForce : public Affector {
public:
    explicit LinearForce(const ystr& name);
    static Affector* create(const ystr& name);

    PropertyList getPropertyDescriptions() const override;
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;
    ystr getProperty(const ystr& property) const override;
    bool setProperty(const ystr& property, const ystr& value) override;

private:
    vtypes::Vector3 direction{0.0f, -1.0f, 0.0f};
};

// Pushes particles inside its radius along a direction, strongest at the centre.
class ForceField : public Space {
public:
    explicit ForceField(const ystr& name);
    static Affector* create(const ystr& name);

    PropertyList getPropertyDescriptions() const override;
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;
    // Three circles of the force's length around the centre and a line along the force.
    void draw() override;
    ystr getProperty(const ystr& property) const override;
    bool setProperty(const ystr& property, const ystr& value) override;

private:
    vtypes::Vector3 direction{0.0f, 0.0f, 1.0f};
};

// Pulls particles inside its radius towards its centre (pushes away with a negative force).
class Attractor : public Space {
public:
    explicit Attractor(const ystr& name);
    static Affector* create(const ystr& name);

    PropertyList getPropertyDescriptions() const override;
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;
    ystr getProperty(const ystr& property) const override;
    bool setProperty(const ystr& property, const ystr& value) override;

private:
    float force = 1.0f;
    float exponent = 2.0f;
};

// Turns particles inside its radius about an axis through its centre.
class Revolutor : public Space {
public:
    explicit Revolutor(const ystr& name);
    static Affector* create(const ystr& name);

    PropertyList getPropertyDescriptions() const override;
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;
    ystr getProperty(const ystr& property) const override;
    bool setProperty(const ystr& property, const ystr& value) override;

private:
    vtypes::Vector3 axis{0.0f, 1.0f, 0.0f};
    float evolutionSpeed = 1.0f;
    float degreesPerTurn = -360.0f;  // -360 clockwise, +360 counter-clockwise
};

// Calls a function for every particle; keeps any property it does not know as text.
class CallbackAffector : public Affector {
public:
    using Callback = std::function<void(CallbackAffector* affector, Particle* particle, float timeDelta,
                                        vtypes::Vector3* movement)>;

    explicit CallbackAffector(const ystr& name);
    static Affector* create(const ystr& name);

    PropertyList getPropertyDescriptions() const override;
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;
    ystr getProperty(const ystr& property) const override;
    // Always true: a name the base does not know is stored (after the base's warning).
    bool setProperty(const ystr& property, const ystr& value) override;

    void setUpdateCallback(Callback callback) { updateCallback = std::move(callback); }
    const ymap<ystr, ystr>& getCustomProperties() const { return customProperties; }

private:
    ymap<ystr, ystr> customProperties;
    Callback updateCallback;
};

}  // namespace tarvoparticle::Affectors
