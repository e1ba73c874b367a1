#pragma once
// Timed affectors: one particle field follows a piecewise-linear curve over the particle's life, given
// by "timings" as space-separated "time:value" entries. A particle file selects one by giving the
// untimed kind a "timings" attribute.

#include <vector>

#include <tarvoparticle/affector.h>

namespace tarvoparticle::Affectors {

// The curve shared by the three kinds; T is the value type.
template <class T>
class TimedAffector : public Affector {
public:
    PropertyList getPropertyDescriptions() const override;
    ystr getProperty(const ystr& property) const override;
    // "timings" is parsed and always gives true; a text with fewer than two usable entries leaves the
    // affector without points (a warning), a malformed value throws and keeps the old points.
    bool setProperty(const ystr& property, const ystr& value) override;

    void setTimings(const ystr& timings);
    const std::vector<float>& getTimes() const { return times; }
    const std::vector<T>& getValues() const { return values; }

    // The curve's value at the life ratio; false when there are no points.
    bool valueAt(float ratio, T& out) const;

protected:
    TimedAffector(const ystr& name, PropertyDescription::Type timingsType, T first, T last);

    virtual T readValue(const ystr& text) const = 0;
    virtual ystr writeValue(const T& value) const = 0;

    std::vector<float> times;
    std::vector<T> values;
    int count = 0;  // segments

private:
    PropertyDescription::Type timingsType;
};

class ColorChangerTimed : public TimedAffector<tarvo::Color> {
public:
    explicit ColorChangerTimed(const ystr& name);
    static Affector* create(const ystr& name);
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;

protected:
    tarvo::Color readValue(const ystr& text) const override;
    ystr writeValue(const tarvo::Color& value) const override;
};

class ScalerTimed : public TimedAffector<float> {
public:
    explicit ScalerTimed(const ystr& name);
    static Affector* create(const ystr& name);
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;

protected:
    float readValue(const ystr& text) const override;
    ystr writeValue(const float& value) const override;
};

class ResizerTimed : public TimedAffector<vtypes::Vector2> {
public:
    explicit ResizerTimed(const ystr& name);
    static Affector* create(const ystr& name);
    void update(Particle& particle, float timeDelta, vtypes::Vector3& movement) override;

protected:
    vtypes::Vector2 readValue(const ystr& text) const override;
    ystr writeValue(const vtypes::Vector2& value) const override;
};

}  // namespace tarvoparticle::Affectors
