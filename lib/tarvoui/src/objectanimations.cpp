// The animators an object runs on itself: created by the object, owned by it, updated and deleted in
// its update (see Object::update).
#include <tarvo/valuetext.h>

#include "tarvoui/animators.h"
#include "tarvoui/object.h"

namespace tarvoui {

using namespace Animators;

namespace {

const char* const kNamePrefix = "dynamic_animator_";

}  // namespace

// Disposes of the animators in the list that are an A, queued ones still waiting for their delay
// included, and keeps the others. A pointer a caller kept from an earlier start or queue call must
// not be used once this has run for its class.
template <class A>
void Object::removeDynamic() {
    for (int i = 0; i < static_cast<int>(dynamicAnimators.size());) {
        if (dynamic_cast<A*>(dynamicAnimators[i])) {
            BaseObject::dispose(dynamicAnimators[i]);
            // The index stays where it is after a removal, because another animator now sits at i
            // and advancing would skip it.
            dynamicAnimators.removeAt(i);
        } else {
            ++i;
        }
    }
}

// Adds an A that runs from the value the object has now to target. The end is stored as a distance
// from the start: at 40 with a target of 100, offset is 40 and amplitude is 60. An animator of the
// same class that is already running is left alone, so callers that want to replace it call
// removeDynamic first.
template <class A>
Animator* Object::startDynamic(float target, float speed) {
    Animator* animator = new A(tarvo::generateName(kNamePrefix));
    dynamicAnimators.push_back(animator);
    animator->speed = speed;
    animator->periods = 1.0f;
    // The animator needs its object before getObjectValue can be asked for the current value.
    animator->parent = this;
    const float current = animator->getObjectValue();
    animator->offset = current;
    animator->amplitude = target - current;
    return animator;
}

// Adds an A without removing others of its class, so several can wait in the list with different
// delays. With no delay it is set up as in startDynamic, from the value found now.
template <class A>
Animator* Object::queueDynamic(float target, float speed, float delay) {
    Animator* animator = new A(tarvo::generateName(kNamePrefix));
    dynamicAnimators.push_back(animator);
    animator->speed = speed;
    animator->parent = this;
    animator->periods = 1.0f;
    if (delay == 0 || delay < 0) {
        // A negative delay has run out already: the animator starts from the value it finds now.
        const float current = animator->getObjectValue();
        animator->offset = current;
        animator->amplitude = target - current;
    }
    // With a delay the start value is not known yet, so the target itself is stored and the flags
    // tell the animator to work from it. A negative delay takes this path as well as the one
    // above.
    if (delay != 0) {
        animator->target = target;
        animator->useTarget = true;
        animator->inheritValue = true;
        animator->delay = delay;
    }
    return animator;
}

// An immediate call replaces whatever drives the same value, including animators queued for later.
// The new one reads its start after the removal, so an interrupted motion goes on from where the
// object stands.
#define TARVOUI_IMMEDIATE(method, Class)             \
    Animator* Object::method(float v, float speed) { \
        removeDynamic<Class>();                      \
        return startDynamic<Class>(v, speed);        \
    }

TARVOUI_IMMEDIATE(moveX, MoverX)
TARVOUI_IMMEDIATE(moveY, MoverY)
TARVOUI_IMMEDIATE(scaleX, ScalerX)
TARVOUI_IMMEDIATE(scaleY, ScalerY)
TARVOUI_IMMEDIATE(resizeX, ResizerX)
TARVOUI_IMMEDIATE(resizeY, ResizerY)
TARVOUI_IMMEDIATE(rotate, Rotator)
TARVOUI_IMMEDIATE(fadeRed, RedChanger)
TARVOUI_IMMEDIATE(fadeGreen, GreenChanger)
TARVOUI_IMMEDIATE(fadeBlue, BlueChanger)
TARVOUI_IMMEDIATE(fadeAlpha, AlphaChanger)

#undef TARVOUI_IMMEDIATE

void Object::move(float x, float y, float speed) {
    removeDynamic<MoverX>();
    removeDynamic<MoverY>();
    startDynamic<MoverX>(x, speed);
    startDynamic<MoverY>(y, speed);
}

void Object::scaleXY(float x, float y, float speed) {
    removeDynamic<ScalerX>();
    removeDynamic<ScalerY>();
    startDynamic<ScalerX>(x, speed);
    startDynamic<ScalerY>(y, speed);
}

#define TARVOUI_QUEUED(method, Class)                             \
    Animator* Object::method(float v, float speed, float delay) { \
        return queueDynamic<Class>(v, speed, delay);              \
    }

TARVOUI_QUEUED(moveXQueue, MoverX)
TARVOUI_QUEUED(moveYQueue, MoverY)
TARVOUI_QUEUED(scaleXQueue, ScalerX)
TARVOUI_QUEUED(scaleYQueue, ScalerY)
TARVOUI_QUEUED(resizeXQueue, ResizerX)
TARVOUI_QUEUED(resizeYQueue, ResizerY)
TARVOUI_QUEUED(rotateQueue, Rotator)
TARVOUI_QUEUED(fadeAlphaQueue, AlphaChanger)

#undef TARVOUI_QUEUED

void Object::moveQueue(float x, float y, float speed, float delay) {
    // The axes are two separate animators given the same delay. Neither pointer is returned, and
    // earlier MoverX and MoverY animators stay in the list.
    queueDynamic<MoverX>(x, speed, delay);
    queueDynamic<MoverY>(y, speed, delay);
}

void Object::scaleQueue(float x, float y, float speed, float delay) {
    queueDynamic<ScalerX>(x, speed, delay);
    queueDynamic<ScalerY>(y, speed, delay);
}

// Stopping only takes the animators away. Nothing here writes their target to the object, and
// queued animators of the class go too.
void Object::stopMoveX() { removeDynamic<MoverX>(); }
void Object::stopMoveY() { removeDynamic<MoverY>(); }
void Object::stopScaleX() { removeDynamic<ScalerX>(); }
void Object::stopScaleY() { removeDynamic<ScalerY>(); }
void Object::stopResizeX() { removeDynamic<ResizerX>(); }
void Object::stopResizeY() { removeDynamic<ResizerY>(); }
void Object::stopRotate() { removeDynamic<Rotator>(); }
void Object::stopFadeAlpha() { removeDynamic<AlphaChanger>(); }

void Object::stopMove() {
    removeDynamic<MoverX>();
    removeDynamic<MoverY>();
}

void Object::stopScale() {
    removeDynamic<ScalerX>();
    removeDynamic<ScalerY>();
}

void Object::stopResize() {
    removeDynamic<ResizerX>();
    removeDynamic<ResizerY>();
}

// Alpha counts as part of the colour here, so this also ends a fade started with fadeAlpha.
void Object::stopFadeColor() {
    removeDynamic<RedChanger>();
    removeDynamic<GreenChanger>();
    removeDynamic<BlueChanger>();
    removeDynamic<AlphaChanger>();
}

// Replaces the vertical movers with a sine around offset. The phase is added to the period count
// and the timer is started at the matching time, so the run begins phase periods in and still
// covers the requested number. With speed 0.5, phase 0.25 and periods 2, the animator gets speed
// 1, periods 2.25 and timer 0.25.
Animator* Object::moveYSine(float offset, float amplitude, float speed, float phase, float periods) {
    removeDynamic<MoverY>();
    Animator* animator = new MoverY(tarvo::generateName(kNamePrefix));
    dynamicAnimators.push_back(animator);
    animator->parent = this;
    animator->offset = offset;
    animator->amplitude = amplitude;
    animator->function = Animator::Sine;
    animator->speed = speed * periods;
    animator->periods = phase + periods;
    // A speed or period count of zero would divide by zero, so the timer then starts at 0.
    animator->timer = animator->speed != 0 ? phase / animator->speed : 0.0f;
    return animator;
}

}  // namespace tarvoui
