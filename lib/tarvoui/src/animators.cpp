/*
 * Connects the animated number to a property of the parent object. An update asks checkUpdate
 * whether a value is due, calculates it and hands it to setObjectValue, which writes a colour
 * channel, position, scale, size, angle or image scroll. Most getter and setter pairs come from
 * one macro, while the scrollers first look up the parent's tiled image. FrameAnimation goes its
 * own way and turns the number into an image name for the parent image box.
 */
#include "tarvoui/animators.h"

#include <yktypes/log.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tarvoui/event.h"
#include "tarvoui/exceptions.h"
#include "tarvoui/image.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/object.h"
#include "tarvoui/tarvoui.h"

using yktypes::Log;

namespace tarvoui {
namespace Animators {

namespace pt = propertytext;

void ValueAnimator::update(float dt) {
    if (!checkUpdate(dt))
        return;
    // Read back from the object first, so that a hover, or a branch that returns the old value,
    // goes on from what the object holds now, even if other code changed it.
    value = getObjectValue();
    value = calculateValue(timeDelta);
    setObjectValue(value);
}

void ChannelAnimator::update(float dt) {
    if (!checkUpdate(dt))
        return;
    const float v = std::clamp(calculateValue(timeDelta), 0.0f, 255.0f);
    // Keeps the fraction that is lost in a byte. A hover adding 0.4 per update goes 10.4, 10.8,
    // 11.2; if it were read back from the channel each time, it would stay at 10.
    value = v;
    // Compares whole bytes, so going from 127.2 to 127.9 doesn't call the setter.
    if (static_cast<unsigned char>(static_cast<int>(v)) != static_cast<unsigned char>(static_cast<int>(getObjectValue())))
        setObjectValue(v);
}

namespace {

// Clamps before the cast, because converting a float outside the target's range is undefined in
// C++. The fraction is cut off: 254.9 gives 254.
unsigned char toByte(float v) { return static_cast<unsigned char>(static_cast<int>(std::clamp(v, 0.0f, 255.0f))); }

// The tiled image a scroller drives, or null (logged) when the parent is no image box or its image is
// not tiled.
TiledImage* scrolledImage(const Animator* animator, const char* className) {
    // The cast of a null parent gives null, so a missing parent takes the same logged path as one
    // of the wrong type.
    ImageBox* box = dynamic_cast<ImageBox*>(animator->getParent());
    if (!box) {
        const Object* parent = animator->getParent();
        Log::errorf(logTag, "Animators::%s: parent object '%s' not a subclass of Objects::ImageBox!", className,
                    parent ? parent->getName().c_str() : "null");
        return nullptr;
    }
    TiledImage* tiled = dynamic_cast<TiledImage*>(box->image.get());
    if (!tiled)
        Log::errorf(logTag, "Animators::%s: Image '%s' in ImageBox '%s' not a subclass of TiledImage!", className,
                    box->image ? box->image->getName().c_str() : "null", box->getName().c_str());
    return tiled;
}

}  // namespace

// Defines the getter and setter of one class. read and write are pasted in as code and may use o,
// the parent; write also uses v, the new value. Without a parent the getter gives 0 and the setter
// does nothing.
#define TARVOUI_PARENT_VALUE(Class, read, write)                  \
    float Class::getObjectValue() {                               \
        Object* o = parent;                                       \
        return o ? static_cast<float>(read) : 0.0f;               \
    }                                                             \
    void Class::setObjectValue(float v) {                         \
        Object* o = parent;                                       \
        if (o) {                                                  \
            write;                                                \
        }                                                         \
    }

TARVOUI_PARENT_VALUE(AlphaChanger, o->color.a, o->color.a = toByte(v))
TARVOUI_PARENT_VALUE(RedChanger, o->color.r, o->color.r = toByte(v))
TARVOUI_PARENT_VALUE(GreenChanger, o->color.g, o->color.g = toByte(v))
TARVOUI_PARENT_VALUE(BlueChanger, o->color.b, o->color.b = toByte(v))
TARVOUI_PARENT_VALUE(MoverX, o->rect.x, o->rect.x = v)
TARVOUI_PARENT_VALUE(MoverY, o->rect.y, o->rect.y = v)
TARVOUI_PARENT_VALUE(ScalerX, o->scaleFactors.x, o->scaleFactors.x = v)
TARVOUI_PARENT_VALUE(ScalerY, o->scaleFactors.y, o->scaleFactors.y = v)
TARVOUI_PARENT_VALUE(ResizerX, o->rect.w, o->setWidth(v))
TARVOUI_PARENT_VALUE(ResizerY, o->rect.h, o->setHeight(v))
TARVOUI_PARENT_VALUE(Rotator, o->angle, o->angle = v)

#undef TARVOUI_PARENT_VALUE

float TiledScrollerX::getObjectValue() {
    TiledImage* tiled = scrolledImage(this, "TiledScrollerX");
    return tiled ? tiled->getScroll().x : 0.0f;
}

void TiledScrollerX::setObjectValue(float v) {
    // The y scroll is read back and passed on unchanged, so a TiledScrollerY can drive the same
    // image.
    if (TiledImage* tiled = scrolledImage(this, "TiledScrollerX"))
        tiled->setScroll(vtypes::Vector2(v, tiled->getScroll().y));
}

float TiledScrollerY::getObjectValue() {
    TiledImage* tiled = scrolledImage(this, "TiledScrollerY");
    return tiled ? tiled->getScroll().y : 0.0f;
}

void TiledScrollerY::setObjectValue(float v) {
    if (TiledImage* tiled = scrolledImage(this, "TiledScrollerY"))
        tiled->setScroll(vtypes::Vector2(tiled->getScroll().x, v));
}

// ------------------------------------------------------------------------------------ FrameAnimation

bool FrameAnimation::isAnimated() const { return Animator::isAnimated() && !baseName.empty() && frameCount > 0; }

void FrameAnimation::notifyEvent(const ystr& type, EventInfo* args) {
    if (type == Event::AttachedToObject) {
        // Show the first frame at once.
        value = static_cast<float>(firstFrame);
        const float savedDelay = delay;
        // A pending delay would make checkUpdate return false and no image would be set. With 0,
        // update(0) picks the frame without moving the timer, and the saved delay runs afterwards.
        delay = 0;
        update(0);
        delay = savedDelay;
    }
    Animator::notifyEvent(type, args);
}

void FrameAnimation::update(float dt) {
    if (!checkUpdate(dt))
        return;
    ImageBox* box = dynamic_cast<ImageBox*>(parent);
    if (!box) {
        Log::error(logTag, "Animators::FrameAnimation: parent object not a subclass of Objects::ImageBox!");
        return;
    }
    const float v = calculateValue(timeDelta);
    value = v;
    // In 64 bits: the frame numbers come from dataset files and may be anything an int holds. A value
    // beyond the last frame counts as past it, whatever its size.
    const std::int64_t last = std::int64_t(frameCount) - 1;
    std::int64_t frame = 0;
    // The comparison comes before the cast, since a float too large for 64 bits can't be
    // converted. Values of 0 or less give frame 0.
    if (v > 0)
        frame = v < static_cast<float>(last) + 1.0f ? static_cast<std::int64_t>(v) : last + 1;
    // Once disabled or past the last period, the frame no longer depends on v: it is the first one
    // with reset, else the last. A value past the end is treated alike, so with frameCount 4 and
    // no reset, v = 4.2 gives frame 3.
    if (!enabled || (periods >= 0 && std::fabs(speed) * timer > periods) || frame > last)
        frame = reset ? 0 : last;
    try {
        // With firstFrame 10, a v of 2.7 gives frame 2 and a name ending in 12. The sum is made in
        // 64 bits, so a large firstFrame can't overflow it.
        box->trySetImageByName(baseName + ystr::format("%lld", static_cast<long long>(firstFrame + frame)));
    } catch (const _ResourceNotExistsException&) {
        // A missing frame leaves the box's image as it was.
    }
}

const PropertyDescriptions& frameAnimationProperties() {
    using T = PropertyDescription;
    static const PropertyDescriptions list = chainPropertyDescriptions(
        Animator::propertyDescriptions(), {{"base_name", T::String}, {"first_frame", T::Int}, {"frame_count", T::Int}});
    return list;
}

PropertyDescriptions FrameAnimation::getPropertyDescriptions() const { return frameAnimationProperties(); }

ystr FrameAnimation::getProperty(const ystr& key) const {
    if (key == "base_name") return baseName;
    if (key == "first_frame") return pt::fromInt(firstFrame);
    if (key == "frame_count") return pt::fromInt(frameCount);
    return Animator::getProperty(key);
}

// inherit_value is refused with a warning but counts as handled, so the text doesn't reach
// Animator::setProperty.
bool FrameAnimation::setProperty(const ystr& key, const ystr& text) {
    if (key == "base_name") baseName = text;
    else if (key == "first_frame") firstFrame = pt::toInt(text);
    else if (key == "frame_count") frameCount = pt::toInt(text);
    else if (key == "inherit_value") Log::warn(logTag, "Animators::FrameAnimation does not support 'inherit_value'!");
    else return Animator::setProperty(key, text);
    return true;
}

}  // namespace Animators
}  // namespace tarvoui
