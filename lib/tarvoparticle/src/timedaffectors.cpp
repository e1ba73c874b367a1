/*
 * Affectors that set a particle's colour, scale or size from a list of time and value points over
 * its life. The template parses the points, keeps them as two parallel lists and interpolates
 * between neighbours, while each concrete class supplies the text form of its value type and the
 * particle field to write. Each update passes the particle's life ratio to valueAt, which leaves
 * the field untouched when there are no points.
 */
#include <tarvoparticle/timedaffectors.h>

#include <algorithm>
#include <map>

#include <tarvo/valuetext.h>
#include <yktypes/log.h>

#include "propertylists.h"

namespace tarvoparticle::Affectors {

namespace {

// values[i] * d + values[i + 1] * (1 - d), per value type.
tarvo::Color blend(const tarvo::Color& a, const tarvo::Color& b, float d) { return a * d + b * (1.0f - d); }
// d is the weight of the first value: d = 1 gives a and d = 0 gives b. The overloads must stay
// above the templates, because a call with floats only finds functions declared before the
// template.
float blend(float a, float b, float d) { return a * d + b * (1.0f - d); }
vtypes::Vector2 blend(const vtypes::Vector2& a, const vtypes::Vector2& b, float d) { return a * d + b * (1.0f - d); }

}  // namespace

// Until timings are set there is one segment, from first at ratio 0 to last at ratio 1.
template <class T>
TimedAffector<T>::TimedAffector(const ystr& name, PropertyDescription::Type timingsType, T first, T last)
    : Affector(name), times{0.0f, 1.0f}, values{first, last}, count(1), timingsType(timingsType) {}

template <class T>
PropertyList TimedAffector<T>::getPropertyDescriptions() const {
    return extendList(Affector::getPropertyDescriptions(), PropertyList{{"timings", timingsType}});
}

template <class T>
ystr TimedAffector<T>::getProperty(const ystr& property) const {
    if (property != "timings")
        return Affector::getProperty(property);
    // Written back in the form setProperty reads: "time:value" entries separated by spaces.
    ystr result;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (i > 0)
            result += ' ';
        result += text::writeFloat(times[i]) + ":" + writeValue(values[i]);
    }
    return result;
}

template <class T>
bool TimedAffector<T>::setProperty(const ystr& property, const ystr& value) {
    if (property != "timings")
        return Affector::setProperty(property, value);
    setTimings(value);
    return true;
}

// The map sorts the points and keeps one per time, the last one written. "0.5:2 0:1 0.5:3" gives 1
// at time 0 and 3 at time 0.5. Strictly ascending times are what valueAt relies on to never divide
// by zero.
template <class T>
void TimedAffector<T>::setTimings(const ystr& timings) {
    std::map<float, T> points;
    for (const ystr& entry : timings.split(" ", -1, false)) {
        const yarray<ystr> parts = entry.split(":", -1, false);
        // An entry without exactly one colon is skipped, so a value's own text must contain
        // neither colon nor space.
        if (parts.size() != 2)
            continue;
        float time = text::readFloat(parts[0]);
        if (time != time)  // "nan" would break the ordering of the points
            time = 0.0f;
        points[time] = readValue(parts[1]);
    }
    times.clear();
    values.clear();
    count = 0;
    // One point makes no segment. The old points are already gone by now, so the affector has no
    // effect until it gets valid timings.
    if (points.size() < 2) {
        yktypes::Log::warn(kLogTag, "Incorrect usage of 'timings' for Affector!");
        return;
    }
    for (const auto& [time, point] : points) {
        times.push_back(time);
        values.push_back(point);
    }
    // Counts segments, so it is one less than the number of points.
    count = static_cast<int>(times.size()) - 1;
}

// Returns false, with out unchanged, only if there are no points. Ratios outside the points take
// the nearest end value.
template <class T>
bool TimedAffector<T>::valueAt(float ratio, T& out) const {
    if (times.empty())
        return false;
    if (ratio <= times[0]) {
        out = values[0];
        return true;
    }
    // The segment that ends at the first point at or after the ratio: times ascend strictly and the
    // first lies before the ratio, so the point before it lies before the ratio too.
    const auto end = times.begin() + 1 + count;
    const auto next = std::lower_bound(times.begin() + 1, end, ratio);
    // Written as a negated <= because every comparison with a NaN is false: such a ratio ends up
    // here and gets the last value.
    if (next == end || !(ratio <= *next)) {  // beyond the last point, or not a number
        out = values.back();
        return true;
    }
    const std::size_t i = static_cast<std::size_t>(next - times.begin()) - 1;
    // With points 0:0, 0.5:4 and 1:2 and a ratio of 0.75, next is the point at 1, i is 1 and d is
    // 0.25 / 0.5 = 0.5, so the result is 4 * 0.5 + 2 * 0.5 = 3.
    const float d = (times[i + 1] - ratio) / (times[i + 1] - times[i]);
    out = blend(values[i], values[i + 1], d);
    return true;
}

// The template bodies are visible only in this source file, so each value type used elsewhere
// needs a line here, and a blend overload as well.
template class TimedAffector<tarvo::Color>;
template class TimedAffector<float>;
template class TimedAffector<vtypes::Vector2>;

// ColorChangerTimed

ColorChangerTimed::ColorChangerTimed(const ystr& name)
    : TimedAffector(name, PropertyDescription::TimingsColor, tarvo::Color(255, 255, 255, 255),
                    tarvo::Color(255, 255, 255, 0)) {}

Affector* ColorChangerTimed::create(const ystr& name) { return new ColorChangerTimed(name); }

// The result of valueAt is ignored: without points the particle keeps the colour it has.
void ColorChangerTimed::update(Particle& particle, float, vtypes::Vector3&) {
    valueAt(lifeRatio(particle), particle.colour);
}

tarvo::Color ColorChangerTimed::readValue(const ystr& value) const { return text::readColor(value); }

// Has to produce text that readValue understands, since getProperty's output is meant to be read
// by setProperty again.
ystr ColorChangerTimed::writeValue(const tarvo::Color& value) const { return value.hex(); }

// ScalerTimed

ScalerTimed::ScalerTimed(const ystr& name) : TimedAffector(name, PropertyDescription::TimingsFloat, 1.0f, 0.0f) {}

Affector* ScalerTimed::create(const ystr& name) { return new ScalerTimed(name); }

void ScalerTimed::update(Particle& particle, float, vtypes::Vector3&) { valueAt(lifeRatio(particle), particle.scale); }

float ScalerTimed::readValue(const ystr& value) const { return text::readFloat(value); }

ystr ScalerTimed::writeValue(const float& value) const { return text::writeFloat(value); }

// ResizerTimed

ResizerTimed::ResizerTimed(const ystr& name)
    : TimedAffector(name, PropertyDescription::TimingsVector2, vtypes::Vector2(1.0f, 1.0f), vtypes::Vector2(0.0f, 0.0f)) {}

Affector* ResizerTimed::create(const ystr& name) { return new ResizerTimed(name); }

void ResizerTimed::update(Particle& particle, float, vtypes::Vector3&) { valueAt(lifeRatio(particle), particle.size); }

vtypes::Vector2 ResizerTimed::readValue(const ystr& value) const { return tarvo::stringToVector2(value); }

ystr ResizerTimed::writeValue(const vtypes::Vector2& value) const { return tarvo::vector2ToString(value); }

}  // namespace tarvoparticle::Affectors
