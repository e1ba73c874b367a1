#pragma once
// An image of one solid colour, named by its colour text ("0xRRGGBB" or "0xRRGGBBAA"). Chapters make
// one on demand for every image name beginning with "0x".

#include <tarvo/color.h>
#include <tarvoui/image.h>
#include <yktypes/containers.h>

namespace vorn {

class ColorImage : public tarvoui::Image {
public:
    // The colour comes from the name; a name that is no colour text throws yktypes::exception.
    explicit ColorImage(const ystr& name);
    ~ColorImage() override;

    void draw(yarray<tarvo::TexturedVertex> vertices, tarvo::Color color) override;
    void draw(vtypes::Rectangle rect, tarvo::Color color) override;

    const tarvo::Color& getFillColor() const { return fillColor; }

    // Every frame: each image counts its idle time; one that passes five seconds is removed unless an
    // object of a registered dataset reports it among its used images or a composite image has it as a
    // part (its clock then starts again). One walk over the datasets serves all images due in a frame.
    static void updateAll(float dt);

    // Seconds since the image was last drawn or found in use.
    float idleTime = 0.0f;

private:
    tarvo::Color fillColor;
};

// Seconds a colour image may stay unused before it is removed.
constexpr float colorImageIdleLimit = 5.0f;

// Every live colour image, in creation order.
yarray<ColorImage*>& colorImageList();

}  // namespace vorn
