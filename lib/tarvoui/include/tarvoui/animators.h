#pragma once
// The framework's animators: colour channels, position, scale, size and angle of the parent object,
// the scroll offset of a tiled image in an image box, and frame sequences shown in an image box.

#include <tarvoui/animator.h>

namespace tarvoui {

class ImageBox;
class Object;
class TiledImage;

namespace Animators {

// Movers, scalers, resizers and the rotator: the value is read from the parent, computed, written.
class ValueAnimator : public Animator {
public:
    using Animator::Animator;
    void update(float timeDelta) override;
};

// The colour channels: the value is clamped to 0..255 and written only when its byte changes.
class ChannelAnimator : public Animator {
public:
    using Animator::Animator;
    void update(float timeDelta) override;
};

#define TARVOUI_SIMPLE_ANIMATOR(Class, Base)                                 \
    class Class : public Base {                                              \
    public:                                                                  \
        using Base::Base;                                                    \
        static Animator* create(const ystr& name) { return new Class(name); } \
        ystr getClassName() const override { return #Class; }                \
        float getObjectValue() override;                                     \
        void setObjectValue(float value) override;                           \
    };

TARVOUI_SIMPLE_ANIMATOR(AlphaChanger, ChannelAnimator)
TARVOUI_SIMPLE_ANIMATOR(RedChanger, ChannelAnimator)
TARVOUI_SIMPLE_ANIMATOR(GreenChanger, ChannelAnimator)
TARVOUI_SIMPLE_ANIMATOR(BlueChanger, ChannelAnimator)
TARVOUI_SIMPLE_ANIMATOR(MoverX, ValueAnimator)
TARVOUI_SIMPLE_ANIMATOR(MoverY, ValueAnimator)
TARVOUI_SIMPLE_ANIMATOR(ScalerX, ValueAnimator)
TARVOUI_SIMPLE_ANIMATOR(ScalerY, ValueAnimator)
TARVOUI_SIMPLE_ANIMATOR(ResizerX, ValueAnimator)
TARVOUI_SIMPLE_ANIMATOR(ResizerY, ValueAnimator)
TARVOUI_SIMPLE_ANIMATOR(Rotator, ValueAnimator)
TARVOUI_SIMPLE_ANIMATOR(TiledScrollerX, ValueAnimator)
TARVOUI_SIMPLE_ANIMATOR(TiledScrollerY, ValueAnimator)

#undef TARVOUI_SIMPLE_ANIMATOR

// Shows an image sequence in its parent image box: the image named baseName followed by the number
// firstFrame + the current frame.
class FrameAnimation : public Animator {
public:
    using Animator::Animator;
    static Animator* create(const ystr& name) { return new FrameAnimation(name); }

    void notifyEvent(const ystr& type, EventInfo* args) override;
    ystr getClassName() const override { return "FrameAnimation"; }
    bool isAnimated() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;
    float getObjectValue() override { return 0.0f; }
    void setObjectValue(float) override {}

    ystr baseName;
    int firstFrame = 0;
    int frameCount = 0;
};

}  // namespace Animators
}  // namespace tarvoui
