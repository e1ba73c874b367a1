#pragma once
// The image sliders of the upsell screen. Both cycle through the images prefix + "0", prefix + "1", ...
// of their dataset on a fixed clock: each image rests for display_time seconds, then a transition of
// move_time seconds brings the next one.
//
// UpsellImageSliderStatic is a slideshow: two clipped boxes slide sideways with a sine easing, a row of
// indicators marks the current image, and a swipe moves the slides and sets their direction.
// UpsellImageSlider is a carousel: six boxes on an arc that turns by 41 degrees per transition, scaled,
// faded and stacked by their angle, each rocking through its own Rotator.
//
// Boxes, indicators and rotators are created while a dataset registers the slider; their names are the
// kind of part and its index followed by "_" and the slider's name, so several sliders share a dataset.
// The slider keeps its boxes and indicators: a script cannot destroy them while the slider stays.

#include <tarvoui/object.h>
#include <tarvoui/property.h>
#include <tarvoui/watch.h>
#include <vtypes/vector2.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class Image;
class ImageBox;
} // namespace tarvoui

namespace kudrel {

class UpsellImageSliderBase : public tarvoui::Object {
public:
    UpsellImageSliderBase(const ystr& name, vtypes::Rectangle rect);
    // Deletes the parts that no dataset owns any more.
    ~UpsellImageSliderBase() override;

    void notifyEvent(const ystr& type, tarvoui::EventInfo* info) override;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;

    // Collects the images once; true when at least one was found.
    virtual bool collectImages();
    virtual void updateLayout(float timeDelta) = 0;

    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    ystr imageNamePrefix;
    float displayTime = 3.0f;
    float moveTime = 0.5f;
    yarray<tarvoui::Kept<tarvoui::ImageBox>> imageBoxes;
    float position = 0.0f;
    int imageBoxCount = 6;
    yarray<tarvoui::Image*> images;

protected:
    // The name of a part: kind, index, "_", the slider's name.
    ystr partName(const char* kind, int index) const;
    // A part kept for this slider.
    tarvoui::Kept<tarvoui::ImageBox> keep(tarvoui::ImageBox* part);
};

class UpsellImageSliderStatic : public UpsellImageSliderBase {
public:
    UpsellImageSliderStatic(const ystr& name, vtypes::Rectangle rect);
    ~UpsellImageSliderStatic() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    void notifyEvent(const ystr& type, tarvoui::EventInfo* info) override;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    bool handleMouseDown(int keyCode) override;
    bool handleMouseUp(int keyCode) override;
    void handleMouseCancel(int keyCode) override;
    bool handleMouseMove() override;
    bool collectImages() override;
    void updateLayout(float timeDelta) override;

    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    ystr imageIndicatorActive;
    ystr imageIndicatorInactive;
    float imageIndicatorOffset = 8.0f;
    yarray<tarvoui::Kept<tarvoui::ImageBox>> indicatorBoxes;
    int direction = 1;
    float flingStep = 0.0f;
    float dragStartPosition = 0.0f;
    // The direction when the swipe began, which a cancelled swipe gives back.
    int dragStartDirection = 1;
    vtypes::Vector2 dragStart;
    vtypes::Vector2 dragOffset;
    vtypes::Vector2 lastPoint;
    vtypes::Vector2 lastDelta;
    bool dragging = false;

private:
    void removeIndicators();
    void fitIndicator(tarvoui::ImageBox* box);
    // The cursor in the slider's local space.
    vtypes::Vector2 localCursor() const;
    void endDrag();
};

class UpsellImageSlider : public UpsellImageSliderBase {
public:
    UpsellImageSlider(const ystr& name, vtypes::Rectangle rect);
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    void notifyEvent(const ystr& type, tarvoui::EventInfo* info) override;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void updateLayout(float timeDelta) override;

    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    // The rocking of box i: periods per second and starting time, before the speed factor.
    struct Rocking {
        float speed;
        float timer;
    };
    static const Rocking rockingTable[6];

    float imageAnimationAmplitude = 3.0f;
    float imageAnimationSpeed = 1.0f;
};

} // namespace kudrel
