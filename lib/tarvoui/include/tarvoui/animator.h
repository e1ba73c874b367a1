#pragma once
// Animators drive one value of their parent object over time. Animator holds the time base (delay,
// timer, periods, speed, acceleration) and the value functions; each subclass reads and writes its one
// value of the parent.

#include <tarvoui/baseobject.h>
#include <yktypes/ystr.h>

namespace tarvoui {

class Animator : public BaseObject {
public:
    enum AnimationFunction { Linear = 0, Sine = 1, Square = 2, Saw = 3, Triangle = 4, Random = 5, Hover = 6, Custom = 7 };
    using CustomFunction = float (*)(Animator* animator, float time);

    explicit Animator(const ystr& name);

    void notifyEvent(const ystr& type, EventInfo* args) override;
    ystr getClassName() const override;
    bool isAnimated() const override;
    bool isWaitingAnimation() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    // Advances the time base (a disabled animator's clock stands still).
    void update(float timeDelta) override;

    // The driven value of the parent.
    virtual float getObjectValue() = 0;
    virtual void setObjectValue(float value) = 0;

    static const PropertyDescriptions& propertyDescriptions();

    // Runs the time base; true when the subclass should compute and write its value this update.
    bool checkUpdate(float timeDelta);
    // The value for the current time.
    float calculateValue(float timeDelta);

    float timeDelta = 0.0f;
    float value = 0.0f;
    AnimationFunction function = Linear;
    float timer = 0.0f;
    float delay = 0.0f;
    float periods = 1.0f;
    float amplitude = 0.5f;
    float speed = 1.0f;
    float offset = 0.0f;
    float acceleration = 0.0f;
    int discreteStep = 0;
    bool reset = false;
    bool inheritValue = false;
    float target = 0.0f;
    bool useTarget = false;
    CustomFunction customFunction = nullptr;

protected:
    // Inside the periods: periods below 0, or |speed| x timer within them.
    bool withinPeriods() const;
};

}  // namespace tarvoui
