/*
 * Computes an animated number over time from a function such as linear, sine or hover. update
 * counts down the delay, then advances the timer and the speed. checkUpdate wraps it and tells a
 * subclass whether a value is due; the subclass then calls calculateValue and passes the result
 * on. The motion is relative to the offset, which notifyEvent takes from the animated object on
 * attachment or, if asked to, when the delay runs out.
 */
#include "tarvoui/animator.h"

#include <yktypes/log.h>

#include <cmath>
#include <cstdlib>

#include "tarvoui/event.h"
#include "tarvoui/object.h"
#include "tarvoui/tarvoui.h"

using yktypes::Log;

namespace tarvoui {

namespace pt = propertytext;

namespace {

// The fractional part in [0, 1), also for negative x.
double frac(double x) {
    // fmod keeps the sign of its argument, so a negative x is mirrored: -0.25 gives 1 - 0.25 =
    // 0.75. The outer fmod turns the 1.0 that -2 yields back into 0.
    if (x < 0)
        return std::fmod(1.0 - std::fmod(-x, 1.0), 1.0);
    return x - std::floor(x);
}

struct FunctionName {
    const char* name;
    Animator::AnimationFunction function;
};

const FunctionName kFunctionNames[] = {{"linear", Animator::Linear},     {"sine", Animator::Sine},
                                       {"square", Animator::Square},     {"saw", Animator::Saw},
                                       {"triangle", Animator::Triangle}, {"random", Animator::Random},
                                       {"hover", Animator::Hover},       {"custom", Animator::Custom}};

}  // namespace

Animator::Animator(const ystr& name) : BaseObject(name) {}

ystr Animator::getClassName() const { return "Animator"; }

// The product is the number of cycles played, in either direction: speed -2 and timer 1.5 make 3,
// which is still within periods = 3. A negative periods value means no end.
bool Animator::withinPeriods() const { return periods < 0 || std::fabs(speed) * timer <= periods; }

bool Animator::isAnimated() const {
    if (!enabled)
        return false;
    if (function == Hover)
        return true;
    if (delay > 0)
        return false;
    return withinPeriods();
}

bool Animator::isWaitingAnimation() const {
    if (!enabled)
        return false;
    if (function == Hover)
        return true;
    return withinPeriods();
}

void Animator::update(float dt) {
    timeDelta = dt;
    BaseObject::update(dt);
    if (!enabled)
        return;
    if (delay > 0) {
        delay -= timeDelta;
        if (delay > 0)
            return;
        // Sent before the timer moves and before a value is calculated, so an offset taken over in
        // notifyEvent already counts in this update. delay is now 0 or less, so later updates skip
        // this block.
        notifyEvent(Event::DelayExpired, nullptr);
        // What was left of the delay at the start of this update.
        timeDelta = delay + timeDelta;
    }
    timer += timeDelta;
    if (std::fabs(acceleration) >= 0.0001f)
        speed += acceleration * timeDelta;
}

bool Animator::checkUpdate(float dt) {
    const float delayBefore = delay;
    const bool animatedBefore = isAnimated();
    // The qualified name prevents a virtual call: subclasses call checkUpdate inside their own
    // update, which would otherwise recurse without end.
    Animator::update(dt);
    // The state before counts too, so the update in which the timer passes the last period still
    // yields a final value. The delay test covers a step long enough to end both the delay and the
    // animation.
    return animatedBefore || isAnimated() || (delayBefore > 0 && delay <= 0);
}

float Animator::calculateValue(float dt) {
    auto stepped = [this](float x) {
        if (discreteStep == 0)
            return x;
        const float step = static_cast<float>(discreteStep);
        // Rounds down, also below zero: with step 10, 27 becomes 20 and -3 becomes -10.
        return std::floor(x / step) * step;
    };
    if (delay > 0)
        return stepped(offset);
    float t;
    if (enabled && withinPeriods()) {
        t = timer;
    } else if (reset) {
        return stepped(offset);
    } else if (speed == 0) {
        return value;  // a finished animation without speed keeps its last value
    } else {
        // Puts a finished animation exactly at its end, not where the timer overshot to: speed 2
        // and periods 3 give t = 1.5, so s * t is 3 whole cycles.
        t = periods / std::fabs(speed);
    }
    const float s = speed;
    const float A = amplitude;
    float d = 0;
    switch (function) {
        case Linear: d = s * t * A; break;
        case Sine: {
            const float turns = s * t * 360.0f;
            d = static_cast<float>(std::sin(turns * (3.14159265358979323846 / 180.0)) * A);
            break;
        }
        case Square: d = frac(s * t) < 0.5 ? A : -A; break;
        case Saw: d = static_cast<float>((frac(s * t + 0.5) - 0.5) * 2 * A); break;
        case Triangle: {
            // The falling half runs from A at f = 0.25 through 0 at 0.5 to -A at 0.75. The other
            // branch rises through 0 at the start of a cycle and meets it at both ends.
            const double f = frac(s * t);
            if (f >= 0.25 && f < 0.75)
                d = static_cast<float>((frac(s * t - 0.25) - 0.25) * -4 * A);
            else
                d = static_cast<float>((frac(s * t + 0.5) - 0.5) * 4 * A);
            break;
        }
        case Random:
            if (dt > 0) {
                // Speed scales the range here, not the rate: s = 2 and A = 5 give e = 10 and
                // results from -10 to just below 10.
                const float e = s * A;
                d = e <= 0 ? -e : -e + static_cast<float>(std::rand() % 32768) * 2 * e / 32768.0f;
            }
            break;
        case Hover: {
            const bool inside = parent && parent->isCursorInside();
            const float absA = std::fabs(A);
            // Moves on from value by s per second, so value must hold the last result. For A >= 0
            // it heads for absA while the cursor is inside and for -absA otherwise; a negative A
            // swaps the two. With offset 0, value 4, A 10, s 20 and dt 0.1, d becomes 6.
            if (inside == (A >= 0))
                d = std::fmin(absA, value - offset + s * dt);
            else
                d = std::fmax(-absA, value - offset - s * dt);
            break;
        }
        case Custom: d = customFunction ? customFunction(this, t) : value; break;
        default: d = 0; break;
    }
    return stepped(offset + d);
}

void Animator::notifyEvent(const ystr& type, EventInfo*) {
    if (type == Event::AttachedToObject || (type == Event::DelayExpired && inheritValue)) {
        offset = value = getObjectValue();
        // The amplitude becomes the distance to the target: from 20 to 100 it is 80, so a linear
        // run with speed 1 and periods 1 ends at 20 + 80 = 100.
        if (useTarget)
            amplitude = target - value;
    }
}

const PropertyDescriptions& Animator::propertyDescriptions() {
    using T = PropertyDescription;
    static const PropertyDescriptions list = chainPropertyDescriptions(
        BaseObject::propertyDescriptions(),
        {{"function", T::Enum}, {"func", T::Enum}, {"timer", T::Float}, {"delay", T::Float},
         {"periods", T::Float}, {"amplitude", T::Float}, {"peak_to_peak", T::Float}, {"speed", T::Float},
         {"offset", T::Float}, {"acceleration", T::Float}, {"discrete_step", T::Int}, {"reset", T::Bool},
         {"inherit_value", T::Bool}, {"target", T::Float}, {"time", T::Float}});
    return list;
}

PropertyDescriptions Animator::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr Animator::getProperty(const ystr& key) const {
    if (key == "function" || key == "func") {
        for (const FunctionName& entry : kFunctionNames)
            if (entry.function == function)
                return entry.name;
        return ystr();
    }
    if (key == "timer") return pt::fromFloat(timer);
    if (key == "delay") return pt::fromFloat(delay);
    if (key == "periods") return pt::fromFloat(periods);
    if (key == "amplitude") return pt::fromFloat(amplitude);
    if (key == "peak_to_peak") return pt::fromFloat(2 * amplitude);
    if (key == "speed") return pt::fromFloat(speed);
    if (key == "offset") return pt::fromFloat(offset);
    if (key == "acceleration") return pt::fromFloat(acceleration);
    if (key == "target") return pt::fromFloat(target);
    if (key == "discrete_step") return pt::fromInt(discreteStep);
    if (key == "reset") return pt::fromBool(reset);
    if (key == "inherit_value") return pt::fromBool(inheritValue);
    return BaseObject::getProperty(key);
}

bool Animator::setProperty(const ystr& key, const ystr& text) {
    if (key == "function" || key == "func") {
        for (const FunctionName& entry : kFunctionNames) {
            if (text == entry.name) {
                if (entry.function == Hover)
                    Log::warn(logTag, "'hover' is deprecated. Use events instead.");
                function = entry.function;
                return true;
            }
        }
        Log::warn(logTag, "'function=' does not support value '" + text + "'.");
        return false;
    }
    if (key == "timer") timer = pt::toFloat(text);
    else if (key == "delay") delay = pt::toFloat(text);
    else if (key == "periods") periods = pt::toFloat(text);
    else if (key == "amplitude") amplitude = pt::toFloat(text);
    else if (key == "peak_to_peak") amplitude = pt::toFloat(text) * 0.5f;
    else if (key == "speed") speed = pt::toFloat(text);
    else if (key == "offset") offset = pt::toFloat(text);
    else if (key == "acceleration") acceleration = pt::toFloat(text);
    else if (key == "discrete_step") discreteStep = pt::toInt(text);
    else if (key == "reset") reset = pt::toBool(text);
    else if (key == "inherit_value") inheritValue = pt::toBool(text);
    else if (key == "target") {
        target = pt::toFloat(text);
        // The amplitude depends on the start value, so it is left to notifyEvent, which these two
        // flags steer.
        useTarget = true;
        inheritValue = true;
    } else if (key == "time") {
        const float t = pt::toFloat(text);
        // A cycle of 0.5 seconds becomes speed 2. A refused time leaves the speed alone but still
        // returns true, since the key is known.
        if (t > 0)
            speed = 1.0f / t;
        else
            Log::warn(logTag, "Cannot set \"time\" to 0 or less.");
    } else {
        return BaseObject::setProperty(key, text);
    }
    return true;
}

}  // namespace tarvoui
